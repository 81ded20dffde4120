// The employees tab against a scripted server: flags read by their rule,
// search by name, login and mobile, the update's fields in order, a refusal
// in a 200 answer, unsaved changes of other cards kept over a save's quiet
// reload, and the failures with their texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "scripted_server.h"
#include "settings/employee_access_screen.h"
#include "settings/settings_request.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/write_check.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::EmployeeAccessEntry;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

const QString kList = app::settings_api::kEmployeeAccessList.path;
const QString kUpdate = app::settings_api::kEmployeeAccessUpdate.path;

const QByteArray kTwo = R"({"status":"success","employees":[
  {"user_id":"1002","user_name":"Ravi Kumar","user_loginNm":"staff","user_mbNo1":"9800000002","user_email":"",
   "user_status":"Active","user_photo":"NO_IMAGE.PNG","can_manage_clients":1,"can_billing":"1","can_search":1.0,
   "can_payments":"true","can_reports":2},
  {"user_id":"1003","user_name":"","user_loginNm":"","user_mbNo1":"9123","user_status":"inactive",
   "can_settings":"1"}]})";

QString kindText(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

struct Harness {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    QPointer<app::EmployeeAccessScreen> screen;

    explicit Harness(std::function<void(ScriptedServer&)> script) {
        testsupport::resetAppState();
        // Each harness's screens begin with no write in doubt, and a lost write is "not saved" once
        // the reads agree, without waiting out a slow server's time: these cases look at the outcomes.
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        app::WriteCheck::setSpacingForTesting(10ms);  // the reads of a check after a lost answer
        script(server);
        // A short limit only where an answer never comes: every other answer comes from this
        // server on the test's own thread, which a loaded machine can keep from turning for long.
        app::EmployeeAccessScreenState::setRequestLimitForTesting(server.scriptsSilence() ? testsupport::kSilenceLimit
                                                                                          : 20s);
        frame.resize(900, 1600);
        frame.show();
        EXPECT_TRUE(testsupport::showActive(&frame));
        screen = new app::EmployeeAccessScreen(QStringLiteral("1001"), QStringLiteral("BR01"));
        frame.navigator()->push(screen);
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.count(kList) == 1 && !screen->state()->loading(); }, 3s));
    }
    ~Harness() {
        app::EmployeeAccessScreenState::setRequestLimitForTesting(20s);
        app::WriteCheck::setSpacingForTesting(2500ms);
    }

    QStringList notices() {
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << kindText(n.kind, n.message);
        return out;
    }
    template <typename W>
    W* in(const QString& userId, const QString& name) {
        QWidget* c = screen->card(userId);
        return c ? c->findChild<W*>(name) : nullptr;
    }
    void expand(const QString& userId) { testsupport::mouseClick(in<QToolButton>(userId, "Expand"), Qt::LeftButton); }
};

}  // namespace

TEST(EmployeeAccess, FlagsAreReadByTheirRule) {
    struct Case {
        const char* json;
        int flag;
    } const cases[] = {{"1", 1},   {"\"1\"", 1}, {"1.0", 1},     {"\"1.0\"", 1}, {"\" 1 \"", 1}, {"true", 0},
                       {"\"true\"", 0}, {"2", 0}, {"0", 0},     {"null", 0},    {"\"\"", 0},    {"\"yes\"", 0}};
    for (const Case& c : cases) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray("{\"v\":") + c.json + "}").object();
        EXPECT_EQ(EmployeeAccessEntry::readFlag(o.value("v")), c.flag) << c.json;
    }
    EXPECT_EQ(EmployeeAccessEntry::readFlag(QJsonObject().value("v")), 0);

    Harness h([](ScriptedServer& s) { s.on(kList, Answer::json(kTwo)); });
    EXPECT_EQ(h.server.requestsTo(kList).last().body, QByteArray("owner_user_id=1001&branch_code=BR01"));
    const auto& e = h.screen->state()->entries();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].flags, (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(e[1].flags, (std::array<int, 6>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(e[0].photoAddress(), QString());  // "no_image.png" in any case is no photo
    EXPECT_EQ(e[1].title() + e[1].initial(), QStringLiteral("EmployeeE"));
    EXPECT_EQ(h.in<QLabel>("1003", "StatusChip")->text(), QStringLiteral("Deactive"));
    EXPECT_EQ(h.in<QLabel>("1002", "StatusChip")->text(), QStringLiteral("Active"));

    struct Photo {
        const char *value, *address;
    } const photos[] = {{"me.png", "/applications/user_photos/me.png"}, {"/x/y.png", "/x/y.png"},
                        {"https://cdn.example/a.png", "https://cdn.example/a.png"}, {" ", ""}, {"../a.png", ""}};
    for (const Photo& p : photos) {
        const QString got = EmployeeAccessEntry::fromRecord({{"user_photo", p.value}}).photoAddress();
        const QString want = QString::fromUtf8(p.address);
        EXPECT_EQ(got, want.startsWith('/') ? h.server.baseUrl() + want : want) << p.value;
    }
}

TEST(EmployeeAccess, SearchCountsAndPanels) {
    Harness h([](ScriptedServer& s) { s.on(kList, Answer::json(kTwo)); });
    struct Case {
        const char* search;
        QStringList shown;
        const char* panel;
    } const cases[] = {
        {"", {"1002", "1003"}, nullptr}, {"   ", {"1002", "1003"}, nullptr}, {"RAVI", {"1002"}, nullptr},
        {"TAF", {"1002"}, nullptr},      {"912", {"1003"}, nullptr},          {"zzz", {}, "No matching employee found"},
    };
    for (const Case& c : cases) {
        testsupport::inLoop([&] {
            h.screen->searchField()->setFocus();
            h.screen->searchField()->selectAll();
            QTest::keyClick(h.screen->searchField(), Qt::Key_Backspace);
            QTest::keyClicks(h.screen->searchField(), QString::fromUtf8(c.search));
        });
        QStringList shown;
        for (int i : h.screen->state()->filtered()) shown << h.screen->state()->entries()[i].userId();
        EXPECT_EQ(shown, c.shown) << c.search;
        EXPECT_EQ(h.screen->countLabel()->text(), QStringLiteral("Showing: %1/2").arg(c.shown.size())) << c.search;
        auto* title = h.screen->findChild<QLabel*>("EmptyTitle");
        EXPECT_EQ(title->isVisible() ? title->text() : QString(), QString::fromUtf8(c.panel ? c.panel : "")) << c.search;
    }
}

TEST(EmployeeAccess, SaveSendsTheFlagsInOrderAndKeepsOtherCardsChanges) {
    Harness h([](ScriptedServer& s) {
        s.on(kList, Answer::json(kTwo));
        s.on(kUpdate, Answer::json(R"({"status":"success","message":"Access updated."})"));
    });
    h.expand("1002");
    h.expand("1003");
    // Another card's change waits for its own save.
    testsupport::mouseClick(h.in<QPushButton>("1003", "EnableAll"), Qt::LeftButton);
    QCheckBox* payments = h.in<QCheckBox>("1002", "can_payments");
    ASSERT_TRUE(payments && payments->isVisible());
    // A click on the switch's box itself.
    const auto toggle = [](QCheckBox* box) { testsupport::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
    toggle(payments);
    toggle(h.in<QCheckBox>("1002", "can_billing"));
    EXPECT_FALSE(h.in<QCheckBox>("1002", "can_billing")->isChecked());
    EXPECT_EQ(h.server.count(kUpdate), 0);  // switches send nothing

    testsupport::mouseClick(h.in<QPushButton>("1002", "SaveChanges"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 2 && !h.screen->state()->entries()[0].saving; }));
    EXPECT_EQ(QString::fromUtf8(h.server.requestsTo(kUpdate).last().body),
              QStringLiteral("owner_user_id=1001&branch_code=BR01&employee_user_id=1002&user_status=&can_manage_clients=1&"
                         "can_billing=0&can_search=1&can_payments=1&can_reports=0&can_settings=0"));
    EXPECT_EQ(h.notices(), QStringList({kindText(NoticeKind::success, "Access updated.")}));
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList({"quenbys_dhwani/Zovo done.wav"}));
    // The quiet reload replaced the saved card with the server's flags, kept 1003's change.
    EXPECT_EQ(h.screen->state()->entries()[0].flags, (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(h.screen->state()->entries()[1].flags, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(h.in<QCheckBox>("1003", "can_reports")->isChecked());
}

TEST(EmployeeAccess, FailuresKeepTheCardsChanges) {
    // A lost or unreadable answer: the list, read again three times, still gives the employee the old flags.
    const QStringList notSaved{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                               kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText)};
    struct Case {
        Answer answer;
        QStringList notices;
        int lists = 1;
    } const cases[] = {
        {Answer::json(R"({"status":"Success","message":"Nope"})"), {kindText(NoticeKind::failure, "Nope")}},
        {Answer::json(R"({"status":"Success"})"), {kindText(NoticeKind::failure, "Update failed")}},
        {Answer::json(R"({"status":"success"})", 500), {kindText(NoticeKind::failure, "Update failed")}},
        {Answer::json(""), notSaved, 4},
        {Answer::json("<html>", 404), {kindText(NoticeKind::failure, "Server error. Please try again later.")}},
        // A gateway's page says nothing of the server's work: checked like a lost answer.
        {Answer::json("<html>", 502), notSaved, 4},
        {Answer::silent(), notSaved, 4},
        {Answer::closed(), notSaved, 4},
    };
    for (const Case& c : cases) {
        Harness h([&](ScriptedServer& s) {
            s.on(kList, Answer::json(kTwo));
            s.on(kUpdate, c.answer);
        });
        h.expand("1002");
        testsupport::mouseClick(h.in<QPushButton>("1002", "DisableAll"), Qt::LeftButton);
        testsupport::mouseClick(h.in<QPushButton>("1002", "SaveChanges"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !h.screen->state()->entries()[0].saving; }, 3s));
        EXPECT_EQ(h.notices(), c.notices);
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
        EXPECT_EQ(h.server.count(kList), c.lists);
        EXPECT_EQ(h.screen->state()->entries()[0].flags, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
    }

    // A list that fails keeps what is listed; offline shows its panel and warns once.
    Harness h([](ScriptedServer& s) {
        s.queue(kList, Answer::json(kTwo));
        s.on(kList, Answer::offline());
    });
    // Each failed read is two requests: it is sent once more when its connection closed.
    testsupport::keyClick(h.screen, Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 3 && !h.screen->state()->loading(); }));
    testsupport::mouseClick(h.screen->findChild<QPushButton*>("Retry"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 5 && !h.screen->state()->loading(); }));
    EXPECT_EQ(h.notices(), QStringList({kindText(NoticeKind::warning,
                                                 "No internet connection. Please check your network and try again.")}));
    EXPECT_TRUE(h.screen->state()->isOffline());
    EXPECT_EQ(h.screen->state()->entries().size(), 2);
}

}  // namespace TEST_FILE_SCOPE
