#pragma once
#include <QString>
#include <QTime>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/modal_overlay.h"

class QTimeEdit;

namespace app {

// The time picker of the shop-timing tab: an hour and a minute on the
// 24-hour clock, with Cancel and OK. Enter in the time answers it (as OK
// does); Cancel, Escape or a click outside answers nothing.
class TimePickerOverlay : public ModalOverlay {
    Q_OBJECT
public:
    TimePickerOverlay(QWidget* anchor, const QTime& initial, const QString& title = QString());
    QTimeEdit* timeEdit() const { return edit_; }

protected:
    QWidget* initialFocus() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTimeEdit* edit_;
};

// Opens the time picker over `anchor`'s frame on `initial` (now when it is
// not a valid time) and finishes when it closes: the chosen time, or none.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* anchor, QTime initial, QString title = QString());

}  // namespace app
