#pragma once
#include <QString>
#include <QTime>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/modal_overlay.h"

class QTimeEdit;

namespace app {

// The one time picker of the settings (shop timing, broadcasts): an hour and
// a minute, written as `format` gives ("HH:mm" on the 24-hour clock, "hh:mm AP"
// on the 12-hour one), with Cancel and OK. Enter in the time answers it (as
// OK does); Cancel, Escape or a click outside answers nothing.
class TimePickerOverlay : public ModalOverlay {
    Q_OBJECT
public:
    static inline const QString k24Hour = QStringLiteral("HH:mm");
    static inline const QString k12Hour = QStringLiteral("hh:mm AP");

    TimePickerOverlay(QWidget* anchor, const QTime& initial, const QString& title = QString(),
                      const QString& format = k24Hour);
    QTimeEdit* timeEdit() const { return edit_; }

protected:
    QWidget* initialFocus() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTimeEdit* edit_;
};

// Opens the time picker over `anchor`'s frame on `initial` (now when it is
// not a valid time) and finishes when it closes: the chosen time, or none.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* anchor, QTime initial, QString title = QString(),
                                           QString format = TimePickerOverlay::k24Hour);

}  // namespace app
