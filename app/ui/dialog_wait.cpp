#include "ui/dialog_wait.h"

#include <QPointer>

#include <engine/await_signal.h>

namespace app {

QCoro::Task<int> showAndWait(QDialog* d) {
    QPointer<QDialog> dialog(d);
    if (!dialog) co_return QDialog::Rejected;
    dialog->open();
    const int result = co_await untilClosed(dialog);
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
