#pragma once
// Waiting for a dialog, built like every other wait for an answer on
// engine::nextSignal: it resumes exactly once, with the dialog's answer, or
// with none when the dialog (or the screen that owns it) goes away first.
#include <QDialog>
#include <QPointer>
#include <utility>

#include <qcoro/qcorotask.h>

namespace app {

// Opens `dialog`, waits until it finishes and deletes it later; gives its
// result code, QDialog::Rejected when it was destroyed unanswered.
QCoro::Task<int> showAndWait(QDialog* dialog);

// As showAndWait, with the window below dimmed while the dialog is open (a
// question that stops the work on the screen: the exit question, a prompt).
QCoro::Task<int> showAndWaitDimmed(QDialog* dialog);

// Dims the window `dialog` stands over, as showAndWaitDimmed does; the dim
// goes with the widget given back (delete it once the dialog has closed).
QWidget* dimWindowBelow(QDialog* dialog);

// Waits until `dialog` (already open) finishes or is destroyed; gives its
// result code, QDialog::Rejected when it was destroyed unanswered. The
// dialog is left to the caller.
QCoro::Task<int> untilClosed(QDialog* dialog);

// Opens a dialog that offers a choice, waits until it finishes, deletes it
// later and gives its `choice()`; an empty one when it was destroyed first.
// The dialog is a window of its own: once it closes, the window below takes
// the keyboard back, also where no window manager hands the activation back.
template <typename Dialog>
auto askChoice(Dialog* dialog) -> QCoro::Task<decltype(std::declval<const Dialog&>().choice())> {
    QPointer<Dialog> d(dialog);
    QPointer<QWidget> below(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
    d->open();
    co_await untilClosed(d);
    if (below) below->activateWindow();
    if (!d) co_return {};
    auto chosen = d->choice();
    d->deleteLater();
    co_return chosen;
}

// Waits until `object` is destroyed.
QCoro::Task<> untilDestroyed(QObject* object);

}  // namespace app
