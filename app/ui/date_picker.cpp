#include "ui/date_picker.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {
// Qt's calendar takes a date typed over its days: digits open a small label
// there, applied after a pause or by Return, dropped by Escape. Its keyboard
// helper (QCalendarTextNavigator, Qt 6.4) frees what holds the typing only
// when that label goes, and has no destructor: a calendar destroyed with the
// label up leaks it (422 bytes each time, all of it "indirect" for
// LeakSanitizer). This ends the typing as Escape would, dropping the typed
// date; with no label up the helper ignores it.
void dropTypedDate(QCalendarWidget* calendar) {
    auto* days = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!days) return;
    for (QObject* child : calendar->children()) {
        if (qstrcmp(child->metaObject()->className(), "QCalendarTextNavigator") != 0) continue;
        // A release, not a press: a press sent by hand is offered to the window's shortcuts first.
        QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        child->eventFilter(days, &escape);
    }
}
}  // namespace

DatePickerOverlay::DatePickerOverlay(QWidget* anchor, const QDate& first, const QDate& last, const QDate& initial,
                                     const QString& title)
    : ModalOverlay(anchor) {
    setObjectName(QStringLiteral("DatePicker"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(16, 16, 16, 12);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, card());
        heading->setObjectName(QStringLiteral("DatePickerTitle"));
        col->addWidget(heading);
    }
    calendar_ = new QCalendarWidget(card());
    calendar_->setObjectName(QStringLiteral("DatePickerCalendar"));
    calendar_->setDateRange(first, last);
    calendar_->setSelectedDate(initial);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    col->addWidget(calendar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("DatePickerCancel"));
    auto* ok = new QPushButton(QStringLiteral("OK"), card());
    ok->setObjectName(QStringLiteral("DatePickerOk"));
    for (QPushButton* b : {cancel, ok}) {
        b->setFlat(true);
        b->setProperty("look", "textAction");
        row->addWidget(b);
    }
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& d) { finish(d); });
    // However the picker closes (answered, dismissed, or going with its screen
    // or frame), a date still being typed goes with it: the picker answers the
    // day the calendar shows selected.
    connect(this, &ModalOverlay::closed, calendar_, [calendar = calendar_] { dropTypedDate(calendar); });
}

QWidget* DatePickerOverlay::initialFocus() const { return calendar_; }

QCoro::Task<std::optional<QDate>> pickDate(QWidget* anchor, QDate first, QDate last, QDate initial, QString title) {
    const QVariant picked = co_await showOverlay(new DatePickerOverlay(anchor, first, last, initial, title));
    if (!picked.isValid()) co_return std::nullopt;
    const QDate day = picked.toDate();
    if (!day.isValid() || day < first || day > last) co_return std::nullopt;
    co_return day;
}

}  // namespace app
