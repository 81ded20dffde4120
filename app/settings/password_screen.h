#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"
#include "shell/safe_net.h"

class QAction;
class QLineEdit;

namespace app {

class OfflineBanner;
class SettingsSaveButton;

// The password change: checks the two entries and sends the new password
// for the user's id. Done only when the server says `status` "success"; a
// refusal is a failure notice and the entries stay. The password travels as
// typed (the login compares it as typed); only the emptiness check trims.
class PasswordScreenState : public QObject {
    Q_OBJECT
public:
    explicit PasswordScreenState(QString userId, QObject* parent = nullptr);

    static inline const QString kSound = QStringLiteral("quenbys_dhwani/pass changed.wav");

    bool busy() const { return busy_; }
    bool isOffline() const { return spell_.isOffline; }
    // One change at a time: a call while one runs does nothing.
    QCoro::Task<> changePassword(QString password, QString repeat);

signals:
    void changed();
    void noticeWanted(const app::Notice& notice);
    // The change is done: the screen empties both fields.
    void passwordChanged();

private:
    QString userId_;
    bool busy_ = false;
    OfflineSpell spell_;
};

// The "Password" tab: the new password twice, "Change Password".
class PasswordScreen : public QWidget {
    Q_OBJECT
public:
    PasswordScreen(QString userId, QString loginType, QWidget* parent = nullptr);

    PasswordScreenState* state() const { return state_; }
    QLineEdit* passwordField() const { return first_; }
    QLineEdit* repeatField() const { return second_; }
    SettingsSaveButton* changeButton() const { return button_; }
    bool textVisible() const { return visible_; }

    // The delay before the button shows (300 ms).
    static void setVisibleDelayForTesting(int ms);

private:
    QLineEdit* passwordField(const QString& label, const QString& name);
    void setTextVisible(bool visible);
    void refresh();
    void submit();

    PasswordScreenState* state_;
    OfflineBanner* banner_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
    QList<QAction*> eyes_;
    QList<QWidget*> shells_;
    SettingsSaveButton* button_ = nullptr;
    bool visible_ = false;
    bool shown_ = false;
};

}  // namespace app
