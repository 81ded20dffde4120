#pragma once
#include <QWidget>
#include <functional>

#include "billing/bill_kind.h"
#include "shell/user_context.h"
#include "ui/service_tile.h"

namespace app {


// The area screen of billing: one tile per kind, each opening that kind's
// entry screen on top of the page.
class BillingPage : public QWidget {
    Q_OBJECT
public:
    BillingPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    const UserContext& context() const { return ctx_; }
    int columns() const { return columns_; }
    QList<AnimatedServiceTile*> tiles() const { return tiles_; }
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
    QList<AnimatedServiceTile*> tiles_;
    int columns_ = 2;
};

}  // namespace app
