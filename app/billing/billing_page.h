#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "billing/bill_kind.h"
#include "shell/user_context.h"

class QVariantAnimation;

namespace app {

namespace billing_page {
// The billing page's tile: a tinted card with the kind's icon and title that
// grows to 1.06 and back when tapped, then opens its screen.
class AnimatedServiceTile : public QAbstractButton {
    Q_OBJECT
public:
    AnimatedServiceTile(const QString& title, BillKind icon, QRgb colour, std::function<void()> onTap,
                        QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }
    double scale() const { return scale_; }
    // The length of each half of the tap animation (150 ms).
    static void setPulseMsForTesting(int ms);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void _onTap();

    BillKind icon_;
    QRgb colour_;
    std::function<void()> onTap_;
    bool hovered_ = false;
    double scale_ = 1.0;
    QVariantAnimation* controller_;
};
}  // namespace billing_page

// The area screen of billing: one tile per kind, each opening that kind's
// entry screen on top of the page.
class BillingPage : public QWidget {
    Q_OBJECT
public:
    BillingPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    const UserContext& context() const { return ctx_; }
    int columns() const { return columns_; }
    QList<billing_page::AnimatedServiceTile*> tiles() const { return tiles_; }
    QWidget* advert() const { return advert_; }
    QWidget* backButton() const { return back_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutTiles();

    UserContext ctx_;
    QWidget* grid_ = nullptr;
    QWidget* back_ = nullptr;
    QWidget* advert_ = nullptr;
    QList<billing_page::AnimatedServiceTile*> tiles_;
    int columns_ = 2;
};

}  // namespace app
