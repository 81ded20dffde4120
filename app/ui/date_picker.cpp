#include "ui/date_picker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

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
