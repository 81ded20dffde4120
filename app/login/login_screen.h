#pragma once
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "shell/user_context.h"

class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace app {

struct FailureProfile;

class LoginScreen;
class AnimatedGradientButton;

// The sign-in: three values, the login request, the stored session and the
// way on to the dashboard.
class LoginScreenState : public QObject {
    Q_OBJECT
public:
    explicit LoginScreenState(LoginScreen* screen);

    static inline const QString kLoginPath = QStringLiteral("/applications/varorivova/users/login_kirya.php");
    static inline const QString kTokenPath = QStringLiteral("/applications/bookingapi/notification/update_fcm_token.php");
    static inline const QString kForgetPasswordPath = QStringLiteral("/applications/revudavedaraz/users/forget_password.php");
    static inline const QString kAppId = QStringLiteral("lumo");

    QString userId, loginName, password;
    bool ready() const { return ready_; }
    bool busy() const { return busy_; }
    bool passwordVisible() const { return passwordVisible_; }
    void togglePasswordVisible();

    QCoro::Task<> handleLogin();
    void _launchURL();
    QCoro::Task<QMap<QString, QString>> _getDeviceInfo();
    QCoro::Task<> _registerClientToken(QString branchCode);
    QCoro::Task<> _updateFcmTokenOnServer(QString branchCode, QString token);

    // The wait before the Login button appears (300 ms), counted from the screen's first show
    // (the splash builds the screen ahead, while it waits).
    void startReadyDelay();
    static void setReadyDelayForTesting(int ms);
    // The time limit of the login request.
    static void setLoginLimitForTesting(std::chrono::milliseconds limit);
    // "yyyy-MM-dd HH:mm:ss.zzz", with three more digits of microseconds when not zero.
    static QString formatLoginDateTime(qint64 microsSinceEpoch);
    // What a failed login shows.
    static const FailureProfile& failureProfile();

signals:
    void changed();
    // The server accepted the login and the session is stored.
    void loggedIn(app::UserContext ctx);

private:
    void setBusy(bool busy);
    void notice(const QString& text, int kind);

    QPointer<LoginScreen> screen_;
    bool ready_ = false;
    bool busy_ = false;
    bool passwordVisible_ = false;
    bool readyDelayStarted_ = false;
};

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
    LoginScreenState* state() const { return state_; }

    QLineEdit* userIdField() const { return userId_; }
    QLineEdit* loginNameField() const { return loginName_; }
    QLineEdit* passwordField() const { return password_; }
    AnimatedGradientButton* loginButton() const { return loginButton_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* buildTextField(const QString& label, QWidget* parent);
    void render();

    LoginScreenState* state_;
    QLineEdit* userId_ = nullptr;
    QLineEdit* loginName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QToolButton* eye_ = nullptr;
    QStackedWidget* loginArea_ = nullptr;
    AnimatedGradientButton* loginButton_ = nullptr;
    bool focused_ = false;
};

}  // namespace app
