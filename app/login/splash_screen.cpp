/*
 * Runs the start-up boot behind a splash: check the connection, ask the server whether this
 * version may run, then confirm the stored session or fall back to the login screen. The state
 * object walks these steps as coroutines and reports through signals; the widget answers them by
 * switching pages or handing the next screen to the navigator. Offline, stopped and
 * update-required flags, shared by both, decide what is drawn and whether a boot may begin.
 * Coroutines can outlive the splash, so members are touched after a wait only once the guarded
 * pointer has been tested.
 */
#include "login/splash_screen.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include "session/notification_badge_provider.h"
#include "session/notification_router.h"
#include "shell/after_first_paint.h"
#include "shell/api_client.h"
#include "shell/app_globals.h"
#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/host_info.h"
#include "shell/navigator.h"
#include "shell/net_backend.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/preferences.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "shell/user_context.h"

namespace app {

namespace {
// Waits and request limit are process-wide and not const so that tests can shorten them; a running
// boot reads each one only when it reaches that step.
int gRoutingDelayMs = 1000;
int gStoreDelayMs = 5000;
std::chrono::milliseconds kLimit = std::chrono::seconds(20);

// A status that is missing or not a string gives an empty text, which matches no known status, so
// the caller takes its message branch.
QString statusOf(const RawJson& o) {
    const RawJson v = o.value(u"status");
    return v.isString() ? v.text() : QString();
}
// Numbers are accepted beside strings, so a branch code sent as a bare number is still usable;
// other kinds count as absent.
QString textOf(const RawJson& o, QStringView key) {
    const RawJson v = o.value(key);
    return v.isString() || v.isNumber() ? v.text() : QString();
}

// A wireless signal (three arcs over a dot), struck through.
QPixmap noWifiPixmap(int size) {
    // Shapes are laid out on a 48-unit square and scaled by s: at size 56, s is about 1.17 and the
    // 4-unit pen about 4.7 pixels wide.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x607D8B);
    const double s = size / 48.0;
    p.setPen(QPen(ink, 4 * s, Qt::SolidLine, Qt::RoundCap));
    const QPointF base(24 * s, 38 * s);
    for (double r : {8.0, 17.0, 26.0}) {
        const QRectF arc(base.x() - r * s, base.y() - r * s, 2 * r * s, 2 * r * s);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: 45
        // to 135 degrees is the quarter that opens upward from the dot.
        p.drawArc(arc, 45 * 16, 90 * 16);
    }
    p.setBrush(ink);
    p.drawEllipse(base, 3 * s, 3 * s);
    p.setPen(QPen(theme::kErrorText, 4 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8 * s, 6 * s), QPointF(40 * s, 42 * s));
    return pm;
}

// A refresh mark (an open circle ending in an arrow head), drawn here: asking
// the style for its refresh icon probes every image plugin before the first
// frame.
QIcon refreshIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x37474F);
    const double s = size / 16.0;
    p.setPen(QPen(ink, 1.8 * s, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(3 * s, 3 * s, 10 * s, 10 * s);
    // Starts at 60 degrees and sweeps 280 counter-clockwise, ending at 340, which leaves an
    // 80-degree gap on the right. The start point, about (10.5, 3.7) in the 16-unit square, is
    // where the head sits.
    p.drawArc(ring, 60 * 16, 280 * 16);
    // The head at the arc's open end (top right), pointing along it.
    QPolygonF head;
    head << QPointF(9.6 * s, 0.8 * s) << QPointF(13.6 * s, 4.2 * s) << QPointF(8.6 * s, 5.6 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(head);
    return QIcon(pm);
}

// The timer lives in the coroutine's frame, so it lasts exactly as long as the wait. Even 0 ms
// goes through the event loop once, so callers must expect other code to have run in between.
QCoro::Task<> sleepMs(int ms) {
    QTimer t;
    t.setSingleShot(true);
    // The waits are fixed: a coarse timer may end a 1 s wait up to 50 ms early or late.
    t.setTimerType(Qt::PreciseTimer);
    t.start(ms);
    co_await t;
}
}  // namespace

void SplashScreenState::setDelaysForTesting(int routingMs, int storeMs) {
    gRoutingDelayMs = routingMs;
    gStoreDelayMs = storeMs;
}

void SplashScreenState::setLimitForTesting(std::chrono::milliseconds limit) { kLimit = limit; }

SplashScreenState::SplashScreenState(SplashScreen* screen) : QObject(screen), screen_(screen) {}

// Listening comes first, so that a connection change during the boot's first check is not missed.
void SplashScreenState::start() {
    _listenConnectivity();
    startDetached(_startBootFlow());
}

// Signals only on a real change, so repeated reports of the same condition do not redraw the page;
// setStopped keeps the same rule.
void SplashScreenState::setOffline(bool offline) {
    if (offline_ == offline) return;
    offline_ = offline;
    emit changed();
}

void SplashScreenState::setStopped(bool stopped) {
    if (stopped_ == stopped) return;
    stopped_ = stopped;
    emit changed();
}

void SplashScreenState::_listenConnectivity() {
    Connectivity::listen(this, [this](const QStringList& kinds) {
        if (Connectivity::hasNetwork(kinds)) {
            // Only a return from offline starts a boot. A network report that arrives while the
            // first boot is already running online changes nothing, so it does not cause a second
            // version request.
            if (offline_) {
                setOffline(false);
                startDetached(_startBootFlow());
            }
        } else {
            setOffline(true);
        }
    });
}

QCoro::Task<bool> SplashScreenState::_hasInternetNow() { co_return co_await Connectivity::hasNetworkNow(); }

// Every notice passes through the sanitizer here, the server's texts and the fixed ones alike, so
// callers hand over raw messages. Once the screen is gone the notice is dropped.
void SplashScreenState::_safeSnack(const QString& message, int kind) {
    if (!screen_) return;
    showCustomSnackBar(screen_, SafeNet::sanitizeServerMessage(message), static_cast<NoticeKind>(kind));
}

// The address is taken by value because a coroutine keeps its parameters across waits, while a
// reference could outlive the caller's string. A failed launch is only logged.
QCoro::Task<> SplashScreenState::_launchURL(QString url) {
    QPointer<SplashScreenState> self(this);
    const bool opened = co_await UrlLauncher::open(url);
    if (!opened) qDebug().noquote() << QStringLiteral("Could not launch: ") + url;
    Q_UNUSED(self);
}

QCoro::Task<> SplashScreenState::_startBootFlow() {
    QPointer<SplashScreenState> self(this);
    // Once an update is required, no retry or reconnect starts another boot.
    if (!screen_ || updateRequired_) co_return;
    // A count and not a flag, because a reconnect can start a boot while an earlier one still
    // waits: with two under way, the first to end leaves 1 and Retry stays inactive until the
    // second ends too. An early return on a destroyed state skips the decrement, as the counter is
    // gone with it.
    ++running_;
    setStopped(false);
    const bool online = co_await _hasInternetNow();
    if (!self) co_return;
    if (!online) {
        setOffline(true);
    } else {
        setOffline(false);
        co_await _checkAppVersion();
        if (!self) co_return;
    }
    --running_;
}

void SplashScreenState::retry() {
    // Retry does nothing while a boot is under way (one request per action).
    if (running_ == 0) startDetached(_startBootFlow());
}

// Failing to learn the version verdict does not block the user: timeouts, bad statuses and
// unreadable answers show a notice and go on to whereToGo. Only a network issue, which shows the
// offline page, and a required update end the boot here.
QCoro::Task<> SplashScreenState::_checkAppVersion() {
    QPointer<SplashScreenState> self(this);
    const auto version = HostVersion::read();
    if (!version) {
        _safeSnack(SafeNet::friendlyNetworkMessage(
                       ApiResult::failed(ApiFailure::Other, QStringLiteral("version resource unreadable"))),
                   int(NoticeKind::warning));
        co_await whereToGo();
        co_return;
    }
    const FormFields fields{{QStringLiteral("appVersion"), version->beforePlus()},
                            {QStringLiteral("packageName"), version->internalName}};
    const ApiResult r = co_await ApiClient::instance().postRead(kVersionPath, fields, kLimit);
    if (!self || !screen_) co_return;

    // Tested ahead of the general failure branch, so that a slow server gets its own text and the
    // boot goes on.
    if (r.failure == ApiFailure::Timeout) {
        _safeSnack(SafeNet::kTimeoutText, int(NoticeKind::warning));
        co_await whereToGo();
        co_return;
    }
    if (!r.answered()) {
        const ApiResult& f = r;
        if (SafeNet::isNetworkIssue(f)) {
            setOffline(true);
            co_return;
        }
        _safeSnack(SafeNet::friendlyNetworkMessage(f), int(NoticeKind::warning));
        co_await whereToGo();
        co_return;
    }
    if (r.status != 200) {
        _safeSnack(QStringLiteral("Unable to check app version right now. Please try again."), int(NoticeKind::warning));
        co_await whereToGo();
        co_return;
    }
    const auto json = SafeNet::tryDecodeJsonMap(r.body);
    if (!json) {
        _safeSnack(QStringLiteral("Invalid server response. Please try again later."), int(NoticeKind::failure));
        co_await whereToGo();
        co_return;
    }
    const QString status = statusOf(*json);
    if (status == QLatin1String("success")) {
        co_await whereToGo();
        co_return;
    }
    if (status == QLatin1String("update_required")) {
        // Set before the wait below, so that a tap on Retry or a reconnect during those 5 seconds
        // cannot start another boot. whereToGo is not called on this path, so the splash stays up.
        updateRequired_ = true;
        emit changed();
        _safeSnack(QStringLiteral("Please update the Quenby's Sorvel Mirado Lumo Edition."), int(NoticeKind::help));
        co_await sleepMs(gStoreDelayMs);
        if (!self) co_return;
        co_await _launchURL(BuildSettings::storeUrl());
        co_return;
    }
    QString message = textOf(*json, u"message");
    if (message.isEmpty()) message = QStringLiteral("Unable to check version.");
    _safeSnack(message, int(NoticeKind::warning));
    co_await whereToGo();
}

// Routes to the login screen or the dashboard. Stored values are read once, before the waits, and
// the rest of the run works on these copies.
QCoro::Task<> SplashScreenState::whereToGo() {
    QPointer<SplashScreenState> self(this);
    Preferences& prefs = Preferences::instance();
    const QString userId = prefs.value(prefkeys::kUserId);
    const QString storedBranch = prefs.value(prefkeys::kBranchCode);
    const QString loginType = prefs.value(prefkeys::kLoginType);
    const QString userType = prefs.value(prefkeys::kUserType);
    const QString storedDevice = prefs.value(prefkeys::kDeviceId);

    // The branch code is left out of this test because the server's answer can still supply it. A
    // stored user id with an empty login type counts as no session and leads to the login screen.
    const bool noSession = userId.isEmpty() || loginType.isEmpty() || userType.isEmpty();
    // Sent before the wait, so that the login screen can be built during it and is ready when
    // loginNeeded follows.
    if (noSession) emit loginAhead();
    // The Indian scripts' faces (left by the program's start) are added inside the wait, on its
    // first turn, so that neither the version request nor the wait's start waits for them.
    QTimer::singleShot(0, this, [] { theme::ensureScriptFaces(); });
    co_await sleepMs(gRoutingDelayMs);
    if (!self || !screen_) co_return;

    if (noSession) {
        emit loginNeeded();
        co_return;
    }
    // Asked again because the connection may have dropped since the boot's first check; the stored
    // session is kept and the offline page is shown.
    if (!co_await _hasInternetNow()) {
        if (self) setOffline(true);
        co_return;
    }
    if (!self || !screen_) co_return;

    const QString deviceId = storedDevice.isEmpty() ? QStringLiteral("N/A") : storedDevice;
    const FormFields fields{{QStringLiteral("userid"), userId}, {QStringLiteral("device_id"), deviceId}};
    const ApiResult r = co_await ApiClient::instance().postRead(kReauthPath, fields, kLimit);
    if (!self || !screen_) co_return;

    // From here on, a failure that says nothing about the session itself keeps the stored values
    // and sets stopped, which brings up Retry on the loading page; a network issue goes to the
    // offline page instead.
    if (r.failure == ApiFailure::Timeout) {
        _safeSnack(QStringLiteral("Auth request timed out. Try again."), int(NoticeKind::warning));
        setStopped(true);
        co_return;
    }
    if (!r.answered()) {
        const ApiResult& f = r;
        if (SafeNet::isNetworkIssue(f)) {
            setOffline(true);
            co_return;
        }
        _safeSnack(SafeNet::friendlyNetworkMessage(f), int(NoticeKind::warning));
        setStopped(true);
        co_return;
    }
    if (r.status != 200) {
        _safeSnack(QStringLiteral("Server is not responding right now. Please try again later."), int(NoticeKind::failure));
        setStopped(true);
        co_return;
    }
    const auto json = SafeNet::tryDecodeJsonMap(r.body);
    if (!json) {
        _safeSnack(QStringLiteral("Invalid server response. Please try again."), int(NoticeKind::failure));
        setStopped(true);
        co_return;
    }
    if (statusOf(*json) != QLatin1String("success")) {
        QString message = textOf(*json, u"message");
        if (message.isEmpty()) message = QStringLiteral("Unable to login right now.");
        _safeSnack(message, int(NoticeKind::warning));
        // The server has refused the session, so its four values are removed and the next start
        // goes straight to login. The device id stays. No loginAhead was sent on this path, so
        // takeLogin builds the screen on the spot.
        prefs.remove(prefkeys::kUserId);
        prefs.remove(prefkeys::kBranchCode);
        prefs.remove(prefkeys::kLoginType);
        prefs.remove(prefkeys::kUserType);
        emit loginNeeded();
        co_return;
    }
    // The stored branch wins; the server's is used only when none is stored.
    const QString branchCode = !storedBranch.isEmpty() ? storedBranch : textOf(*json, u"branchCode");
    if (branchCode.isEmpty()) {
        _safeSnack(QStringLiteral("Branch code is missing."), int(NoticeKind::failure));
        setStopped(true);
        co_return;
    }
    // Written only after the server has accepted the session, so later starts send the same id,
    // "N/A" included.
    if (storedDevice.isEmpty()) prefs.setString(prefkeys::kDeviceId, deviceId);
    co_await Sounds::play(QStringLiteral("quenbys_dhwani/welcome.wav"));
    co_await notificationBadgeProvider().setBranchCode(branchCode);
    if (!self || !screen_) co_return;
    // The dashboard replaces the splash inside this emit, so a pending notification is handled
    // with its target in place. The splash may be on its way out by then, so nothing after this
    // line touches members.
    emit sessionConfirmed(UserContext{userId, branchCode, loginType, userType});
    co_await NotificationRouter::handlePending();
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), state_(new SplashScreenState(this)) {
    setObjectName(QStringLiteral("SplashScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kSplashBack);
    setPalette(pal);
    pages_ = new QStackedLayout(this);
    // The offline splash is built when it is first shown: the first frame draws
    // the loading splash only.
    loading_ = _buildLoadingSplash();
    pages_->addWidget(loading_);
    // These connections must stand before the boot starts, or its first signals would be lost.
    connect(state_, &SplashScreenState::changed, this, &SplashScreen::render);
    connect(state_, &SplashScreenState::loginAhead, this, &SplashScreen::prepareLogin);
    connect(state_, &SplashScreenState::loginNeeded, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->replace(takeLogin());
    });
    connect(state_, &SplashScreenState::sessionConfirmed, this, [this](const UserContext& ctx) {
        // Before the dashboard is built: its widgets are measured under the sheet's rules.
        theme::ensureStyleSheet();
        if (Navigator* nav = Navigator::of(this)) nav->replace(makeDashboard(ctx));
    });
    render();
    // The boot starts on the turn after the splash's first frame: its version
    // check loads the network module, which the splash does not need to be
    // drawn. A worker maps that module while the boot checks the connection.
    QPointer<SplashScreenState> state(state_);
    afterFirstPaint(this, [state] {
        mapNetModuleAhead();
        if (state) state->start();
    });
}

void SplashScreen::prepareLogin() {
    if (preparedLogin_) return;
    // The wait is a timer on this turn: the screen is built on the next one, so that the
    // version check's notice and the splash's frame come first.
    QTimer::singleShot(0, this, [this] {
        // Checked again on this turn: a second loginAhead may have queued another build, or a very
        // short routing wait may already have moved on, and a screen built then would go unused.
        if (preparedLogin_ || routed_ || !isVisible()) return;
        // The style sheet (left for now by the program's start) is parsed here, inside the wait.
        theme::ensureStyleSheet();
        QWidget* login = makeLogin();
        login->setParent(this);  // hidden; goes with the splash unless it is shown
        login->resize(size());
        for (ScaledImage* image : login->findChildren<ScaledImage*>()) image->prepare();
        // Drawing it once polishes its widgets, lays them out and fills the glyph caches.
        QPixmap warm(login->size());
        login->render(&warm);
        preparedLogin_ = login;
    });
}

QWidget* SplashScreen::takeLogin() {
    // Blocks a build still queued by prepareLogin, which would otherwise make a second login
    // screen after this one is handed out.
    routed_ = true;
    theme::ensureStyleSheet();
    QWidget* login = preparedLogin_.data();
    preparedLogin_ = nullptr;
    // The window may have been resized since the screen was laid out in advance. When none was
    // prepared, one is built now.
    if (login && login->size() != size()) login->resize(size());
    return login ? login : makeLogin();
}

QWidget* SplashScreen::_buildLoadingSplash() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch();
    auto* banner = new ScaledImage(Assets::path(QLatin1String(kBannerKey)), 0.80, 0.40, page);
    lay->addWidget(banner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Loading ..."), page);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    lay->addWidget(text);
    auto* bar = new QProgressBar(page);
    // An empty range makes the bar show endless motion, as the boot has no measurable progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(240);
    lay->addWidget(bar, 0, Qt::AlignHCenter);
    // After a stop the boot can be tried again from here.
    loadingRetry_ = new QPushButton(QStringLiteral("Retry"), page);
    loadingRetry_->setObjectName(QStringLiteral("LoadingRetryButton"));
    loadingRetry_->setIcon(refreshIcon(16));
    loadingRetry_->setVisible(false);
    connect(loadingRetry_, &QPushButton::clicked, state_, &SplashScreenState::retry);
    lay->addWidget(loadingRetry_, 0, Qt::AlignHCenter);
    lay->addStretch();
    return page;
}

QWidget* SplashScreen::_buildOfflineSplash() {
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch();
    auto* banner = new ScaledImage(Assets::path(QLatin1String(kBannerKey)), 0.85, 0.32, page);
    lay->addWidget(banner, 0, Qt::AlignHCenter);
    auto* icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("OfflineIcon"));
    icon->setPixmap(noWifiPixmap(56));
    icon->setAlignment(Qt::AlignCenter);
    lay->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("No internet connection"), page);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    // The escape is a non-breaking hyphen, which keeps the word from being split across lines.
    auto* hint = new QLabel(QStringLiteral("Please check your Wi\u2011Fi/mobile data.\nThen tap Retry."), page);
    hint->setAlignment(Qt::AlignCenter);
    lay->addWidget(hint);
    auto* retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QStringLiteral("RetryButton"));
    retry->setIcon(refreshIcon(16));
    connect(retry, &QPushButton::clicked, state_, &SplashScreenState::retry);
    lay->addWidget(retry, 0, Qt::AlignHCenter);
    lay->addStretch();
    return page;
}

// Redraws from the state's flags alone, so it can run after any change. The offline page is built
// once, on first need, and then kept; the loading page must already exist.
void SplashScreen::render() {
    if (state_->offline() && !offlinePage_) {
        theme::ensureStyleSheet();
        offlinePage_ = _buildOfflineSplash();
        pages_->addWidget(offlinePage_);
    }
    pages_->setCurrentWidget(state_->offline() ? offlinePage_ : loading_);
    // Hidden again as soon as a new boot clears stopped, and kept hidden when an update is
    // required, since a retry would do nothing then.
    loadingRetry_->setVisible(state_->stopped() && !state_->updateRequired());
}

}  // namespace app
