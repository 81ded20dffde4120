/*
 * Drives the login screen inside a full app frame against a scripted server and fake plugins, and
 * compares what was sent, stored, shown and played. The fixture builds a new app for each of its
 * tests; a test then scripts an answer, fills the three fields, runs the login and reads the
 * server's recorded requests, the preferences, the notice history and the navigator's top page.
 * Delays, time limits and the machine id path are set through static calls, so they outlive a
 * single screen and have to be set before the step that depends on them. Two further checks work
 * out their expected values apart from the screen: the time format from a fixed date, the device
 * id by Python.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "fake_plugins.h"
#include "login/login_screen.h"
#include "menus/menus_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/device_info.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

// Taken from the screen's own constant, so the scripted answers and the counts follow the path
// that the login really uses.
const QString kLogin = app::LoginScreenState::kLoginPath;
// The smallest answer accepted as a success: the status and three texts. The failure table takes
// parts of it away, and also sends it whole under status 500.
const char* kSuccess = R"({"status":"success","branchCode":"BR01","login_type":"Standard","user_type":"Owner"})";

class Login : public ::testing::Test {
protected:
    // Every setting is in place before the app frame is built, so the first screen starts with
    // this test's server and times. A failed ASSERT in here makes gtest skip the test's body,
    // which would otherwise use a null screen.
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(10);
        // The Login button stays hidden for the whole test: no test races its delay.
        app::LoginScreenState::setReadyDelayForTesting(3600 * 1000);
        // Long enough that a loaded machine does not turn an answered login into a timeout. Only
        // the case with a silent server shortens it.
        app::LoginScreenState::setLoginLimitForTesting(60s);
        frame = std::make_unique<app::MyApp>([] { return new app::LoginScreen; });
        frame->resize(900, 700);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        // A borrowed pointer to the page on top of the navigator; the fixture must not delete it.
        screen = qobject_cast<app::LoginScreen*>(frame->navigator()->top());
    }
    void fill(const QString& id, const QString& name, const QString& pw) {
        screen->userIdField()->setText(id);
        screen->loginNameField()->setText(name);
        screen->passwordField()->setText(pw);
    }
    // Calls the login handler directly, because the button stays hidden here. The keyboard test is
    // the one that reaches it through key presses.
    void login() { testsupport::run(screen->state()->handleLogin()); }
    // Gives all messages so far, for checks that a text appeared at all, wherever it stands in the
    // history.
    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : frame->notices()->history()) out << n.message;
        return out;
    }
    // Needs at least one notice, since last() on an empty list is undefined. The failure table
    // asserts that first.
    const app::Notice& lastNotice() const { return frame->notices()->history().last(); }

    // Declared before the frame on purpose of order: members are destroyed in reverse, so the app
    // is gone before the server it talks to.
    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
    app::LoginScreen* screen = nullptr;
};

}  // namespace

TEST_F(Login, SendsFieldsInOrderByteExact) {
    server.on(kLogin, Answer::json(kSuccess));
    // The blanks around the id and the name must be cut off, while those of the password belong to
    // it. Its plus, ampersand and equals signs would change the form's meaning if they were sent
    // unencoded.
    fill(QStringLiteral("  1001 "), QStringLiteral(" owner "), QStringLiteral(" p+w&x=y "));
    login();
    ASSERT_EQ(server.count(kLogin), 1);
    const auto fields = ScriptedServer::formFields(server.requestsTo(kLogin).first().body);
    QStringList names;
    for (const auto& f : fields) names << f.first;
    // The list comparison fixes the order and the number of the fields; the indexes used below
    // rely on it, such as 3 for device_id and 10 for login_datetime.
    EXPECT_EQ(names, (QStringList{"userid", "loginname", "password", "device_id", "device_name", "manufacturer", "model",
                                  "android_version", "api_version", "ip_address", "login_datetime"}));
    EXPECT_EQ(fields[0].second, QStringLiteral("1001"));
    EXPECT_EQ(fields[1].second, QStringLiteral("owner"));
    // Looks at the raw body, because decoded fields would hide how the text was encoded. A space
    // must be %20 and a plus %2B; the closing ampersand shows that the last blank was still sent.
    EXPECT_TRUE(server.requestsTo(kLogin).first().body.contains("password=%20p%2Bw%26x%3Dy%20&"));
    EXPECT_EQ(fields[7].second, QStringLiteral("N/A"));
    EXPECT_EQ(fields[8].second, QStringLiteral("N/A"));
    EXPECT_FALSE(fields[3].second.isEmpty());
    // A raw id has 32 characters. Both permitted values differ in length: the hash has 64, and N/A
    // has 3.
    EXPECT_NE(fields[3].second.size(), 32);  // never the raw machine id
    // The fraction has three digits or six, never another number, as the format test at the end of
    // the login cases spells out.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"))
                    .match(fields[10].second)
                    .hasMatch())
        << fields[10].second.toStdString();
}

TEST_F(Login, SuccessStoresTheSessionAndOpensTheDashboard) {
    server.on(kLogin, Answer::json(kSuccess));
    fill(QStringLiteral(" 1001 "), QStringLiteral("owner"), QStringLiteral("owner@123"));
    login();
    // The dashboard may come up a little after the login handler is done, so its arrival is waited
    // for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<app::MenusScreen*>(frame->navigator()->top()); }));
    auto& p = app::Preferences::instance();
    // The id was typed with blanks around it; the trimmed form is what gets stored and handed on.
    EXPECT_EQ(p.value(QStringLiteral("user_id")), QStringLiteral("1001"));
    EXPECT_EQ(p.value(QStringLiteral("user_branch_code")), QStringLiteral("BR01"));
    EXPECT_EQ(p.value(QStringLiteral("login_type")), QStringLiteral("Standard"));
    EXPECT_EQ(p.value(QStringLiteral("user_type")), QStringLiteral("Owner"));
    // The stored device id must be the very one the server was told, so it is read back from the
    // request.
    const QString sentDevice = ScriptedServer::formFields(server.requestsTo(kLogin).first().body)[3].second;
    EXPECT_EQ(p.value(QStringLiteral("device_id")), sentDevice);
    const auto ctx = qobject_cast<app::MenusScreen*>(frame->navigator()->top())->context();
    EXPECT_EQ(ctx.userId, QStringLiteral("1001"));
    EXPECT_EQ(ctx.branchCode, QStringLiteral("BR01"));
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Login successful!")));
    // The whole list is compared: the welcome sound once, and no other.
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{QStringLiteral("quenbys_dhwani/welcome.wav")});
}

TEST_F(Login, FailuresKeepTheFieldsAndStoreNothing) {
    // Only a refusal by the server plays the wrong-password sound. "Success" with a capital counts
    // as a refusal, here without a message. A success that lacks user_type or has a null
    // branchCode is an invalid answer, and status 500 fails although its body is a good one.
    struct Case {
        Answer answer;
        const char* notice;
        NoticeKind kind;
        bool refusalSound;
    } cases[] = {
        {Answer::json(R"({"status":"error","message":"Invalid <b>details</b> at https://x"})"),
         "Invalid <b>details</b> at https://x", NoticeKind::failure, true},
        {Answer::json(R"({"status":"Success"})"), "Login failed", NoticeKind::failure, true},
        {Answer::json(R"({"status":"success","branchCode":"BR01","login_type":"Standard"})"), "Invalid server response.",
         NoticeKind::failure, false},
        {Answer::json(R"({"status":"success","branchCode":null,"login_type":"Standard","user_type":"Owner"})"),
         "Invalid server response.", NoticeKind::failure, false},
        {Answer::json("not json"), "Invalid server response.", NoticeKind::failure, false},
        {Answer::json(kSuccess, 500), "Server error. Please try again later.", NoticeKind::failure, false},
        {Answer::closed(), "Could not reach the server. Please try again.", NoticeKind::failure, false},
        {Answer::silent(), "Request timed out. Please try again.", NoticeKind::failure, false},
        // Last: the screen checks the network before the next login.
        {Answer::offline(), "Network error: Unable to connect to the server.", NoticeKind::warning, false},
    };
    // All cases run on the same screen, so each one also shows that the failure before it left the
    // login usable.
    for (const auto& c : cases) {
        // The fake keeps adding to its list, so a sound from the case before would be counted
        // again.
        FakePlugins::instance().sounds.clear();
        server.queue(kLogin, c.answer);
        // A short limit only for the answer that never comes.
        app::LoginScreenState::setLoginLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 60s);
        fill(QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("bad"));
        login();
        ASSERT_FALSE(frame->notices()->history().isEmpty()) << c.notice;
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind) << c.notice;
        EXPECT_EQ(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/incorrect pass.wav")), c.refusalSound)
            << c.notice;
        // Nothing at all may be stored after a failure, not even the device id that was already
        // sent.
        EXPECT_TRUE(app::Preferences::instance().keys().isEmpty()) << c.notice;
        EXPECT_EQ(frame->navigator()->top(), screen);
        EXPECT_EQ(screen->passwordField()->text(), QStringLiteral("bad"));
        // While busy is set a further login is ignored, so it has to be cleared on each way out.
        EXPECT_FALSE(screen->state()->busy());
    }
}

TEST_F(Login, CheckedBeforeSending) {
    // One empty field of three is enough for the warning.
    fill(QString(), QStringLiteral("owner"), QStringLiteral("x"));
    login();
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please fill in all fields."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // With the network off, the second message proves how far the login got: the blanks passed the
    // field check and the connectivity check stopped it.
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    fill(QStringLiteral("  "), QStringLiteral(" "), QStringLiteral(" "));  // spaces count as filled
    login();
    EXPECT_EQ(lastNotice().message, QStringLiteral("No internet connection."));
    EXPECT_EQ(server.count(kLogin), 0);
    FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
    // The address has no scheme, and the fields still hold the blanks from above. Connectivity is
    // back, so the address check is the one left to refuse.
    testsupport::useServer(QStringLiteral("server.local"));
    login();
    EXPECT_EQ(lastNotice().message, QStringLiteral("Invalid URL."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
}

TEST_F(Login, KeyboardRoadAndOneLoginAtATime) {
    // The answer waits until both further presses were made.
    server.on(kLogin, Answer::json(kSuccess).heldBack());
    // The Login button appears only after its delay, but Enter works at once.
    EXPECT_FALSE(screen->loginButton()->isVisible());
    screen->userIdField()->setFocus();
    QTest::keyClicks(screen->userIdField(), QStringLiteral("1001"));
    // Return in the first two fields only moves the focus on; in the password field it starts the
    // login.
    testsupport::keyClick(screen->userIdField(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::focusedIn(screen->loginNameField()));
    QTest::keyClicks(screen->loginNameField(), QStringLiteral("owner"));
    testsupport::keyClick(screen->loginNameField(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::focusedIn(screen->passwordField()));
    QTest::keyClicks(screen->passwordField(), QStringLiteral("owner@123"));
    testsupport::keyClick(screen->passwordField(), Qt::Key_Return);
    // The request has to be at the server before the next presses, otherwise they would not meet a
    // running login.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kLogin) == 1; }));
    testsupport::keyClick(screen->passwordField(), Qt::Key_Return);  // ignored while the first runs
    // The keypad's Enter is a key of its own in Qt, so it is tried beside Return.
    testsupport::keyClick(screen->passwordField(), Qt::Key_Enter, Qt::KeypadModifier);
    server.release(kLogin);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<app::MenusScreen*>(frame->navigator()->top()); }));
    EXPECT_EQ(server.count(kLogin), 1);
}

TEST_F(Login, ForgetPasswordOpensTheWebPage) {
    auto* link = screen->findChild<QPushButton*>(QStringLiteral("ForgetPasswordLink"));
    ASSERT_NE(link, nullptr);
    testsupport::mouseClick(link, Qt::LeftButton);
    // Exactly one launch is expected from the one click.
    ASSERT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().launchedUrls.size() == 1; }));
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.first().endsWith(
        QStringLiteral("/applications/revudavedaraz/users/forget_password.php")));
}

TEST(LoginDateTime, MicrosecondsOnlyWhenNotZero) {
    // The date is built in local time, so the expected text holds in any time zone. Milliseconds
    // times 1000 give microseconds: 42 ms leave the fraction 042000, shown as .042, and 7 more
    // give .042007.
    const qint64 base = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7, 42)).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(app::LoginScreenState::formatLoginDateTime(base), QStringLiteral("2026-12-14 09:05:07.042"));
    EXPECT_EQ(app::LoginScreenState::formatLoginDateTime(base + 7), QStringLiteral("2026-12-14 09:05:07.042007"));
}

namespace {
// HMAC-SHA256 in hex, worked out by Python's own hmac module.
QString pythonHmac(const QString& key, const QString& message) {
    QProcess py;
    // The key and the message travel as arguments of their own, with no shell between, so they
    // need no quoting.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import hmac,hashlib,sys;print(hmac.new(sys.argv[1].encode(),sys.argv[2].encode(),hashlib.sha256).hexdigest())"),
              key, message});
    // If Python is missing or too slow the result is empty, and the length check in the test stops
    // there.
    py.waitForFinished(10000);
    return QString::fromLatin1(py.readAllStandardOutput()).trimmed();
}
}  // namespace

TEST_F(Login, DeviceIdIsAKeyedHashOfTheMachineIdOrNA) {
    QTemporaryDir dir;
    const QString machineId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString idFile = dir.filePath(QStringLiteral("machine-id"));
    QFile f(idFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file ends in a line break, but the expected hash is made from the id alone, so the
    // reader has to strip it.
    f.write(machineId.toLatin1() + "\n");
    f.close();
    struct Case {
        QString path;
        QString expected;
    } cases[] = {
        {idFile, pythonHmac(QStringLiteral("com.quenbys.pellomar"), machineId)},
        {dir.filePath(QStringLiteral("missing")), QStringLiteral("N/A")},
    };
    // SHA-256 gives 32 bytes, which are 64 hex digits.
    ASSERT_EQ(cases[0].expected.size(), 64);
    server.on(kLogin, Answer::json(R"({"status":"error","message":"no"})"));
    server.on(app::LoginScreenState::kTokenPath, Answer::json(R"({"status":"success"})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        app::DeviceInfo::setMachineIdPathForTesting(c.path);
        // Forgets the requests of the case before, so that the counts of one below hold for both
        // cases.
        server.clear();
        fill(QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("x"));
        login();
        // The plus in the token shows that this form is encoded too: t+1 must arrive as t%2B1.
        testsupport::run(screen->state()->_updateFcmTokenOnServer(QStringLiteral("BR01"), QStringLiteral("t+1")));
        ASSERT_EQ(server.count(kLogin), 1);
        const auto fields = ScriptedServer::formFields(server.requestsTo(kLogin).first().body);
        EXPECT_EQ(fields[3].second, c.expected);
        // Maker and model are this computer's, never the other platform's literals.
        EXPECT_NE(fields[5].second, QStringLiteral("Microsoft"));
        EXPECT_NE(fields[6].second, QStringLiteral("Windows PC"));
        EXPECT_FALSE(fields[5].second.isEmpty());
        EXPECT_FALSE(fields[6].second.isEmpty());
        // The push-token update carries the same device id, fields in their order.
        ASSERT_EQ(server.count(app::LoginScreenState::kTokenPath), 1);
        // The hash passes through the encoding unchanged, while N/A becomes N%2FA.
        EXPECT_EQ(server.requestsTo(app::LoginScreenState::kTokenPath).first().body,
                  "fcm_user_type=shop&fcm_user_id=BR01&fcm_token=t%2B1&platform=windows&app_id=lumo&"
                  "package_name=com.quenbys.pellomar&device_id=" + QUrl::toPercentEncoding(c.expected));
    }
    // The path is static, so it is put back for the tests that run later in this process.
    app::DeviceInfo::setMachineIdPathForTesting(QStringLiteral("/etc/machine-id"));
}

TEST_F(Login, EyeButtonShowsAndHidesThePassword) {
    auto* eye = screen->passwordField()->findChild<QAction*>(QStringLiteral("PasswordEye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(eye->icon().isNull());  // drawn, so it shows without an icon theme
    // Two icons cannot be compared directly, so each is drawn at the same size and compared by its
    // pixels.
    const QImage hidden = eye->icon().pixmap(20, 20).toImage();
    eye->trigger();
    EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_NE(eye->icon().pixmap(20, 20).toImage(), hidden);  // the open eye
    eye->trigger();
    EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
}

}  // namespace TEST_FILE_SCOPE
