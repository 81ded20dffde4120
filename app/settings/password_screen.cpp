/*
 * Lets a user set a new password by typing it twice. PasswordScreen owns the widgets and hands
 * both texts to PasswordScreenState, which checks them, sends the change through WriteGate and
 * answers by signals: changed() redraws, noticeWanted() shows a message and passwordChanged()
 * empties the fields. busy_ keeps a second change from starting while one runs. The change is a
 * coroutine that can outlast the screen, so after its wait it tests a QPointer before it touches a
 * member.
 */
#include "settings/password_screen.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "shell/detached_task.h"
#include "shell/platform/platform.h"
#include "shell/write_check.h"
#include "shell/quenbys_banner_ad.h"
#include "ui/glyph_icons.h"
#include "ui/offline_banner.h"

namespace app {

namespace {
// Shared by the whole process and read when a screen is constructed, so a new value has no effect
// on screens that already exist.
int gVisibleDelayMs = 300;
}

void PasswordScreen::setVisibleDelayForTesting(int ms) { gVisibleDelayMs = ms; }

PasswordScreenState::PasswordScreenState(QString userId, QObject* parent)
    : QObject(parent), userId_(std::move(userId)) {}

// The texts are taken by value because the coroutine can still run after the caller's arguments
// are gone.
QCoro::Task<> PasswordScreenState::changePassword(QString password, QString repeat) {
    if (busy_) co_return;
    // Three spaces count as empty here, but a password such as " ab " passes and is sent with its
    // spaces.
    if (password.trimmed().isEmpty() || repeat.trimmed().isEmpty()) {
        emit noticeWanted({QString(), QStringLiteral("Please fill in both fields."), NoticeKind::help});
        co_return;
    }
    // Compared as typed, since it is sent as typed: a repeat that differs only by a space at
    // its end would otherwise set a password the user did not type twice.
    if (password != repeat) {
        emit noticeWanted({QString(), QStringLiteral("Passwords do not match."), NoticeKind::failure});
        co_return;
    }
    QPointer<PasswordScreenState> self(this);
    // Set before changed() is emitted, since refresh() reads it to show the button as busy.
    busy_ = true;
    emit changed();
    FormFields fields;
    fields.append({QStringLiteral("userId"), userId_});
    fields.append({QStringLiteral("newPass"), password});
    // No read shows a password. A change whose answer is lost holds the user's
    // password until the server can no longer finish it: a newer one waits for
    // that, so an older one never lands over it.
    const QPointer<QObject> owner(this);
    // The lambda uses this directly; owner, handed to the gate beside it, turns null once this
    // object is destroyed.
    const WriteCheck::Post post = [this](const Notice& n) { emit noticeWanted(n); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("password"), {userId_});
    write.description = QStringLiteral("the new password");
    // Made from the fields, new password included, so it stands for this particular change, while
    // the target names whose password is written.
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    write.unseen = true;
    // The same test as the last branches below, so the gate and this method agree on what counts
    // as done.
    write.accepted = [](const ApiResult& r) {
        return classifySettingsAnswer(r).succeeded(settings_api::kResetPassword);
    };
    // The lambda is itself a coroutine, and its captured fields live in the lambda object, not in
    // the coroutine's frame. That object must therefore stay alive until the call has finished.
    write.send = [fields]() -> QCoro::Task<ApiResult> {
        const SettingsAnswer sent = co_await settingsPost(settings_api::kResetPassword, fields);
        co_return sent.result;
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    // The screen, and this object with it, may have been closed during the wait; from here on
    // members are used only if it still exists.
    if (!self) co_return;
    if (sent.found && *sent.found == WriteFound::Saved) {
        // The same change, sent before, was taken meanwhile.
        busy_ = false;
        spell_.setOffline(false);
        emit changed();
        emit noticeWanted({QString(), QStringLiteral("Password changed successfully."), NoticeKind::success});
        emit passwordChanged();
        co_return;
    }
    // Another finding just ends the busy state: the entries stay for a new try and no notice is
    // raised here.
    if (sent.found) {
        busy_ = false;
        emit changed();
        co_return;
    }
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    // Cleared before the signals below, so the button is ready again by the time a message
    // appears.
    busy_ = false;
    if (a.failed()) {
        const std::optional<Notice> n = spell_.handle(a.result);
        emit changed();
        // handle() may return no notice, and then the failure is shown by the offline state alone.
        if (n) emit noticeWanted(*n);
        co_return;
    }
    // An answer arrived, so the connection works, even if the answer turns out to be a refusal.
    spell_.setOffline(false);
    emit changed();
    // The order matters: a bad status is told first, then a body that is not an object, and only
    // an object is asked whether it reports success.
    if (a.outcome == SettingsOutcome::BadStatus) {
        emit noticeWanted({QString(), QStringLiteral("Error updating password. Please try again."), NoticeKind::failure});
    } else if (a.outcome != SettingsOutcome::Object) {
        emit noticeWanted({QString(), QStringLiteral("Invalid server response."), NoticeKind::failure});
    } else if (!a.succeeded(settings_api::kResetPassword)) {
        emit noticeWanted({QString(), SafeNet::sanitizeServerMessage(a.message().value_or(QString())),
                           NoticeKind::failure});
    } else {
        emit noticeWanted({QString(),
                           SafeNet::successText(a.message().value_or(QString()),
                                                QStringLiteral("Password changed successfully.")),
                           NoticeKind::success});
        // A sound that cannot play is only logged; the change stays done.
        startDetached(Sounds::play(kSound));
        // Makes the screen empty both fields; the refusals above skip it, so the user can correct
        // what was typed.
        emit passwordChanged();
    }
}

// The state is a child of the screen and is destroyed with it, which is why changePassword()
// guards itself after waiting.
PasswordScreen::PasswordScreen(QString userId, QString loginType, QWidget* parent)
    : QWidget(parent), state_(new PasswordScreenState(std::move(userId), this)) {
    setObjectName(QStringLiteral("PasswordScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setSpacing(12);
    col->addWidget(introCard(QStringLiteral("🛡"),
                             QStringLiteral("Create a strong password to keep your account secure."), content));
    // Each call appends to shells_, so the call order decides that index 0 is the new password and
    // index 1 the repeat.
    first_ = passwordField(QStringLiteral("Enter New Password"), QStringLiteral("NewPassword"));
    second_ = passwordField(QStringLiteral("Re-enter New Password"), QStringLiteral("RepeatPassword"));
    col->addWidget(shells_[0]);
    col->addWidget(shells_[1]);
    col->addWidget(tipsBox({QStringLiteral("Use at least 8 characters"),
                            QStringLiteral("Include numbers and symbols if possible"),
                            QStringLiteral("Don’t share your password with anyone")},
                           content, QStringLiteral("Password tips:")));
    col->addStretch();
    outer->addWidget(scrollingPage(content, this), 1);

    button_ = new SettingsSaveButton(QStringLiteral("Change Password"), this);
    button_->setObjectName(QStringLiteral("ChangePasswordButton"));
    button_->hide();
    outer->addWidget(button_);
    if (loginType == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }

    connect(first_, &QLineEdit::returnPressed, second_, [this] { second_->setFocus(Qt::OtherFocusReason); });
    // Enter in the second field leaves it for the button, so the keyboard goes on to press it.
    connect(second_, &QLineEdit::returnPressed, this, [this] {
        if (button_->isVisible() && button_->isEnabled())
            button_->setFocus(Qt::OtherFocusReason);
        else
            second_->clearFocus();
    });
    QWidget::setTabOrder(first_, second_);
    QWidget::setTabOrder(second_, button_);
    connect(button_, &QPushButton::clicked, this, &PasswordScreen::submit);
    connect(state_, &PasswordScreenState::changed, this, &PasswordScreen::refresh);
    connect(state_, &PasswordScreenState::noticeWanted, this,
            [this](const Notice& n) { showCustomSnackBar(this, n.message, n.kind); });
    connect(state_, &PasswordScreenState::passwordChanged, this, [this] {
        first_->clear();
        second_->clear();
    });
    // With the screen as context object, the timer does nothing if the screen is destroyed before
    // it fires.
    QTimer::singleShot(gVisibleDelayMs, this, [this] {
        shown_ = true;
        refresh();
    });
    // shown_ is still false, so this sets the first state but leaves the button hidden until the
    // timer fires.
    refresh();
}

QLineEdit* PasswordScreen::passwordField(const QString& label, const QString& name) {
    const QColor blue = QColor::fromRgba(settings_look::kBrandBlue);
    const LabelledField f = labelledField(label, QStringLiteral("🔒"), blue, this);
    QLineEdit* edit = f.edit;
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QAction* eye = edit->addAction(glyphIcon(QStringLiteral("👁"), blue, 14), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("Eye"));
    eye->setToolTip(QStringLiteral("Show password"));
    // Either eye switches both fields, because they share the one visible_ flag.
    connect(eye, &QAction::triggered, this, [this] { setTextVisible(!visible_); });
    eyes_.append(eye);
    // refresh() uses button_, which the constructor makes after the fields, so no text may be set
    // in a field before that.
    connect(edit, &QLineEdit::textChanged, this, &PasswordScreen::refresh);
    shells_.append(f.shell);
    return edit;
}

void PasswordScreen::setTextVisible(bool visible) {
    visible_ = visible;
    for (QLineEdit* e : {first_, second_}) e->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    for (QAction* eye : eyes_) eye->setToolTip(visible ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

void PasswordScreen::refresh() {
    banner_->setOffline(state_->isOffline());
    button_->setVisible(shown_);
    // The second argument tells whether both entries have text. Entries that differ do not count
    // against it; that is told by a notice after the press.
    button_->setBusy(state_->busy(), !first_->text().trimmed().isEmpty() && !second_->text().trimmed().isEmpty());
}

void PasswordScreen::submit() {
    if (state_->busy()) return;
    // The texts are passed untrimmed, so the comparison and the request see exactly what was
    // typed.
    startDetached(state_->changePassword(first_->text(), second_->text()));
}

}  // namespace app
