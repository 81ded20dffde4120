/*
 * Lets a coroutine wait for a dialog to close. untilClosed does the waiting on QDialog::finished;
 * showAndWait opens the dialog before it and deletes it after, and showAndWaitDimmed wraps that in
 * a dim over the parent's window. The dialog or window can be destroyed during a wait, so what is
 * used after a co_await is held in a QPointer.
 */
#include "ui/dialog_wait.h"

#include <QPainter>
#include <QPointer>

#include "shell/theme.h"

#include <engine/await_signal.h>

namespace app {

namespace {
// Covers a window with the overlays' dim while a dialog over it is open; the
// clicks it takes go nowhere, as behind a modal dialog.
class DimBehind : public QWidget {
public:
    explicit DimBehind(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("DimBehind"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        // No layout sizes the dim, so it watches the window and copies its new size on each
        // resize.
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::kBlack43); }
};
}  // namespace

QWidget* dimWindowBelow(QDialog* d) {
    // A null dialog or one without a parent has no window below, so nothing is dimmed.
    QWidget* below = d && d->parentWidget() ? d->parentWidget()->window() : nullptr;
    return below ? new DimBehind(below) : nullptr;
}

QCoro::Task<int> showAndWaitDimmed(QDialog* d) {
    QPointer<QWidget> dim(dimWindowBelow(d));
    const int result = co_await showAndWait(d);
    // The dim is the window's child and may have died with it; the pointer is then null and the
    // delete does nothing.
    delete dim.data();
    co_return result;
}

QCoro::Task<int> showAndWait(QDialog* d) {
    QPointer<QDialog> dialog(d);
    if (!dialog) co_return QDialog::Rejected;
    dialog->open();
    const int result = co_await untilClosed(dialog);
    // Deferred, so that a handler of the dialog still on the stack can finish first.
    if (dialog) dialog->deleteLater();
    co_return result;
}

QCoro::Task<int> untilClosed(QDialog* d) {
    QPointer<QDialog> dialog(d);
    if (!dialog) co_return QDialog::Rejected;
    const auto r = co_await engine::nextSignal(dialog.data(), &QDialog::finished);
    co_return r.first(int(QDialog::Rejected));
}

QCoro::Task<> untilDestroyed(QObject* object) {
    if (!object) co_return;
    co_await engine::nextSignal(object, &QObject::destroyed);
}

}  // namespace app
