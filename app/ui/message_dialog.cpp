/*
 * Builds a modal message box and offers it as an awaitable call. The static function opens the
 * dialog, suspends until it has closed and then schedules its deletion. It returns no value, so a
 * caller cannot tell OK from Escape.
 */
#include "ui/message_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog_wait.h"

namespace app {

MessageDialog::MessageDialog(const QString& title, const QString& text, bool warning, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(320);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 14);
    auto* top = new QHBoxLayout;
    if (warning) {
        auto* mark = new QLabel(QStringLiteral("⚠"), this);
        mark->setObjectName(QStringLiteral("DialogWarningMark"));
        top->addWidget(mark);
    }
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("look", "messageTitle");
    // The stretch of 1 gives the heading the spare width and keeps the warning mark at its left.
    top->addWidget(heading, 1);
    lay->addLayout(top);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("DialogText"));
    body->setTextFormat(Qt::PlainText);  // may hold a server message
    body->setWordWrap(true);
    lay->addWidget(body);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
}

QCoro::Task<> MessageDialog::show(QWidget* parent, QString title, QString text, bool warning) {
    // The parent owns the dialog and may delete it during the wait; the QPointer then turns null
    // and the deletion below is skipped.
    QPointer<MessageDialog> dialog = new MessageDialog(title, text, warning, parent);
    // open() returns at once, unlike exec(), so no nested event loop runs; the waiting is done by
    // the coroutine.
    dialog->open();
    co_await untilClosed(dialog);
    if (dialog) dialog->deleteLater();
}

}  // namespace app
