#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "shell/user_context.h"

class QStackedLayout;
class QPushButton;

namespace app {

class SplashScreen;
struct ApiResult;

// The boot: watches connectivity, checks the program's version with the
// server, then routes to the dashboard (a confirmed stored session) or the
// login screen.
class SplashScreenState : public QObject {
    Q_OBJECT
public:
    explicit SplashScreenState(SplashScreen* screen);

    static inline const QString kVersionPath = QStringLiteral("/applications/varorivova/lumo_ver_cnt.php");
    static inline const QString kReauthPath = QStringLiteral("/applications/varorivova/users/login_authentic.php");

    bool offline() const { return offline_; }
    // True after a stop that leaves the loading splash with nothing to wait
    // for (every stop but "update_required"): the splash then offers Retry.
    bool stopped() const { return stopped_; }
    bool updateRequired() const { return updateRequired_; }

    void start();
    void retry();
    bool running() const { return running_ > 0; }
    QCoro::Task<> whereToGo();
    QCoro::Task<> _startBootFlow();

    // Waits of the boot: 1 s before routing, 5 s before the store page.
    static void setDelaysForTesting(int routingMs, int storeMs);
    // The time limit of the version check and the re-authentication (20 s).
    static void setLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();
    // No stored session: the login screen follows the routing wait.
    void loginAhead();
    // No usable stored session: the user has to log in.
    void loginNeeded();
    // The stored session was confirmed by the server.
    void sessionConfirmed(app::UserContext ctx);

private:
    void _listenConnectivity();
    QCoro::Task<> _checkAppVersion();
    QCoro::Task<bool> _hasInternetNow();
    void _safeSnack(const QString& message, int kind);
    QCoro::Task<> _launchURL(QString url);
    void setOffline(bool offline);
    void setStopped(bool stopped);

    QPointer<SplashScreen> screen_;
    bool offline_ = false;
    bool stopped_ = false;
    bool updateRequired_ = false;
    int running_ = 0;
};

// The first screen: a loading splash, or an offline splash with Retry.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
    SplashScreenState* state() const { return state_; }
    // The banner both pages show (an asset key).
    static constexpr const char* kBannerKey = "assets/images/banner.png";

private:
    QWidget* _buildLoadingSplash();
    QWidget* _buildOfflineSplash();
    void render();
    // Builds the login screen while the routing wait runs, hidden, laid out and drawn once at
    // the window's size, so that showing it after the wait costs one frame.
    void prepareLogin();
    QWidget* takeLogin();

    SplashScreenState* state_;
    QPointer<QWidget> preparedLogin_;
    bool routed_ = false;
    QStackedLayout* pages_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* offlinePage_ = nullptr;
    QPushButton* loadingRetry_ = nullptr;
};

}  // namespace app
