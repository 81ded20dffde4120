/*
 * Shows a modal card with a time field, Cancel and OK, and turns its outcome into an optional time
 * for a waiting coroutine. pickTime opens the overlay and suspends; OK or Enter finishes it with
 * the field's time, while Cancel finishes it without a value, which pickTime returns as none.
 */
#include "settings/time_picker_overlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace app {

TimePickerOverlay::TimePickerOverlay(QWidget* anchor, const QTime& initial, const QString& title, const QString& format)
    : ModalOverlay(anchor) {
    setObjectName(QStringLiteral("TimePicker"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(16, 16, 16, 12);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, card());
        heading->setObjectName(QStringLiteral("TimePickerTitle"));
        heading->setTextFormat(Qt::PlainText);
        col->addWidget(heading);
    }
    edit_ = new QTimeEdit(initial, card());
    edit_->setObjectName(QStringLiteral("TimePickerTime"));
    edit_->setAccessibleName(QStringLiteral("Time"));
    edit_->setDisplayFormat(format);
    // Stepping up from hour 23 comes round to 0 instead of stopping.
    edit_->setWrapping(true);
    edit_->setMinimumHeight(40);
    QFont f = edit_->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    edit_->setFont(f);
    col->addWidget(edit_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("TimePickerCancel"));
    auto* ok = new QPushButton(QStringLiteral("OK"), card());
    ok->setObjectName(QStringLiteral("TimePickerOk"));
    for (QPushButton* b : {cancel, ok}) {
        b->setFlat(true);
        b->setAutoDefault(true);  // Enter presses the focused button
        b->setProperty("look", "textAction");
        row->addWidget(b);
    }
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(edit_->time()); });
}

QWidget* TimePickerOverlay::initialFocus() const { return edit_; }

// Enter on a focused Cancel is used up by that button and does not get here. The isClosed() check
// keeps a repeated Enter from answering twice.
void TimePickerOverlay::keyPressEvent(QKeyEvent* e) {
    // The time field passes Enter on: it answers the picker.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isClosed()) {
        e->accept();
        finish(edit_->time());
        return;
    }
    ModalOverlay::keyPressEvent(e);
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* anchor, QTime initial, QString title, QString format) {
    // Midnight is a valid time and is kept; only an invalid one becomes now.
    if (!initial.isValid()) initial = QTime::currentTime();
    // Rebuilding from hour and minute drops the seconds, which the usual formats do not show:
    // 09:41:37 opens, and is answered by OK, as 09:41:00.
    const QVariant picked =
        co_await showOverlay(new TimePickerOverlay(anchor, QTime(initial.hour(), initial.minute()), title, format));
    if (!picked.isValid()) co_return std::nullopt;
    const QTime t = picked.toTime();
    if (!t.isValid()) co_return std::nullopt;
    co_return t;
}

}  // namespace app
