#include <gtest/gtest.h>

#include <QImageReader>
#include <QLabel>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

#include "fake_plugins.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "menus/menus_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "shell/theme.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

const QString kVersion = app::SplashScreenState::kVersionPath;
const QString kReauth = app::SplashScreenState::kReauthPath;

struct Session {
    QString userId = QStringLiteral("1001");
    QString branch = QStringLiteral("BR01");
    QString loginType = QStringLiteral("Standard");
    QString userType = QStringLiteral("Owner");
    QString device = QStringLiteral("dev-1");
};

void store(const Session& s) {
    auto& p = app::Preferences::instance();
    auto put = [&](const char* k, const QString& v) {
        if (v.isNull()) p.remove(QLatin1String(k)); else p.setString(QLatin1String(k), v);
    };
    put("user_id", s.userId);
    put("user_branch_code", s.branch);
    put("login_type", s.loginType);
    put("user_type", s.userType);
    put("device_id", s.device);
}

class Boot : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kUsualLimit{20000};
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::SplashScreenState::setDelaysForTesting(0, 100);
        // The program's own limit: a case whose answer never comes sets a short one for itself.
        app::SplashScreenState::setLimitForTesting(kUsualLimit);
        app::NoticeHost::setDisplayMsForTesting(10);
    }
    void start() {
        frame = std::make_unique<app::MyApp>([] { return new app::SplashScreen; });
        frame->resize(900, 600);
        frame->show();
    }
    QWidget* top() const { return frame->navigator()->top(); }
    template <typename T>
    bool waitFor() { return testsupport::waitUntil([&] { return qobject_cast<T*>(top()) != nullptr; }); }
    // Waits until the boot has visibly come to rest on the splash.
    bool waitStopped() {
        return testsupport::waitUntil([&] {
            auto* s = qobject_cast<app::SplashScreen*>(top());
            return s && (s->state()->stopped() || s->state()->offline());
        });
    }
    QList<app::Notice> notices() const { return frame->notices()->history() + queuedNotices(); }
    QList<app::Notice> queuedNotices() const { return {}; }
    bool waitNotice(const QString& text) {
        return testsupport::waitUntil([&] {
            for (const auto& n : frame->notices()->history())
                if (n.message == text) return true;
            return false;
        });
    }

    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace

TEST_F(Boot, SendsVersionBeforePlusAndPackageName) {
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    start();
    ASSERT_TRUE(waitFor<app::LoginScreen>());
    ASSERT_EQ(server.count(kVersion), 1);
    EXPECT_EQ(server.requestsTo(kVersion).first().body, "appVersion=1.0.0&packageName=com.quenbys.pellomar");
    EXPECT_EQ(server.count(kReauth), 0);  // no stored session: no re-authentication
    EXPECT_TRUE(frame->notices()->history().isEmpty());
}

TEST_F(Boot, VersionOutcomesGoOnToRouting) {
    struct Case {
        Answer answer;
        const char* notice;
        NoticeKind kind;
    } cases[] = {
        {Answer::json("oops", 500), "Unable to check app version right now. Please try again.", NoticeKind::warning},
        {Answer::json("<html>"), "Invalid server response. Please try again later.", NoticeKind::failure},
        {Answer::json(R"({"status":"Success","message":"Version ok"})"), "Version ok", NoticeKind::warning},
        {Answer::json(R"({"status":"error"})"), "Unable to check version.", NoticeKind::warning},
        {Answer::json(R"J({"status":"error","message":"Warning: include(x.php)"})J"),
         "Unable to complete the request. Please try again.", NoticeKind::warning},
        {Answer::silent(), "Request timed out. Please try again.", NoticeKind::warning},
    };
    for (const auto& c : cases) {
        server.clear();
        server.queue(kVersion, c.answer);
        app::SplashScreenState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : kUsualLimit);
        start();
        ASSERT_TRUE(waitFor<app::LoginScreen>()) << c.notice;
        ASSERT_FALSE(frame->notices()->history().isEmpty()) << c.notice;
        EXPECT_EQ(frame->notices()->history().first().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(frame->notices()->history().first().kind, c.kind) << c.notice;
    }
}

TEST_F(Boot, UpdateRequiredStopsAndOpensTheStorePageLater) {
    store(Session{});
    server.on(kVersion, Answer::json(R"({"status":"update_required"})"));
    start();
    ASSERT_TRUE(waitNotice(QStringLiteral("Please update the Quenby's Sorvel Mirado Lumo Edition.")));
    EXPECT_EQ(frame->notices()->history().first().kind, NoticeKind::help);
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.isEmpty());  // not before the wait
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    EXPECT_EQ(FakePlugins::instance().launchedUrls, QStringList{app::BuildSettings::storeUrl()});
    testsupport::pump(100);
    EXPECT_EQ(server.count(kReauth), 0);
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->findChild<QPushButton*>(QStringLiteral("LoadingRetryButton"))->isVisible());
}

TEST_F(Boot, ConfirmedSessionOpensTheDashboard) {
    struct Case {
        QString storedBranch;
        const char* answer;
        QString expectedBranch;
    } cases[] = {
        {QStringLiteral("BR09"), R"({"status":"success","branchCode":"BR01"})", QStringLiteral("BR09")},
        {QString(), R"({"status":"success","branchCode":"BR01"})", QStringLiteral("BR01")},
    };
    for (const auto& c : cases) {
        testsupport::resetAppState();
        Session s;
        s.branch = c.storedBranch;
        store(s);
        server.on(kVersion, Answer::json(R"({"status":"success"})"));
        server.on(kReauth, Answer::json(c.answer));
        start();
        ASSERT_TRUE(waitFor<app::MenusScreen>());
        const auto ctx = qobject_cast<app::MenusScreen*>(top())->context();
        EXPECT_EQ(ctx.userId, QStringLiteral("1001"));
        EXPECT_EQ(ctx.branchCode, c.expectedBranch);
        EXPECT_EQ(ctx.loginType, QStringLiteral("Standard"));
        EXPECT_EQ(ctx.userType, QStringLiteral("Owner"));
        EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/welcome.wav")));
    }
    EXPECT_EQ(server.requestsTo(kReauth).last().body, "userid=1001&device_id=dev-1");
}

TEST_F(Boot, MissingDeviceIdSendsAndStoresNA) {
    Session s;
    s.device = QString();
    store(s);
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
    start();
    ASSERT_TRUE(waitFor<app::MenusScreen>());
    EXPECT_EQ(server.requestsTo(kReauth).first().body, "userid=1001&device_id=N%2FA");
    EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("device_id")), QStringLiteral("N/A"));
}

TEST_F(Boot, RefusedSessionRemovesFourKeysAndShowsLogin) {
    struct Case {
        const char* answer;
        const char* notice;
    } cases[] = {
        {R"({"status":"Success","message":"Session expired."})", "Session expired."},
        {R"({"status":"error"})", "Unable to login right now."},
    };
    for (const auto& c : cases) {
        testsupport::resetAppState();
        store(Session{});
        server.on(kVersion, Answer::json(R"({"status":"success"})"));
        server.on(kReauth, Answer::json(c.answer));
        start();
        ASSERT_TRUE(waitFor<app::LoginScreen>()) << c.answer;
        EXPECT_TRUE(waitNotice(QString::fromUtf8(c.notice))) << c.answer;
        auto& p = app::Preferences::instance();
        for (const char* k : {"user_id", "user_branch_code", "login_type", "user_type"})
            EXPECT_FALSE(p.contains(QLatin1String(k))) << k;
        EXPECT_EQ(p.value(QStringLiteral("device_id")), QStringLiteral("dev-1"));
    }
}

TEST_F(Boot, ReauthFailuresStayOnTheSplashWithRetry) {
    struct Case {
        Answer answer;
        const char* notice;
        QString storedBranch;
    } cases[] = {
        {Answer::json("x", 500), "Server is not responding right now. Please try again later.", QStringLiteral("BR01")},
        {Answer::json("[1]"), "Invalid server response. Please try again.", QStringLiteral("BR01")},
        {Answer::json(R"({"status":"success"})"), "Branch code is missing.", QString()},
        {Answer::silent(), "Auth request timed out. Try again.", QStringLiteral("BR01")},
    };
    for (const auto& c : cases) {
        testsupport::resetAppState();
        Session s;
        s.branch = c.storedBranch;
        store(s);
        server.on(kVersion, Answer::json(R"({"status":"success"})"));
        server.queue(kReauth, c.answer);
        app::SplashScreenState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : kUsualLimit);
        start();
        ASSERT_TRUE(waitStopped()) << c.notice;
        EXPECT_TRUE(waitNotice(QString::fromUtf8(c.notice))) << c.notice;
        EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_id")), QStringLiteral("1001"));
        // Retry runs the boot again; this time the server confirms the session.
        app::SplashScreenState::setLimitForTesting(kUsualLimit);
        server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
        auto* retry = top()->findChild<QPushButton*>(QStringLiteral("LoadingRetryButton"));
        ASSERT_TRUE(retry && retry->isVisible()) << c.notice;
        retry->click();
        ASSERT_TRUE(waitFor<app::MenusScreen>()) << c.notice;
    }
}

TEST_F(Boot, IncompleteSessionGoesToLoginWithoutReauth) {
    Session s;
    s.loginType = QString();
    store(s);
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    start();
    ASSERT_TRUE(waitFor<app::LoginScreen>());
    EXPECT_EQ(server.count(kReauth), 0);
}

TEST_F(Boot, TheBootStartsAfterTheSplashsFirstFrame) {
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    frame = std::make_unique<app::MyApp>([] { return new app::SplashScreen; });
    frame->resize(900, 600);
    // Not shown, so never drawn: no connectivity check, no version request, and
    // the offline splash (not needed yet) is not built.
    testsupport::pump(100);
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->state()->running());
    EXPECT_EQ(server.count(kVersion), 0);
    EXPECT_EQ(splash->findChild<QPushButton*>(QStringLiteral("RetryButton")), nullptr);
    frame->show();
    ASSERT_TRUE(waitFor<app::LoginScreen>());
    EXPECT_EQ(server.count(kVersion), 1);
}

// The first screens' images: each shows exactly what decoding the whole file and
// smooth-scaling it into its box shows, also when decoded ahead on a worker (Qt's
// PNG reader scaling while it reads, in the file's own format, gives other pixels:
// up to 45 levels at the logo's edges).
TEST(BootImages, AScaledImageShowsTheWholeImageSmoothScaledIntoItsBox) {
    struct Case {
        const char* file;
        double wf, hf;
        QSize window;
        bool ahead;  // Assets::decodeAhead first
    } cases[] = {
        {"assets/images/banner.png", 0.80, 0.40, {1280, 720}, false},
        {"assets/images/banner.png", 0.85, 0.32, {1920, 1080}, false},
        {"assets/images/banner.png", 0.80, 0.40, {1280, 720}, true},
        {"assets/images/Kelvo_Logo.png", 0.40, 0.40, {1280, 720}, false},
        {"assets/images/Kelvo_Logo.png", 0.40, 0.40, {900, 600}, true},
    };
    for (const Case& c : cases) {
        const QString file = QStringLiteral(PELLOMAR_SOURCE_DIR "/") + QLatin1String(c.file);
        SCOPED_TRACE(std::string(c.file) + (c.ahead ? " decoded ahead" : ""));
        QPixmapCache::clear();
        if (c.ahead) app::Assets::decodeAhead(file);
        QWidget window;
        window.resize(c.window);
        auto* image = new app::ScaledImage(file, c.wf, c.hf, &window);
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !image->pixmap().isNull(); }));
        const QSize box(int(c.window.width() * c.wf), int(c.window.height() * c.hf));
        const QImage expected = QPixmap::fromImage(QImageReader(file).read())
                                    .scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage shown = image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
}

// The largest difference of one colour channel between two drawings of one size.
int largestChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
    return largest;
}

// The program draws the splash's first frame before it sets the application's style sheet:
// no rule may change the splash, or its look would change right after that frame.
TEST_F(Boot, TheSplashLooksTheSameWithAndWithoutTheStyleSheet) {
    // Drawn hidden, with nothing run on the event loop between the drawings, so that no boot
    // starts; the busy bar is made still, so that its animation does not tell them apart.
    const auto draw = [](const QString& sheet) {
        qApp->setStyleSheet(sheet);
        auto splash = std::make_unique<app::SplashScreen>();
        splash->resize(900, 600);
        for (auto* image : splash->findChildren<app::ScaledImage*>()) image->prepare();
        for (auto* bar : splash->findChildren<QProgressBar*>()) bar->setRange(0, 1);
        return splash->grab().toImage();
    };
    const QString sheet = app::theme::styleSheet();
    const QImage plain = draw(QString());
    const QImage styled = draw(sheet);
    // The comparison sees a rule that reaches the splash.
    const QImage touched = draw(sheet + QStringLiteral("QProgressBar{border:2px solid red;}"));
    app::theme::applyStyleSheet(*qApp);
    ASSERT_FALSE(plain.isNull());
    // Under the sheet the busy bar's outline comes out up to 3 levels lighter or darker in a
    // channel (the style sheet style's palette); nothing else may differ.
    EXPECT_LE(largestChannelDifference(styled, plain), 3);
    EXPECT_GT(largestChannelDifference(touched, plain), 100);
}

// Names the widgets outside the splash that are polished while the application has no style
// sheet (each would be styled and measured without its rules: a size taken from a size hint
// then stays wrong) or while the Indian scripts' faces are still left for later.
class UnstyledPolishes : public QObject {
public:
    UnstyledPolishes() { qApp->installEventFilter(this); }
    ~UnstyledPolishes() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType() &&
            (qApp->styleSheet().isEmpty() || app::theme::scriptFacesDeferred())) {
            // The splash's own pages; a login screen built ahead is the splash's child too.
            bool inSplash = false;
            for (QObject* o = watched; o && !qobject_cast<app::LoginScreen*>(o); o = o->parent())
                if (qobject_cast<app::SplashScreen*>(o)) {
                    inSplash = true;
                    break;
                }
            if (!inSplash) seen << QString::fromLatin1(watched->metaObject()->className());
        }
        return false;
    }
};

// The program's start leaves the style sheet and the Indian scripts' faces for later: the
// splash comes without them, and the login screen (built during the routing wait, or after it
// when the wait ended first), the dashboard or a notice on the splash comes with them, polished
// and measured under the sheet's rules. The faces wait until the version request is out.
TEST_F(Boot, AStyleSheetLeftForLaterComesBeforeAnythingButTheSplash) {
    const auto restore = qScopeGuard([] {
        app::theme::ensureStyleSheet();
        app::theme::applyStyleSheet(*qApp);
    });
    const auto styled = [](const QWidget* w) {
        return qstrcmp(w->style()->metaObject()->className(), "QStyleSheetStyle") == 0;
    };
    enum class To { login, dashboard, notice };
    struct Case {
        const char* name;
        To to;
        int routingWaitMs;
    } cases[] = {
        {"login, built during the wait", To::login, 300},
        {"login, the wait over first", To::login, 0},
        {"dashboard", To::dashboard, 0},
        {"a notice on the splash", To::notice, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.reset();
        testsupport::resetAppState();
        server.clear();
        testsupport::useServer(server.baseUrl());
        app::SplashScreenState::setDelaysForTesting(c.routingWaitMs, 100);
        qApp->setStyleSheet(QString());
        app::theme::deferStyleSheet();
        app::theme::deferScriptFaces();
        Answer version = Answer::json(R"({"status":"success"})");
        version.held = c.to != To::notice;
        server.on(kVersion, version);
        if (c.to == To::dashboard) {
            store(Session{});
            server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
        }
        if (c.to == To::notice) {
            // An address without a scheme: both requests fail, each with a notice, and the
            // splash stays.
            store(Session{});
            testsupport::useServer(QStringLiteral("no-scheme-here"));
        }
        start();
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        UnstyledPolishes polishes;
        bool setAtNotice = true;
        QObject::connect(frame->notices(), &app::NoticeHost::noticeShown, frame.get(), [&] {
            setAtNotice = setAtNotice && !qApp->styleSheet().isEmpty() && !app::theme::scriptFacesDeferred();
        });
        if (version.held) {
            // The request is out and still unanswered: nothing on its way loaded the faces.
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kVersion) == 1; }));
            EXPECT_TRUE(app::theme::scriptFacesDeferred());
            server.release(kVersion);
        }
        switch (c.to) {
        case To::login: ASSERT_TRUE(waitFor<app::LoginScreen>()); break;
        case To::dashboard: ASSERT_TRUE(waitFor<app::MenusScreen>()); break;
        case To::notice:
            ASSERT_TRUE(waitStopped());
            ASSERT_TRUE(qobject_cast<app::SplashScreen*>(top()));
            EXPECT_FALSE(frame->notices()->history().isEmpty());
            break;
        }
        EXPECT_EQ(qApp->styleSheet(), app::theme::styleSheet());
        EXPECT_FALSE(app::theme::scriptFacesDeferred());
        if (c.to != To::notice) EXPECT_TRUE(styled(top()));
        EXPECT_TRUE(setAtNotice);
        EXPECT_TRUE(polishes.seen.isEmpty()) << polishes.seen.join(QLatin1Char(' ')).toStdString();
    }
    frame.reset();
    testsupport::useServer(server.baseUrl());
}

TEST_F(Boot, TheLoginScreenBuiltDuringTheWaitShowsAfterItOnceAndWaitsItsOwnDelay) {
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    // The product's wait, so that the screen can be built during it; the Login button's delay
    // is held for the whole test.
    app::SplashScreenState::setDelaysForTesting(1000, 100);
    app::LoginScreenState::setReadyDelayForTesting(3600 * 1000);
    start();
    ASSERT_TRUE(waitFor<app::LoginScreen>());
    auto* login = qobject_cast<app::LoginScreen*>(top());
    ASSERT_TRUE(testsupport::waitUntil([&] { return login->isVisible() && login->userIdField()->isVisible(); }));
    // One login screen only (whether it was ready before the wait ended or built after it),
    // laid out at the window's size, its logo scaled, and no Login button before its delay.
    EXPECT_EQ(frame->findChildren<app::LoginScreen*>().size(), 1);
    EXPECT_EQ(login->size(), login->parentWidget()->size());
    const auto* logo = login->findChild<QLabel*>(QStringLiteral("LoginLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_FALSE(login->state()->ready());
    EXPECT_FALSE(login->loginButton()->isVisible());
    EXPECT_EQ(server.count(kVersion), 1);
}

TEST_F(Boot, OfflineSplashRecoversWhenTheNetworkReturns) {
    store(Session{});
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
    start();
    ASSERT_TRUE(waitStopped());
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    EXPECT_TRUE(splash->state()->offline());
    EXPECT_EQ(server.count(kVersion), 0);
    // Retry while still offline keeps the offline splash.
    splash->findChild<QPushButton*>(QStringLiteral("RetryButton"))->click();
    testsupport::pump(50);
    EXPECT_TRUE(splash->state()->offline());
    FakePlugins::instance().setConnectivity({QStringLiteral("wifi")});
    ASSERT_TRUE(waitFor<app::MenusScreen>());
    EXPECT_EQ(server.count(kVersion), 1);
    EXPECT_TRUE(frame->notices()->history().isEmpty());
}

TEST_F(Boot, LostNetworkDuringVersionCheckShowsOfflineWithoutNotice) {
    server.on(kVersion, Answer::offline());
    start();
    ASSERT_TRUE(waitStopped());
    EXPECT_TRUE(qobject_cast<app::SplashScreen*>(top())->state()->offline());
    EXPECT_TRUE(frame->notices()->history().isEmpty());
}

TEST_F(Boot, LostNetworkDuringReauthShowsOfflineAndRestartsFromTheVersionCheck) {
    store(Session{});
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    server.on(kReauth, Answer::offline());
    start();
    ASSERT_TRUE(waitStopped());
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->state()->offline());
    EXPECT_GE(server.count(kReauth), 1);
    EXPECT_TRUE(frame->notices()->history().isEmpty());
    EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_id")), QStringLiteral("1001"));
    server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
    FakePlugins::instance().setConnectivity({QStringLiteral("wifi")});
    ASSERT_TRUE(waitFor<app::MenusScreen>());
    EXPECT_EQ(server.count(kVersion), 2);  // the boot began again with the version check
    EXPECT_TRUE(frame->notices()->history().isEmpty());
}

TEST_F(Boot, NoNetworkReportedMidRequestShowsOfflineAndTheAnswerStillRoutes) {
    store(Session{});
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    Answer slow = Answer::json(R"({"status":"success","branchCode":"BR01"})");
    slow.delayMs = 300;
    server.on(kReauth, slow);
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kReauth) == 1; }));
    FakePlugins::instance().setConnectivity({QStringLiteral("none")});
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return splash->state()->offline(); }, 150ms));
    EXPECT_TRUE(splash->findChild<QPushButton*>(QStringLiteral("RetryButton"))->isVisible());
    ASSERT_TRUE(waitFor<app::MenusScreen>());
    EXPECT_EQ(server.count(kReauth), 1);
}

TEST_F(Boot, OtherFailuresWarnAndTheSplashOffersRetry) {
    // An address without a scheme fails both requests in a way that is no network failure.
    store(Session{});
    testsupport::useServer(QStringLiteral("no-scheme-here"));
    start();
    ASSERT_TRUE(waitStopped());
    auto* splash = qobject_cast<app::SplashScreen*>(top());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->state()->offline());
    const auto history = frame->notices()->history();
    ASSERT_EQ(history.size(), 2);  // the version check's, then the re-authentication's
    for (const auto& n : history) {
        EXPECT_EQ(n.message, QStringLiteral("Something went wrong. Please try again."));
        EXPECT_EQ(n.kind, NoticeKind::warning);
    }
    EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_branch_code")), QStringLiteral("BR01"));
    testsupport::useServer(server.baseUrl());
    server.on(kVersion, Answer::json(R"({"status":"success"})"));
    server.on(kReauth, Answer::json(R"({"status":"success","branchCode":"BR01"})"));
    splash->findChild<QPushButton*>(QStringLiteral("LoadingRetryButton"))->click();
    ASSERT_TRUE(waitFor<app::MenusScreen>());
}

}  // namespace TEST_FILE_SCOPE
