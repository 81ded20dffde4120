// Closing the program while changes are under way: the question, "Wait" (the
// default) until every write has settled and then quitting by itself, and
// "Quit anyway" saying which changes were not sent.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "scripted_server.h"
#include "settings/business_profile_screen.h"
#include "settings/password_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_request.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "shell/write_check.h"
#include "test_env.h"
#include "ui/message_dialog.h"
#include "ui/quit_guard.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::ScriptedServer;

namespace {

const QString kFetch = app::settings_api::kFetchBusinessProfile.path;
const QString kUpdate = app::settings_api::kUpdateBusinessProfile.path;
const QString kReset = app::settings_api::kResetPassword.path;

const QByteArray kProfile = R"({"status":"success","shop_details":{"user_shopNm":"quenby's laundry",
  "user_mbno2":9800000011,"user_mbno3":null,"user_area_code":"020","user_lanline_no":"2541",
  "user_state":"Maharashtra","user_city":"Pune","user_shpNo":"12","user_aptNam":"","user_buildNo":"B2",
  "user_nearby":"","user_stretNam":"Lake Road","user_landmrk":"","user_area":"Kothrud","user_pin_code":"411038",
  "user_shop_logo_url":""}})";

// The program's main window (the frame), watched as the program watches it, on a scripted server.
struct Program {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};

    explicit Program(const std::function<void(ScriptedServer&)>& script) {
        testsupport::resetAppState();
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(60s);
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::PasswordScreen::setVisibleDelayForTesting(0);
        app::BusinessProfileScreen::setStateCitiesSourceForTesting([] {
            app::StateCities s;
            s.states = {QStringLiteral("Maharashtra")};
            s.cities.insert(QStringLiteral("Maharashtra"), {QStringLiteral("Pune")});
            return std::optional(s);
        });
        script(server);
        app::setSettingsRequestLimitForTesting(25s);
        frame.resize(900, 1600);
        frame.show();
        EXPECT_TRUE(testsupport::showActive(&frame));
        app::QuitGuard::watch(&frame);
    }
    ~Program() { app::BusinessProfileScreen::setStateCitiesSourceForTesting({}); }

    // The user closes the window; the question it asks, if any.
    app::QuitQuestion* close() {
        testsupport::inLoop([this] { frame.close(); });
        if (!frame.isVisible()) return nullptr;  // closed without asking
        app::QuitQuestion* q = nullptr;
        testsupport::waitUntil([&] { return (q = frame.findChild<app::QuitQuestion*>()) && q->isVisible(); }, 2s);
        return q;
    }
};

void typeInto(QLineEdit* field, const QString& text) {
    testsupport::inLoop([field, text] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    });
}

void changePassword(app::PasswordScreen* s, const QString& to) {
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->busy(); }));
    typeInto(s->passwordField(), to);
    typeInto(s->repeatField(), to);
    testsupport::mouseClick(s->changeButton(), Qt::LeftButton);
}

}  // namespace

// Nothing under way: the window closes at once, nothing asked.
TEST(QuitGuard, NothingUnderWayClosesAtOnce) {
    Program p([](ScriptedServer&) {});
    EXPECT_EQ(p.close(), nullptr);
    EXPECT_FALSE(p.frame.isVisible());
}

// A newer password waits for an earlier one still on its way. Closing asks;
// Return is Wait: the program stays, shows what it waits for, sends the newer
// password once the earlier one is answered, and then quits by itself.
TEST(QuitGuard, WaitSendsTheWaitingChangeOnceAndQuitsByItself) {
    Program p([](ScriptedServer& s) {
        s.queue(kReset, Answer::json(R"({"status":"success"})").heldBack());
        s.on(kReset, Answer::json(R"({"status":"success"})"));
    });
    auto* screen = new app::PasswordScreen(QStringLiteral("1002"), QStringLiteral("Premium"));
    p.frame.navigator()->push(screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->changeButton()->isVisible(); }));
    typeInto(screen->passwordField(), QStringLiteral("first-Secret"));
    typeInto(screen->repeatField(), QStringLiteral("first-Secret"));
    testsupport::mouseClick(screen->changeButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.server.count(kReset) == 1; }));
    // The first is on its way: the user leaves and presses a newer password on a new tab.
    p.frame.navigator()->replace(screen = new app::PasswordScreen(QStringLiteral("1002"), QStringLiteral("Premium")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->changeButton()->isVisible(); }));
    changePassword(screen, QStringLiteral("newer-Secret"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app::WriteGate::underway().waiting.isEmpty(); }));

    app::QuitQuestion* q = p.close();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(p.frame.isVisible());
    EXPECT_EQ(q->findChild<QLabel*>(QStringLiteral("QuitQuestionText"))->text(), app::QuitQuestion::kText);
    EXPECT_EQ(q->listText(), QStringLiteral("Being sent: the new password.\nWaiting to be sent: the new password."));
    EXPECT_EQ(q->waitButton()->text(), QStringLiteral("Wait"));
    EXPECT_EQ(q->quitButton()->text(), QStringLiteral("Quit anyway"));
    EXPECT_TRUE(q->waitButton()->isDefault());
    testsupport::keyClick(q->focusWidget() ? q->focusWidget() : q, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return q->waiting(); }));
    EXPECT_TRUE(q->listText().endsWith(QStringLiteral("The program closes by itself once they are done.")));
    EXPECT_TRUE(p.frame.isVisible());
    // A second close while it waits asks nothing more.
    testsupport::inLoop([&] { p.frame.close(); });
    EXPECT_EQ(p.frame.findChildren<app::QuitQuestion*>().size(), 1);

    // The earlier password is answered: the newer one goes out once, and the program quits.
    EXPECT_EQ(p.server.release(kReset), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !p.frame.isVisible(); }, 10s));
    EXPECT_EQ(p.server.count(kReset), 2);
    EXPECT_TRUE(ScriptedServer::formFields(p.server.requestsTo(kReset).last().body)
                    .contains({QStringLiteral("newPass"), QStringLiteral("newer-Secret")}));
    EXPECT_TRUE(app::WriteGate::underway().isEmpty());
    EXPECT_FALSE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));
}

// A save whose answer was lost is being checked: "Quit anyway" says it may not
// have been saved, and the program quits; the next start does not say it again.
TEST(QuitGuard, QuitAnywaySaysWhatWasNotSent) {
    QByteArray saved = kProfile;
    saved.replace(R"("user_landmrk":"")", R"("user_landmrk":"Gate")");
    Program p([&](ScriptedServer& s) {
        s.queue(kFetch, Answer::json(kProfile));           // the tab's own load
        s.on(kFetch, Answer::json(saved).heldBack());      // the check's reads answer late
        s.on(kUpdate, Answer::closed());                   // the save's answer is lost
    });
    auto* screen = new app::BusinessProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"));
    p.frame.navigator()->push(screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading() && screen->saveButton()->isVisible(); }));
    typeInto(screen->field("user_landmrk"), QStringLiteral("Gate"));
    testsupport::keyClick(screen->saveButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.server.count(kFetch) == 2; }));
    EXPECT_EQ(app::WriteGate::underway().sending, QStringList{QStringLiteral("the business profile")});
    EXPECT_TRUE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));

    app::QuitQuestion* q = p.close();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->listText(), QStringLiteral("Being sent: the business profile."));
    testsupport::mouseClick(q->quitButton(), Qt::LeftButton);
    app::MessageDialog* told = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (told = p.frame.findChild<app::MessageDialog*>()) && told->isVisible(); }));
    EXPECT_EQ(told->windowTitle(), QStringLiteral("Changes not sent"));
    EXPECT_EQ(told->findChild<QLabel*>(QStringLiteral("DialogText"))->text(),
              QStringLiteral("Sent, but not known whether saved: the business profile.\nLook before sending them again."));
    EXPECT_TRUE(p.frame.isVisible());
    testsupport::mouseClick(told->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !p.frame.isVisible(); }));
    EXPECT_FALSE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));
    EXPECT_EQ(p.server.count(kUpdate), 1);
    p.server.release(kFetch);
}

// Escape keeps the program open, and a later close asks again.
TEST(QuitGuard, EscapeStays) {
    Program p([](ScriptedServer& s) { s.on(kReset, Answer::json(R"({"status":"success"})").heldBack()); });
    auto* screen = new app::PasswordScreen(QStringLiteral("1002"), QStringLiteral("Premium"));
    p.frame.navigator()->push(screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->changeButton()->isVisible(); }));
    changePassword(screen, QStringLiteral("first-Secret"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.server.count(kReset) == 1; }));
    app::QuitQuestion* q = p.close();
    ASSERT_NE(q, nullptr);
    testsupport::keyClick(q, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !p.frame.findChild<app::QuitQuestion*>(); }));
    EXPECT_TRUE(p.frame.isVisible());
    EXPECT_NE(p.close(), nullptr);
    p.server.release(kReset);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::WriteGate::underway().isEmpty(); }));
}

}  // namespace TEST_FILE_SCOPE
