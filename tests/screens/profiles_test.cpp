// The business profile and password tabs against a scripted server: the
// request fields in order, the state and city lists (a stored city the list
// lacks survives, an unreadable list still loads the profile), the title-case
// rewrite with its caret, every failure with its text, a password refusal in
// a 200 answer, and the keyboard road.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "shell/write_check.h"
#include "fake_plugins.h"
#include "scripted_server.h"
#include "settings/business_profile_screen.h"
#include "settings/password_screen.h"
#include "settings/personal_profile_screen.h"
#include "settings/profile_kit.h"
#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/offline_banner.h"
#include "ui/searchable_list_dialog.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

const QString kFetch = app::settings_api::kFetchBusinessProfile.path;
const QString kUpdate = app::settings_api::kUpdateBusinessProfile.path;
const QString kReset = app::settings_api::kResetPassword.path;
const QString kNetwork = QStringLiteral("No internet connection. Please check your network and try again.");
const QString kFallback = QStringLiteral("Unable to complete the request. Please try again.");

const QByteArray kProfile = R"({"status":"success","shop_details":{"user_shopNm":"quenby's laundry",
  "user_mbno2":9800000011,"user_mbno3":null,"user_area_code":"020","user_lanline_no":"2541",
  "user_state":"Maharashtra","user_city":"Pune","user_shpNo":"12","user_aptNam":"","user_buildNo":"B2",
  "user_nearby":"","user_stretNam":"Lake Road","user_landmrk":"","user_area":"Kothrud","user_pin_code":"411038",
  "user_shop_logo_url":""}})";

app::StateCities lists() {
    app::StateCities s;
    s.states = {QStringLiteral("Goa"), QStringLiteral("Maharashtra")};
    s.cities.insert(QStringLiteral("Goa"), {QStringLiteral("Margao"), QStringLiteral("Panaji")});
    s.cities.insert(QStringLiteral("Maharashtra"), {QStringLiteral("Mumbai"), QStringLiteral("Pune")});
    return s;
}

QString kindText(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

// The frame, a scripted server and one tab on it.
struct Harness {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    QPointer<QWidget> screen;

    explicit Harness(std::function<void(ScriptedServer&)> script = {}) {
        testsupport::resetAppState();
        // Each harness's screens begin with no write in doubt, and a lost write is "not saved" once
        // the reads agree, without waiting out a slow server's time: these cases look at the outcomes.
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::PasswordScreen::setVisibleDelayForTesting(0);
        app::WriteCheck::setSpacingForTesting(10ms);
        app::BusinessProfileScreen::setStateCitiesSourceForTesting([] { return std::optional(lists()); });
        if (script) script(server);
        // A short limit only where an answer never comes: every other answer comes from this
        // server on the test's own thread, which a loaded machine can keep from turning for long.
        app::setSettingsRequestLimitForTesting(server.scriptsSilence() ? testsupport::kSilenceLimit : 25s);
        frame.resize(900, 1600);
        frame.show();
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    ~Harness() {
        app::setSettingsRequestLimitForTesting(25s);
        app::WriteCheck::setSpacingForTesting(2500ms);
        app::BusinessProfileScreen::setStateCitiesSourceForTesting({});
    }

    template <typename S>
    S* open(S* s) {
        screen = s;
        frame.navigator()->push(s);
        return s;
    }
    QStringList notices() {
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << kindText(n.kind, n.message);
        return out;
    }
    QStringList lastFields(const QString& path) const {
        QStringList out;
        for (const auto& [k, v] : ScriptedServer::formFields(server.requestsTo(path).last().body)) out << k + "=" + v;
        return out;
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

app::BusinessProfileScreen* openProfile(Harness& h) {
    auto* s = h.open(new app::BusinessProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"),
                                                    QStringLiteral("Premium")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !s->loading() && s->saveButton()->isVisible(); }));
    return s;
}

// Chooses `name` in the open choice dialog by typing it and pressing Enter.
void choose(QWidget* screen, const QString& name) {
    app::SearchableListDialog* d = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (d = screen->findChild<app::SearchableListDialog*>()) && d->isVisible(); }));
    typeInto(d->searchField(), name);
    testsupport::keyClick(d->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->findChild<app::SearchableListDialog*>(); }));
}

}  // namespace

TEST(ProfileKit, TitleCaseAndSizeTexts) {
    struct Case {
        const char *typed, *titled;
    } const cases[] = {
        {"", ""},
        {"   ", ""},
        {"  aNNa   maria ", "Anna Maria "},
        {" john  o'brien", "John O'brien"},
        {"QUENBY'S\tdry   CLEAN", "Quenby's Dry Clean"},
        {"a", "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::toTitleCase(QString::fromUtf8(c.typed)), QString::fromUtf8(c.titled)) << c.typed;

    struct Size {
        qint64 bytes;
        const char* text;
    } const sizes[] = {{0, "0 B"},         {1023, "1023 B"},         {1024, "1 KB"},          {1535, "1 KB"},
                       {1536, "2 KB"},     {1048575, "1024 KB"},     {1048576, "1.00 MB"},    {2097152, "2.00 MB"},
                       {2097153, "2.00 MB"}, {3 * 1048576 / 2, "1.50 MB"}};
    for (const Size& s : sizes) EXPECT_EQ(app::formatBytes(s.bytes), QString::fromUtf8(s.text)) << s.bytes;
}

TEST(BusinessProfile, LoadsAfterTheListAndSendsTheFormInOrder) {
    Harness h([](ScriptedServer& s) {
        s.on(kFetch, Answer::json(kProfile));
        s.on(kUpdate, Answer::json(R"({"status":"success","message":"ok"})"));
    });
    auto* s = openProfile(h);
    EXPECT_EQ(h.lastFields(kFetch), QStringList({"userid=1001", "branch_code=BR01"}));
    // Values from the server are shown as they are, not rewritten.
    EXPECT_EQ(s->field("user_shopNm")->text(), QStringLiteral("quenby's laundry"));
    EXPECT_EQ(s->field("user_mbno2")->text(), QStringLiteral("9800000011"));
    EXPECT_EQ(s->field("user_mbno3")->text(), QString());
    EXPECT_EQ(s->stateButton()->text(), QStringLiteral("Maharashtra"));
    EXPECT_EQ(s->cityButton()->text(), QStringLiteral("Pune"));

    // Typing rewrites a title-case field with the caret at the end; other fields keep what is typed.
    typeInto(s->field("user_shopNm"), QStringLiteral("  quenby's   DRY clean "));
    EXPECT_EQ(s->field("user_shopNm")->text(), QStringLiteral("Quenby's Dry Clean "));
    EXPECT_EQ(s->field("user_shopNm")->cursorPosition(), s->field("user_shopNm")->text().size());
    typeInto(s->field("user_pin_code"), QStringLiteral("41 10x "));
    EXPECT_EQ(s->field("user_pin_code")->text(), QStringLiteral("41 10x "));
    // An edit inside the text keeps the caret where the user typed.
    QLineEdit* street = s->field("user_stretNam");
    testsupport::inLoop([street] {
        street->setFocus();
        street->setCursorPosition(4);  // "Lake| Road"
        QTest::keyClicks(street, QStringLiteral("  "));
    });
    EXPECT_EQ(street->text(), QStringLiteral("Lake Road"));
    EXPECT_EQ(street->cursorPosition(), 4);  // each space closed up again, caret moved back with it

    // A new state clears the city; the city list is that state's.
    testsupport::mouseClick(s->stateButton(), Qt::LeftButton);
    choose(s, QStringLiteral("goa"));
    EXPECT_EQ(s->stateButton()->text(), QStringLiteral("Goa"));
    EXPECT_EQ(s->cityButton()->text(), QStringLiteral("Select City"));
    testsupport::mouseClick(s->cityButton(), Qt::LeftButton);
    choose(s, QStringLiteral("PAN"));
    EXPECT_EQ(s->cityButton()->text(), QStringLiteral("Panaji"));

    testsupport::mouseClick(s->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !s->saving(); }));
    EXPECT_EQ(h.lastFields(kUpdate),
              QStringList({"userid=1001", "branch_code=BR01", "user_shopNm=Quenby's Dry Clean", "user_mbno2=9800000011",
                           "user_mbno3=", "user_area_code=020", "user_lanline_no=2541", "user_state=Goa",
                           "user_city=Panaji", "user_shpNo=12", "user_aptNam=", "user_buildNo=B2", "user_nearby=",
                           "user_stretNam=Lake Road", "user_landmrk=", "user_area=Kothrud", "user_pin_code=41 10x"}));
    EXPECT_EQ(h.notices(), QStringList({kindText(NoticeKind::success, "Business profile updated!")}));
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList({"quenbys_dhwani/Zovo done.wav"}));
    // The form keeps what was typed, the trailing space included; nothing is fetched again.
    EXPECT_EQ(s->field("user_shopNm")->text(), QStringLiteral("Quenby's Dry Clean "));
    EXPECT_EQ(h.server.count(kFetch), 1);

    // A blank shop name keeps the button grey.
    typeInto(s->field("user_shopNm"), QStringLiteral("   "));
    EXPECT_FALSE(s->saveButton()->isEnabled());
    typeInto(s->field("user_shopNm"), QStringLiteral("x"));
    EXPECT_TRUE(s->saveButton()->isEnabled());
}

TEST(BusinessProfile, StoredPlacesTheListLacksSurviveAndAnUnreadableListStillLoads) {
    struct Case {
        const char *state, *city;
        bool readableList;
        const char *stateText, *cityText;
        bool stateActive, cityActive;
        const char *sentState, *sentCity;
    } const cases[] = {
        // A city the list lacks stays shown and is sent back.
        {"Maharashtra", "Lonavala", true, "Maharashtra", "Lonavala", true, true, "Maharashtra", "Lonavala"},
        // A state the list lacks: shown; the city button stays grey.
        {"Atlantis", "Poseidonia", true, "Atlantis", "Poseidonia", true, false, "Atlantis", "Poseidonia"},
        {"", "", true, "Select State", "Select City", true, false, "", ""},
        // No list: both buttons grey, the profile loads all the same.
        {"Goa", "Panaji", false, "Goa", "Panaji", false, false, "Goa", "Panaji"},
    };
    for (const Case& c : cases) {
        const QByteArray body = QStringLiteral(R"({"status":"success","shop_details":{"user_shopNm":"S","user_state":"%1","user_city":"%2"}})")
                                    .arg(QString::fromUtf8(c.state), QString::fromUtf8(c.city))
                                    .toUtf8();
        Harness h([&](ScriptedServer& s) {
            s.on(kFetch, Answer::json(body));
            s.on(kUpdate, Answer::json(R"({"status":"success"})"));
        });
        if (!c.readableList) app::BusinessProfileScreen::setStateCitiesSourceForTesting([] { return std::nullopt; });
        auto* s = openProfile(h);
        EXPECT_EQ(s->stateButton()->text(), QString::fromUtf8(c.stateText)) << c.state;
        EXPECT_EQ(s->cityButton()->text(), QString::fromUtf8(c.cityText)) << c.state;
        EXPECT_EQ(s->stateButton()->isEnabled(), c.stateActive) << c.state;
        EXPECT_EQ(s->cityButton()->isEnabled(), c.cityActive) << c.state;
        testsupport::mouseClick(s->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !s->saving(); }));
        const QStringList sent = h.lastFields(kUpdate);
        EXPECT_EQ(sent.value(7), QStringLiteral("user_state=") + c.sentState);
        EXPECT_EQ(sent.value(8), QStringLiteral("user_city=") + c.sentCity);
    }
}

TEST(BusinessProfile, FailuresOfFetchAndUpdate) {
    struct Fetch {
        Answer answer;
        const char* error;
        QStringList notices;
    } const fetches[] = {
        {Answer::json("{}", 500), "Server is not responding right now. Please try again later.", {}},
        {Answer::json("<html>"), "Invalid server response. Please try again later.", {}},
        {Answer::json("[1]"), "Invalid server response. Please try again later.", {}},
        {Answer::json(R"({"status":"Success","message":"Shop closed"})"), "Shop closed", {}},
        {Answer::json(R"({"status":"error"})"), "Unable to fetch profile", {}},
        {Answer::json(R"({"status":"error","message":"see /var/www/x.php"})"), "Unable to complete the request. Please try again.", {}},
        {Answer::silent(), "Request timed out. Please try again.",
         {kindText(NoticeKind::failure, "Request timed out. Please try again.")}},
        {Answer::offline(), "No internet connection. Please check your network and try again.", {kindText(NoticeKind::warning, kNetwork)}},
    };
    for (const Fetch& f : fetches) {
        Harness h([&](ScriptedServer& s) { s.on(kFetch, f.answer); });
        auto* s = h.open(new app::BusinessProfileScreen("1001", "BR01", "Premium"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->loading(); }, 3s));
        EXPECT_EQ(s->errorText(), QString::fromUtf8(f.error));
        EXPECT_EQ(h.notices(), f.notices) << f.error;
        EXPECT_FALSE(s->saveButton()->isEnabled());
    }

    // An answer that cannot be read, or none at all, leaves the outcome
    // unknown: the screen says so instead of calling it a failure, and the
    // profile fetched again (without the landmark typed) says it was not saved.
    const QStringList notSaved{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                               kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText)};
    struct Update {
        Answer answer;
        QStringList notices;
    } const updates[] = {
        {Answer::json(R"({"status":"success"})", 500), {kindText(NoticeKind::failure, "Server is not responding. Try again.")}},
        {Answer::json("oops"), notSaved},
        {Answer::json("[]"), notSaved},
        {Answer::json(R"({"status":"error","message":"Only the shop owner can change this."})"),
         {kindText(NoticeKind::failure, "Only the shop owner can change this.")}},
        {Answer::closed(), notSaved},
    };
    for (const Update& u : updates) {
        Harness h([&](ScriptedServer& s) {
            s.on(kFetch, Answer::json(kProfile));
            s.on(kUpdate, u.answer);
        });
        auto* s = openProfile(h);
        typeInto(s->field("user_landmrk"), QStringLiteral("Gate"));
        testsupport::keyClick(s->saveButton(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !s->saving(); }));
        EXPECT_EQ(h.notices(), u.notices);
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
        EXPECT_EQ(s->field("user_landmrk")->text(), QStringLiteral("Gate"));  // the form keeps what was typed
    }
}

// A save whose answer is lost is looked for in the profile fetched again, which holds the record in
// objects of its own (`shop_details`; `user_details` and `personal_profile`): found there, it is saved.
TEST(Profiles, ALostSaveIsFoundInTheProfileFetchedAgain) {
    const QByteArray personal = R"({"status":"success","user_details":{"user_id":"1001","user_name":"Asha Quenby",
      "user_loginNm":"asha","user_mbno1":"9800000001","user_email":"a@q.in","user_gender":"Female","user_photo_url":""},
      "personal_profile":{"user_zav_link":"https://zav.example/asha","user_country_code":"+91"}})";
    QByteArray savedBusiness = kProfile;
    savedBusiness.replace(R"("user_landmrk":"")", R"("user_landmrk":"Gate")");
    QByteArray savedPersonal = personal;
    savedPersonal.replace("https://zav.example/asha", "https://zav.example/asha-q");
    struct Case {
        const char* name;
        QString fetch, update;
        QByteArray before, after;
        std::function<QWidget*(Harness&)> open;
        std::function<void(QWidget*)> edit;
        QString done;
    } const cases[] = {
        {"business", kFetch, kUpdate, kProfile, savedBusiness,
         [](Harness& h) -> QWidget* { return openProfile(h); },
         [](QWidget* s) { typeInto(static_cast<app::BusinessProfileScreen*>(s)->field("user_landmrk"), QStringLiteral("Gate")); },
         QStringLiteral("Business profile updated!")},
        {"personal", app::settings_api::kFetchPersonalProfile.path, app::settings_api::kUpdatePersonalProfile.path, personal,
         savedPersonal,
         [](Harness& h) -> QWidget* {
             auto* s = h.open(new app::PersonalProfileScreen("1001", "BR01", "Premium"));
             EXPECT_TRUE(testsupport::waitUntil([&] { return !s->loading() && s->saveButton()->isVisible(); }));
             return s;
         },
         [](QWidget* s) { typeInto(s->findChild<QLineEdit*>(QStringLiteral("ZavLink")), QStringLiteral("https://zav.example/asha-q")); },
         QStringLiteral("Personal profile updated!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h([&](ScriptedServer& s) {
            s.queue(c.fetch, Answer::json(c.before));  // the tab's own load
            s.on(c.fetch, Answer::json(c.after));      // the check's: the change is there
            s.on(c.update, Answer::closed());
        });
        QWidget* screen = c.open(h);
        auto* frame = static_cast<app::SettingsFormFrame*>(screen);
        c.edit(screen);
        testsupport::keyClick(frame->saveButton(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(c.update) == 1 && !frame->saving(); }));
        EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                                            kindText(NoticeKind::success, c.done)}));
        EXPECT_EQ(h.server.count(c.fetch), 2);  // found at the first read
    }
}

TEST(Password, OnlyASuccessAnswerChangesThePassword) {
    struct Case {
        Answer answer;
        QString notice;
        bool done;
    } const cases[] = {
        {Answer::json(R"({"status":"success","message":"Password updated."})"),
         kindText(NoticeKind::success, "Password updated."), true},
        {Answer::json(R"({"status":"success"})"), kindText(NoticeKind::success, "Password changed successfully."), true},
        {Answer::json(R"({"status":"success","message":"see https://x/reset_password.php"})"),
         kindText(NoticeKind::success, "Password changed successfully."), true},
        // A refusal in a 200 answer is a failure: fields kept, no sound.
        {Answer::json(R"({"status":"error","message":"User not found or inactive."})"),
         kindText(NoticeKind::failure, "User not found or inactive."), false},
        {Answer::json(R"({"message":"no status"})"), kindText(NoticeKind::failure, "no status"), false},
        {Answer::json(R"({"status":"success"})", 500),
         kindText(NoticeKind::failure, "Error updating password. Please try again."), false},
        // A lost or unreadable answer (an array is no answer of a write): no read shows a password, so it cannot tell.
        {Answer::json("[]"), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
        {Answer::json("<html>"), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
        {Answer::silent(), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
        {Answer::closed(), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
    };
    for (const Case& c : cases) {
        Harness h([&](ScriptedServer& s) { s.on(kReset, c.answer); });
        auto* s = h.open(new app::PasswordScreen(QStringLiteral("1002"), QStringLiteral("Premium")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->changeButton()->isVisible(); }));
        EXPECT_FALSE(s->changeButton()->isEnabled());
        typeInto(s->passwordField(), QStringLiteral("p+w &x "));
        typeInto(s->repeatField(), QStringLiteral("p+w &x "));
        testsupport::mouseClick(s->changeButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kReset) == 1 && !s->state()->busy(); }, 3s));
        // Sent as typed, the space at its end included.
        EXPECT_EQ(h.server.requestsTo(kReset).last().body, QByteArray("userId=1002&newPass=p%2Bw%20%26x%20"));
        EXPECT_EQ(h.notices(), QStringList({c.notice})) << c.notice.toStdString();
        EXPECT_EQ(FakePlugins::instance().sounds,
                  c.done ? QStringList({"quenbys_dhwani/pass changed.wav"}) : QStringList()) << c.notice.toStdString();
        EXPECT_EQ(s->passwordField()->text().isEmpty(), c.done) << c.notice.toStdString();
        EXPECT_EQ(s->repeatField()->text().isEmpty(), c.done) << c.notice.toStdString();
        EXPECT_FALSE(s->findChild<app::OfflineBanner*>()->isOffline()) << c.notice.toStdString();
    }
}

TEST(Password, KeyboardRoadChecksAndEyes) {
    Harness h([](ScriptedServer& s) {
        Answer slow = Answer::json(R"({"status":"success"})");
        slow.delayMs = 150;
        s.on(kReset, slow);
    });
    auto* s = h.open(new app::PasswordScreen(QStringLiteral("1002"), QStringLiteral("Premium")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->changeButton()->isVisible(); }));
    QLineEdit* first = s->passwordField();
    QLineEdit* second = s->repeatField();
    EXPECT_EQ(first->echoMode(), QLineEdit::Password);

    // Both filled but different: a failure, nothing sent, fields kept.
    typeInto(first, QStringLiteral("secret1"));
    testsupport::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(testsupport::focusedIn(second));
    QTest::keyClicks(second, QStringLiteral("secret2"));
    testsupport::keyClick(second, Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(s->changeButton()));
    testsupport::keyClick(s->changeButton(), Qt::Key_Return);
    EXPECT_EQ(h.notices(), QStringList({kindText(NoticeKind::failure, "Passwords do not match.")}));
    // A repeat that differs only by a space at its end is another password.
    typeInto(second, QStringLiteral("secret1 "));
    testsupport::keyClick(second, Qt::Key_Return);
    testsupport::keyClick(s->changeButton(), Qt::Key_Return);
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::failure, "Passwords do not match."));
    EXPECT_EQ(h.server.count(kReset), 0);

    // The eye shows both fields at once.
    QAction* eye = first->findChild<QAction*>(QStringLiteral("Eye"));
    ASSERT_TRUE(eye);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show password"));
    testsupport::inLoop([eye] { eye->trigger(); });
    EXPECT_EQ(first->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(second->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(second->findChild<QAction*>(QStringLiteral("Eye"))->toolTip(), QStringLiteral("Hide password"));

    // Tab and Enter only: one request however often Enter is pressed while it runs.
    typeInto(second, QStringLiteral("secret1"));
    testsupport::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(s->changeButton()));
    testsupport::keyClick(s->changeButton(), Qt::Key_Return);
    testsupport::keyClick(s->changeButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->text().isEmpty(); }));
    EXPECT_EQ(h.server.count(kReset), 1);
    EXPECT_FALSE(s->changeButton()->isEnabled());
}

}  // namespace TEST_FILE_SCOPE
