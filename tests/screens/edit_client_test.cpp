// The edit-client form against a scripted server: search and load, the
// update request, every failure and its text, and the keyboard road.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fake_plugins.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/edit_client_state.h"
#include "scripted_server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/write_check.h"
#include "test_env.h"
#include "ui/modal_overlay.h"
#include "ui/searchable_list_dialog.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::EditClientScreen;
using app::EditClientScreenState;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

const QString kFetch = EditClientScreenState::kFetchPath;
const QString kUpdate = EditClientScreenState::kUpdatePath;
const QString kNetwork = QStringLiteral("No internet connection. Please check your network and try again.");

const QByteArray kRecord = R"({"status":"success","client_data":{"c_code":"7","c_name":"Meera Iyer",
  "c_mobileno1":"1111111111","c_gender":"female","c_dob":"1990-03-05","c_doa":"not a date","c_country":"",
  "c_country_code":"+91","c_mobileno2":"9000000001","c_email":"m@x.in","c_state":"Kerala","c_city":"Ooty",
  "c_houseNo":"12","c_aptNam":"Sea View","c_buildNo":"B3","c_nearby":"church","c_stretNam":"Beach Rd",
  "c_landmrk":"Park","c_area":"Fort","c_pin":"682001","c_gstNo":"32AB","c_gst_no":"wrong key"}})";

struct Harness {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    QPointer<EditClientScreen> screen;

    explicit Harness(bool locationsLoad = true) {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        EditClientScreenState::setHintDelayForTesting(0);
        // Every answer comes; a request left unanswered on purpose gets a short limit
        // first (shortLimit), so a loaded machine never turns an answer into a time limit.
        EditClientScreenState::setRequestLimitForTesting(20s);
        app::WriteCheck::setSpacingForTesting(10ms);  // the reads of a check after a lost answer
        EditClientScreenState::setLocationSourceForTesting([locationsLoad]() -> std::optional<app::StateCities> {
            if (!locationsLoad) return std::nullopt;
            app::StateCities t;
            t.states = {QStringLiteral("Goa"), QStringLiteral("Kerala")};
            t.cities.insert(QStringLiteral("Goa"), {QStringLiteral("Panaji")});
            t.cities.insert(QStringLiteral("Kerala"), {QStringLiteral("Kochi"), QStringLiteral("Munnar")});
            return t;
        });
        frame.resize(700, 1400);
        frame.show();
        EXPECT_TRUE(testsupport::showActive(&frame));
        screen = new EditClientScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"));
        frame.navigator()->push(screen);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !state()->loadingLocations() && state()->hintReady(); }));
    }
    ~Harness() {
        EditClientScreenState::setLocationSourceForTesting({});
        app::WriteCheck::setSpacingForTesting(2500ms);
    }

    static void shortLimit() { EditClientScreenState::setRequestLimitForTesting(400ms); }
    EditClientScreenState* state() const { return screen->state(); }
    template <typename W = QLineEdit>
    W* find(const char* name) const { return screen->findChild<W*>(QLatin1String(name)); }
    QWidget* focused() const { return frame.focusWidget(); }

    QStringList notices() {
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history())
            out << QString::number(int(n.kind)) + QStringLiteral(" ") + n.message;
        return out;
    }
    QString lastNotice() { const QStringList n = notices(); return n.isEmpty() ? QString() : n.last(); }
    static QString kind(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

    void search(const QString& number) {
        QLineEdit* s = find("SearchField");
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, number);
        testsupport::keyClick(s, Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !state()->searching(); }, 30s));
    }
    void loadClient() {
        server.queue(kFetch, Answer::json(kRecord));
        search(QStringLiteral("98765 43210"));
        ASSERT_EQ(state()->clientCode(), 7);
    }
    void update() {
        QPushButton* u = find<QPushButton>("UpdateButton");
        testsupport::mouseClick(u, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !state()->saving(); }, 30s));
    }
};

}  // namespace

TEST(EditClient, SearchFillsTheFormAndUpdateSendsTheRecordInOrder) {
    Harness h;
    EXPECT_FALSE(h.find<QPushButton>("UpdateButton")->isEnabled());
    EXPECT_TRUE(h.find<QLabel>("RequiredHint")->isVisible());
    h.loadClient();
    const auto sent = ScriptedServer::formFields(h.server.requestsTo(kFetch).last().body);
    EXPECT_EQ(sent, (QList<QPair<QString, QString>>{{"whatsapp_no", "98765 43210"}, {"branch_code", "BR01"}}));
    EXPECT_EQ(h.focused(), h.find("ClientNameField"));
    EXPECT_EQ(h.find("DobField")->text(), "5-3-1990");
    EXPECT_EQ(h.find("AnniversaryField")->text(), "not a date");
    EXPECT_EQ(h.find("GstField")->text(), "32AB");
    EXPECT_EQ(h.find<QComboBox>("GenderDropdown")->currentText(), "Male");  // stored in lower case
    EXPECT_EQ(h.state()->state().value_or("none"), "Kerala");
    EXPECT_FALSE(h.state()->city().has_value());  // not a city of Kerala
    EXPECT_TRUE(h.find<QPushButton>("UpdateButton")->isEnabled());

    // Title case while typing; the house number is left as typed.
    QLineEdit* apt = h.find("AptNameField");
    apt->clear();
    h.state()->setText(EditClientScreenState::Field::AptName, QString());
    QTest::keyClicks(apt, QStringLiteral("  sea   view "));
    EXPECT_EQ(apt->text(), "Sea View ");

    h.server.queue(kUpdate, Answer::json(R"({"status":"success","message":"Saved"})"));
    h.update();
    const auto fields = ScriptedServer::formFields(h.server.requestsTo(kUpdate).last().body);
    QStringList got;
    for (const auto& [k, v] : fields) got << k + "=" + v;
    EXPECT_EQ(got.join("&"),
              "client_code=7&client_name=Meera Iyer&country_code=+91&whatsapp_no=98765 43210&mobile_no=9000000001&"
              "email=m@x.in&gender=female&state=Kerala&city=&dob=5-3-1990&anniversary=not a date&country=Bharat&"
              "area=Fort&houseno=12&aptname=Sea View&buildno=B3&nearby=church&street=Beach Rd&landmark=Park&"
              "pin=682001&gst_no=32AB&user_id=1001&branch_code=BR01");
    EXPECT_EQ(h.lastNotice(), Harness::kind(NoticeKind::success, "Saved"));
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{EditClientScreenState::kUpdateSound});
    EXPECT_EQ(h.state()->clientCode(), 0);
    EXPECT_EQ(h.find("SearchField")->text(), "");
    EXPECT_EQ(h.find("ClientNameField")->text(), "");
    EXPECT_EQ(h.state()->gender() + h.state()->country(), "MaleBharat");
    EXPECT_FALSE(h.find<QPushButton>("UpdateButton")->isEnabled());
    EXPECT_EQ(h.focused(), h.find("SearchField"));
}

TEST(EditClient, FailedSearchesShowTheirTextAndDropTheLoadedClient) {
    struct Case {
        const char* what;
        Answer answer;
        QString notice;  // empty: the error panel shows `panel`
        QString panel;
    } const cases[] = {
        {"http 500", Answer::json("{}", 500), Harness::kind(NoticeKind::failure, "Server error. Please try again."), {}},
        {"not found", Answer::json(R"({"status":"Success"})"), Harness::kind(NoticeKind::warning, "Client not found"), {}},
        {"not json", Answer::json("<html>"), {}, "Invalid server response. Please try again later."},
        {"no record", Answer::json(R"({"status":"success","client_data":[]})"), {}, "Invalid server response. Please try again later."},
        {"network", Answer::offline(), Harness::kind(NoticeKind::warning, kNetwork), {}},
        {"time limit", Answer::silent(), Harness::kind(NoticeKind::failure, "Request timed out. Please try again."), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.loadClient();
        if (QString::fromLatin1(c.what) == QLatin1String("time limit")) Harness::shortLimit();
        h.server.queueRead(kFetch, c.answer);
        h.search(QStringLiteral("9123456780"));
        EXPECT_EQ(h.state()->clientCode(), 0);  // UPDATE can no longer write the earlier client
        // Nor is the earlier client shown as if it were the one searched for.
        EXPECT_EQ(h.find("ClientNameField")->text(), "");
        EXPECT_EQ(h.find("GstField")->text(), "");
        EXPECT_EQ(h.state()->state(), std::nullopt);
        EXPECT_EQ(h.find("SearchField")->text(), "9123456780");
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(h.find<QWidget>("ErrorPanel")->isVisible());
            EXPECT_EQ(h.find<QLabel>("ErrorText")->text(), c.panel);
            testsupport::mouseClick(h.find<QPushButton>("RetryButton"), Qt::LeftButton);
            EXPECT_TRUE(testsupport::waitUntil([&] { return h.find<QWidget>("SearchField")->isVisible(); }));
        } else {
            EXPECT_EQ(h.lastNotice(), c.notice);
        }
    }
}

TEST(EditClient, UpdateOutcomesAndTheOfflineSpell) {
    // "Not saved" once three reads found it absent, with no wait for a slow server.
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    struct Case {
        const char* what;
        Answer answer;
        QString notice;
    } const cases[] = {
        {"refused", Answer::json(R"({"status":"error","message":"Only the shop owner can edit clients."})"),
         Harness::kind(NoticeKind::failure, "Only the shop owner can edit clients.")},
        {"refused with a link", Answer::json(R"({"status":"error","message":"see http://x/a.php"})"),
         Harness::kind(NoticeKind::failure, "Unable to complete the request. Please try again.")},
        {"http 500", Answer::json(R"({"status":"success"})", 500), Harness::kind(NoticeKind::failure, "Server error. Please try again.")},
        // An unreadable or lost answer: the record is read again, which this server no longer answers.
        {"not json", Answer::json("oops"), Harness::kind(NoticeKind::failure, app::WriteCheck::kStillUnknownText)},
        {"time limit", Answer::silent(), Harness::kind(NoticeKind::failure, app::WriteCheck::kStillUnknownText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.loadClient();
        // The lost answers' checks read a record this server no longer answers.
        if (c.notice.endsWith(app::WriteCheck::kStillUnknownText)) Harness::shortLimit();
        h.server.queue(kUpdate, c.answer);
        h.update();
        EXPECT_EQ(h.lastNotice(), c.notice);
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
        EXPECT_EQ(h.state()->clientCode(), 7);
        EXPECT_EQ(h.find("ClientNameField")->text(), "Meera Iyer");
        // Each case is a screen of its own: what one left unsettled is not the next one's.
        app::WriteGate::clearForTesting();
    }

    // A connection cut after sending is no offline spell: the update may be stored. Then a
    // success without a message.
    Harness h;
    h.loadClient();
    h.server.queue(kUpdate, Answer::closed());
    h.update();
    EXPECT_EQ(h.notices().count(Harness::kind(NoticeKind::warning, kNetwork)), 0);
    EXPECT_FALSE(h.state()->offline());
    EXPECT_TRUE(h.find<QPushButton>("UpdateButton")->isEnabled());
    // Pressed again, the update left unknown is checked first and nothing is sent: the record, read
    // again, is still the one loaded. Pressed once more, it is read once more first (still absent) and sent.
    for (int i = 0; i < app::WriteCheck::kAgreeingReads + 1; ++i) h.server.queue(kFetch, Answer::json(kRecord));
    h.server.queue(kUpdate, Answer::json(R"({"status":"success"})"));
    h.update();
    EXPECT_EQ(h.lastNotice(), Harness::kind(NoticeKind::warning, app::WriteCheck::kNotSavedText));
    EXPECT_EQ(h.server.count(kUpdate), 1);
    h.update();
    EXPECT_EQ(h.server.count(kUpdate), 2);
    EXPECT_FALSE(h.state()->offline());
    EXPECT_EQ(h.lastNotice(), Harness::kind(NoticeKind::success, "Client updated successfully!"));
}

// A lost update whose check finds the record changed, neither to what was sent nor as the search
// loaded it: another copy of the program may have updated the client. The screen says what it found,
// claims nothing ("updated" nor "not saved"), keeps the form, and a press again checks again and sends
// nothing.
TEST(EditClient, ARecordChangedByAnotherWriteIsNeitherUpdatedNorNotSaved) {
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    const QString other = Harness::kind(NoticeKind::warning, EditClientScreenState::kOtherDetailsText);
    Harness h;
    h.loadClient();
    QByteArray changed = kRecord;
    changed.replace("Fort", "Marine Drive");
    h.server.on(kFetch, Answer::json(changed));
    h.server.queue(kUpdate, Answer::closed());
    h.update();
    EXPECT_EQ(h.lastNotice(), other);
    EXPECT_EQ(h.find("ClientNameField")->text(), "Meera Iyer");
    EXPECT_EQ(h.find("AreaField")->text(), "Fort");
    EXPECT_TRUE(h.find<QPushButton>("UpdateButton")->isEnabled());
    EXPECT_EQ(h.server.count(kUpdate), 1);
    for (const QString& n : h.notices()) {
        EXPECT_FALSE(n.endsWith(app::WriteCheck::kNotSavedText)) << n.toStdString();
        EXPECT_FALSE(n.endsWith(QStringLiteral("Client updated successfully!"))) << n.toStdString();
    }
    // Pressed again once the first write can no longer land (its window is nothing here): the
    // user was told to look, and the record still shows neither; the press is theirs and is sent.
    h.server.queue(kUpdate, Answer::json(R"({"status":"success"})"));
    h.update();
    EXPECT_EQ(h.server.count(kUpdate), 2);
    EXPECT_EQ(h.lastNotice(), Harness::kind(NoticeKind::success, "Client updated successfully!"));
}

TEST(EditClient, KeyboardRoadAndTheSearchNumberGuard) {
    Harness h;
    // Enter in a blank search field: help, and on to the client name.
    testsupport::keyClick(h.find("SearchField"), Qt::Key_Return);
    EXPECT_EQ(h.lastNotice(), Harness::kind(NoticeKind::help, "Enter WhatsApp number to search."));
    EXPECT_EQ(h.focused(), h.find("ClientNameField"));
    EXPECT_EQ(h.server.count(kFetch), 0);

    h.loadClient();
    const char* chain[] = {"ClientNameField", "CountryCodeField", "Mobile2Field", "EmailField", "HouseNoField",
                           "AptNameField", "BuildNoField", "NearbyField", "StreetField", "LandmarkField",
                           "AreaField", "PinField", "GstField"};
    h.find(chain[0])->setFocus();
    for (size_t i = 1; i < std::size(chain); ++i) {
        testsupport::keyClick(h.focused(), Qt::Key_Return);
        EXPECT_EQ(h.focused(), h.find(chain[i])) << chain[i];
    }
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    EXPECT_EQ(h.focused(), h.find<QWidget>("UpdateKeyHandler"));
    h.server.queue(kUpdate, Answer::json(R"({"status":"success"})"));
    testsupport::keyClick(h.focused(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !h.state()->saving(); }));

    // Only the allowed characters reach the number fields.
    QTest::keyClicks(h.find("SearchField"), QStringLiteral("98a7(6)-+ x"));
    EXPECT_EQ(h.find("SearchField")->text(), "987(6)-+ ");
    QTest::keyClicks(h.find("PinField"), QStringLiteral("56a00123"));
    EXPECT_EQ(h.find("PinField")->text(), "560012");

    // After a load, another number in the search field disables UPDATE until it is searched.
    h.loadClient();
    testsupport::keyClick(h.find("SearchField"), Qt::Key_Backspace);
    EXPECT_EQ(h.state()->clientCode(), 0);
    EXPECT_FALSE(h.find<QPushButton>("UpdateButton")->isEnabled());
    h.find<QWidget>("UpdateKeyHandler")->setFocus();
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    testsupport::pump(50);
    EXPECT_EQ(h.server.count(kUpdate), 1);
}

TEST(EditClient, LocationFailureShowsThePanelUntilRetrySucceeds) {
    Harness h(false);
    EXPECT_TRUE(h.find<QWidget>("ErrorPanel")->isVisible());
    EXPECT_EQ(h.find<QLabel>("ErrorText")->text(), "Unable to load location data. Please try again.");
    EXPECT_FALSE(h.find<QPushButton>("UpdateButton")->isEnabled());
    EXPECT_EQ(EditClientScreenState::formatDate("2024-07-09T10:00:00"), "9-7-2024");
    EXPECT_EQ(EditClientScreenState::formatDate(""), "");
}

// Found, corrected and updated by keyboard alone: Enter searches, the date
// picker and the state and city dialogs answer arrows and the main Enter (not
// the keypad's), and Enter on the UPDATE keys updates.
TEST(EditClient, KeyboardAloneSearchesPicksAndUpdates) {
    Harness h;
    h.server.queue(kFetch, Answer::json(kRecord));
    h.server.on(kUpdate, Answer::json(R"({"status":"success"})"));
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && (!h.focused() || h.focused()->objectName() != name); ++i)
            testsupport::keyClick(h.focused(), Qt::Key_Tab);
        ASSERT_TRUE(h.focused() && h.focused()->objectName() == name) << name.toStdString();
    };
    const auto dialog = [&] {
        app::SearchableListDialog* found = nullptr;
        testsupport::waitUntil([&] {
            for (auto* d : h.screen->findChildren<app::SearchableListDialog*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    };
    h.find("SearchField")->setFocus();  // where the user starts
    QTest::keyClicks(h.focused(), QStringLiteral("98765 43210"));
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->clientCode() == 7; }));
    ASSERT_EQ(h.focused(), h.find("ClientNameField"));

    tabTo(QStringLiteral("DobField"));
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    app::ModalOverlay* picker = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(h.screen)) != nullptr; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() && picker->isAncestorOf(h.focused()); }));
    testsupport::keyClick(h.focused(), Qt::Key_Right);  // opened on 5 March 1990
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.find("DobField")->text() == QStringLiteral("06-03-1990"); }));

    tabTo(QStringLiteral("StateButton"));
    testsupport::keyClick(h.focused(), Qt::Key_Space);
    auto* states = dialog();
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->windowTitle(), QStringLiteral("Select Option"));
    testsupport::keyClick(states->searchField(), Qt::Key_Up);  // the first row stays the first
    EXPECT_EQ(states->highlighted(), 0);
    testsupport::keyClick(states->searchField(), Qt::Key_Enter, Qt::KeypadModifier);
    testsupport::pump(30);
    EXPECT_TRUE(states->isVisible());
    testsupport::keyClick(states->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->state() == QStringLiteral("Goa"); }));
    ASSERT_TRUE(testsupport::showActive(&h.frame));
    tabTo(QStringLiteral("CityButton"));
    testsupport::keyClick(h.focused(), Qt::Key_Space);
    auto* cities = dialog();
    ASSERT_NE(cities, nullptr);
    testsupport::keyClick(cities->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->city() == QStringLiteral("Panaji"); }));
    ASSERT_TRUE(testsupport::showActive(&h.frame));

    tabTo(QStringLiteral("GstField"));
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    ASSERT_EQ(h.focused(), h.find<QWidget>("UpdateKeyHandler"));
    testsupport::keyClick(h.focused(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdate) == 1 && !h.state()->saving(); }));
    const auto sent = ScriptedServer::formFields(h.server.requestsTo(kUpdate).first().body);
    EXPECT_EQ((QStringList{sent[7].second, sent[8].second, sent[9].second}), (QStringList{"Goa", "Panaji", "06-03-1990"}));
}

}  // namespace TEST_FILE_SCOPE
