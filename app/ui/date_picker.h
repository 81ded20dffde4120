#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/modal_overlay.h"

class QCalendarWidget;

namespace app {

// The one date picker: an overlay of the frame with a calendar limited to
// `first`..`last`, opened on `initial`, an optional title above it, and
// Cancel and OK. OK or a double click (Enter) on a day answers that day;
// Cancel, Escape or a click outside answers nothing.
class DatePickerOverlay : public ModalOverlay {
    Q_OBJECT
public:
    DatePickerOverlay(QWidget* anchor, const QDate& first, const QDate& last, const QDate& initial,
                      const QString& title = QString());
    QCalendarWidget* calendar() const { return calendar_; }

protected:
    QWidget* initialFocus() const override;

private:
    QCalendarWidget* calendar_;
};

// Opens the date picker over `anchor`'s frame and finishes when it closes:
// the chosen day (inside the range), or none.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* anchor, QDate first, QDate last, QDate initial,
                                          QString title = QString());

}  // namespace app
