/*
 * Holds back a window's close while the write gate reports changes under way, and lets the user
 * decide. The event filter swallows the close and starts ask(), a detached coroutine that shows
 * the question and acts on its result code. Meanwhile the question rereads the gate at each change
 * signal. Leaving goes through letGo(), which closes the window a second time, now past the
 * filter.
 */
#include "ui/quit_guard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/detached_task.h"
#include "shell/write_check.h"
#include "ui/dialog_wait.h"
#include "ui/message_dialog.h"

namespace app {

namespace {
QString listed(const QStringList& changes) { return changes.join(QStringLiteral(", ")); }
}  // namespace

QuitQuestion::QuitQuestion(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QuitQuestion"));
    setWindowTitle(kText);
    setModal(true);
    setMinimumWidth(360);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    auto* text = new QLabel(kText, this);
    text->setObjectName(QStringLiteral("QuitQuestionText"));
    text->setProperty("look", "messageTitle");
    col->addWidget(text);
    list_ = new QLabel(this);
    list_->setObjectName(QStringLiteral("QuitQuestionList"));
    // Names of changes are shown literally, even if they look like markup.
    list_->setTextFormat(Qt::PlainText);
    list_->setWordWrap(true);
    col->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    quit_ = new QPushButton(kQuitText, this);
    quit_->setObjectName(QStringLiteral("QuitAnyway"));
    // An auto-default button becomes the dialog's default when focused. This one gets the focus
    // once Wait is pressed, and Return must not quit then.
    quit_->setAutoDefault(false);
    wait_ = new QPushButton(kWaitText, this);
    wait_->setObjectName(QStringLiteral("QuitWait"));
    wait_->setDefault(true);
    row->addWidget(quit_);
    row->addWidget(wait_);
    col->addLayout(row);
    connect(quit_, &QPushButton::clicked, this, [this] { done(QuitAnyway); });
    connect(wait_, &QPushButton::clicked, this, [this] {
        waiting_ = true;
        wait_->setEnabled(false);
        quit_->setFocus(Qt::OtherFocusReason);
        refresh();
    });
    connect(&WriteGate::watch(), &WriteGateWatch::changed, this, &QuitQuestion::refresh);
    refresh();
    wait_->setFocus(Qt::OtherFocusReason);
}

QString QuitQuestion::listText() const { return list_->text(); }

void QuitQuestion::refresh() {
    const WriteGate::Underway u = WriteGate::underway();
    // Before Wait is pressed, an empty gate only empties the list and the question stays. Pressing
    // Wait then ends it at once, through the refresh() in the click handler.
    if (waiting_ && u.isEmpty()) {
        done(Waited);
        return;
    }
    QStringList lines;
    if (!u.sending.isEmpty()) lines << QStringLiteral("Being sent: %1.").arg(listed(u.sending));
    if (!u.waiting.isEmpty()) lines << QStringLiteral("Waiting to be sent: %1.").arg(listed(u.waiting));
    if (waiting_) lines << QStringLiteral("The program closes by itself once they are done.");
    list_->setText(lines.join(QLatin1Char('\n')));
}

QuitGuard::QuitGuard(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

QuitGuard* QuitGuard::watch(QWidget* window) { return window ? new QuitGuard(window) : nullptr; }

// With A and B waiting and nothing sending, this gives "Not sent: A, B." and then the advice line,
// which is added in every case.
QString QuitGuard::notSentText(const QStringList& waiting, const QStringList& sending) {
    QStringList lines;
    if (!waiting.isEmpty()) lines << QStringLiteral("Not sent: %1.").arg(listed(waiting));
    if (!sending.isEmpty()) lines << QStringLiteral("Sent, but not known whether saved: %1.").arg(listed(sending));
    lines << QStringLiteral("Look before sending them again.");
    return lines.join(QLatin1Char('\n'));
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close || letGo_) return false;
    // An open question keeps holding the close, even if the changes have settled since.
    if (!question_ && WriteGate::underway().isEmpty()) return false;
    // Changes are under way: the window stays until the user has chosen.
    event->ignore();
    if (question_) {
        question_->raise();
        question_->activateWindow();
    } else {
        startDetached(ask());
    }
    // The ignored event tells Qt that the close was refused; true keeps it from the window's own
    // handler, which could accept it again.
    return true;
}

QCoro::Task<> QuitGuard::ask() {
    QPointer<QuitGuard> self(this);
    auto* question = new QuitQuestion(window_);
    question_ = question;
    const int answer = co_await showAndWait(question);
    // Guard and window may be gone after any wait, so `self` is tested before a member is touched.
    if (!self || !window_) co_return;
    switch (answer) {
        case QuitQuestion::Waited: letGo(); break;
        case QuitQuestion::QuitAnyway: {
            // Read anew, as changes may have settled while the question was open; with none left,
            // no notice is shown.
            const WriteGate::Underway u = WriteGate::underway();
            if (!u.isEmpty()) {
                co_await MessageDialog::show(window_, kNotSentTitle, notSentText(u.waiting, u.sending), true);
                if (!self || !window_) co_return;
            }
            WriteGate::quittingAnyway();
            letGo();
            break;
        }
        default: break;  // the user stays
    }
}

void QuitGuard::letGo() {
    // Set before close(), which runs eventFilter() at once and would otherwise be held again.
    letGo_ = true;
    if (window_) window_->close();
}

}  // namespace app
