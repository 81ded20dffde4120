#pragma once
#include <QAbstractButton>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "billing/bill_kind.h"
#include "ui/modal_overlay.h"
#include "ui/work_type_tile.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

class BillItemsScreenState;

// The bottom sheet in which the next line's work type is chosen; its result
// is the chosen name (trimmed).
class WorkTypeSheet : public ModalOverlay {
    Q_OBJECT
public:
    WorkTypeSheet(QWidget* anchor, BillItemsScreenState* state);

    QList<WorkTypeTile*> tiles() const { return tiles_; }
    QPushButton* retryButton() const { return retry_; }
    bool showsSpinner() const;
    QLabel* title() const { return title_; }
    double heightFraction() const { return fraction_; }
    void setHeightFraction(double fraction);  // kept between 0.30 and 0.75

protected:
    QRect cardGeometry(const QRect& area) const override;
    // The first tile (or the empty card's Retry), so the sheet works from the keyboard.
    QWidget* initialFocus() const override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void rebuild();

    QPointer<BillItemsScreenState> state_;
    double fraction_ = 0.45;
    QLabel* title_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QList<WorkTypeTile*> tiles_;
    QPushButton* retry_ = nullptr;
    QLabel* spinner_ = nullptr;
    QList<QJsonObject> shown_;
    bool built_ = false;
};

}  // namespace app
