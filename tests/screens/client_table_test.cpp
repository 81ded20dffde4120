// The client table: loading and its failures, search and pages, and the
// spreadsheet export read back with openpyxl.
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "manage_clients/client_table_screen.h"
#include "manage_clients/client_table_state.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/row_table.h"
#include "utils/platform_file_saver.h"

namespace TEST_FILE_SCOPE {

using app::ClientTableScreen;
using app::ClientTableScreenState;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::readWorkbook;
using testsupport::ScriptedServer;

namespace {

// Taken from the state class, so the scripted answers and the request counts follow whichever path
// the screen really asks for.
const QString kPath = ClientTableScreenState::kPath;

// `count` clients named "Client 1" ... with a mobile number each.
QByteArray manyClients(int count) {
    // Builds the rows as text joined by commas; a count of 0 leaves the list empty but still a
    // valid success answer.
    QByteArray rows;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) rows += ',';
        // The second number is padded to two digits, so client 7 gets 9000000007 and client 21
        // gets 9000000021. Numbers stay ten digits long up to a count of 99.
        rows += QStringLiteral(R"({"c_name":"Client %1","c_mobileno1":"90000000%2"})").arg(i).arg(i, 2, 10, QChar('0')).toUtf8();
    }
    return R"({"status":"success","data":[)" + rows + "]}";
}

// Runs the real screen inside a whole MyApp window against a scripted server. A test scripts the
// answer first, then opens the screen, which loads by itself, and then reads the state, the
// widgets and the notice history. Clock, limits and folder lookup are static hooks shared by the
// whole process, which is why they are put back around each test.
class ClientTable : public ::testing::Test {
protected:
    // The server address has to be set before a window exists, because the screen sends its
    // request as soon as it opens. Short notices and no export delay keep the waits brief.
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(10);
        ClientTableScreen::setExportDelayForTesting(0);
        ClientTableScreenState::setLimitForTesting(0);
        ClientTableScreenState::setClockForTesting({});
        app::PlatformFileSaver::setKnownFolderForTesting({});
    }
    // The window goes first, while the server it talks to is still alive. The clock and folder
    // hooks are static and would otherwise carry over into the next test.
    void TearDown() override {
        frame.reset();
        ClientTableScreenState::setClockForTesting({});
        app::PlatformFileSaver::setKnownFolderForTesting({});
    }
    // Scripts the standing answer before the window opens, since the load starts without any
    // click.
    ClientTableScreen* open(const QByteArray& answer, const QString& loginType = QStringLiteral("Premium")) {
        server.on(kPath, Answer::json(answer));
        return openWith(loginType);
    }
    ClientTableScreen* openWith(const QString& loginType = QStringLiteral("Premium")) {
        // The login type is captured by value because the builder is handed to MyApp and must not
        // refer to this call's argument. Assigning a new frame destroys the previous one, so a
        // screen pointer from an earlier call must not be used afterwards.
        frame = std::make_unique<app::MyApp>([loginType] { return new ClientTableScreen("BR01", loginType); });
        frame->resize(1000, 700);
        frame->show();
        auto* screen = frame->navigator()->topAs<ClientTableScreen>();
        // EXPECT and not ASSERT, as ASSERT can only be used in functions that return void. After a
        // timeout the failure is recorded and the screen is returned anyway.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->state()->loading(); }));
        return screen;
    }
    // Reads only the rows the table holds, which is the current page and not the whole list of
    // clients.
    QStringList column(ClientTableScreen* s, int c) const {
        QStringList out;
        for (int r = 0; r < s->table()->rowCount(); ++r) out << s->table()->text(r, c);
        return out;
    }
    QList<app::Notice> notices() const { return frame->notices()->history(); }
    // Looks at the whole history of this window, so it is true at once when an earlier notice is
    // already there.
    bool waitNotice() {
        return testsupport::waitUntil([&] { return !notices().isEmpty(); });
    }
    // Waits for the notice and then for loading to end, so the caller can read the file and the
    // table straight away. A failed ASSERT leaves only this helper; the calling test goes on.
    void exportNow(ClientTableScreen* s) {
        testsupport::mouseClick(s->exportButton(), Qt::LeftButton);
        ASSERT_TRUE(waitNotice());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->loading(); }));
    }
    // Asks for the download location at each call, so it gives the folder that is in force while
    // the test runs.
    static QString excelFolder() {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/Excel_Files";
    }

    // Declared before the frame: members are destroyed in reverse order, so the server outlives
    // the window even without TearDown.
    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace

TEST_F(ClientTable, LoadOutcomes) {
    // The expected error also decides the expected view, and an empty one means the load
    // succeeded. An empty list is a success with no clients, while a missing list is an error. A
    // server message is trimmed and shown (" Try later " becomes "Try later"), unless it is blank
    // or names a php file, when a fixed text takes its place. With status 500 even a well-formed
    // success body is not used.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        int clients;
    } cases[] = {
        {"success any case", Answer::json(R"({"status":"Success","data":[{"c_name":"A"},{"c_name":"B"}]})"), "", 2},
        {"empty list", Answer::json(R"({"status":"success","data":[]})"), "", 0},
        {"data missing", Answer::json(R"({"status":"success"})"), "Unable to fetch clients.", 0},
        {"data no list", Answer::json(R"({"status":"success","data":{"a":1},"message":" Try later "})"), "Try later", 0},
        {"refusal", Answer::json(R"({"status":"error","message":"No shop /applications/x"})"), "No shop /applications/x", 0},
        {"php", Answer::json(R"({"status":"error","message":"Error in view_clients.php line 3"})"),
         "Unable to fetch clients right now. Please try again.", 0},
        {"blank message", Answer::json(R"({"status":"error","message":"  "})"), "Unable to fetch clients right now.", 0},
        {"not json", Answer::json("<html>oops</html>"), "Invalid server response. Please try again later.", 0},
        {"json array", Answer::json(R"([{"status":"success","data":[]}])"), "Invalid server response. Please try again later.", 0},
        {"status 500", Answer::json(R"({"status":"success","data":[]})", 500),
         "Server is not responding right now. Please try again later.", 0},
        {"closed", Answer::offline(), "No internet connection. Please check your network and try again.", 0},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A short limit only where no answer comes: a loaded machine's answers may take seconds.
        ClientTableScreenState::setLimitForTesting(c.answer.never ? 300 : 0);
        // Replaces the previous case's standing answer; openWith then builds a new window, so no
        // state is carried from case to case.
        server.on(kPath, c.answer);
        auto* s = openWith();
        EXPECT_EQ(s->state()->errorText(), c.error);
        EXPECT_EQ(int(s->state()->clients().size()), c.clients);
        // View 2 is the one with the clients and view 1 the one with the error and Retry. The
        // empty list counts as view 2.
        EXPECT_EQ(s->shownView(), c.error.isEmpty() ? 2 : 1);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(s->errorLabel()->text(), c.error);
            // The message may come from the server, so it must be shown as written and not read as
            // rich text.
            EXPECT_EQ(s->errorLabel()->textFormat(), Qt::PlainText);
        }
    }
    const auto sent = server.requestsTo(kPath);
    ASSERT_FALSE(sent.isEmpty());
    // Compares the complete list of fields, so an extra field would fail as well as a missing one.
    // One request is enough to look at, as every case opens the same branch.
    EXPECT_EQ(ScriptedServer::formFields(sent.last().body), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}}));
    EXPECT_EQ(sent.last().method, "POST");
}

TEST_F(ClientTable, RetryAfterAnErrorLoadsAgain) {
    // The queued answer is used up by the first request, and the standing one below serves those
    // after it.
    server.queue(kPath, Answer::json("", 502));
    server.on(kPath, Answer::json(manyClients(3)));
    auto* s = openWith();
    ASSERT_EQ(s->shownView(), 1);
    testsupport::mouseClick(s->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->clients().size() == 3; }));
    EXPECT_EQ(s->shownView(), 2);
    // Exactly two requests, the first load and the click: a 502 is not sent again by itself.
    EXPECT_EQ(server.count(kPath), 2);
}

// With ten rows a page, 25 clients make three pages of 10, 10 and 5. The test walks to the last
// page, narrows the list by a search and then searches for something that matches nobody.
TEST_F(ClientTable, PagesSearchAndEmptyResults) {
    auto* s = open(manyClients(25));
    // The serial number and twenty client fields.
    EXPECT_EQ(s->table()->rows()->columnCount(), 21);
    EXPECT_EQ(s->table()->rows()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(s->table()->rows()->headerData(20, Qt::Horizontal, Qt::DisplayRole).toString(), "GST No");
    EXPECT_EQ(s->table()->columnWidth(1), 260);
    EXPECT_EQ(s->table()->columnWidth(2), 140);
    EXPECT_EQ(s->pagerLabel()->text(), "Page 1 / 3");
    EXPECT_FALSE(s->prevButton()->isEnabled());
    testsupport::mouseClick(s->nextButton(), Qt::LeftButton);
    testsupport::mouseClick(s->nextButton(), Qt::LeftButton);
    EXPECT_EQ(s->pagerLabel()->text(), "Page 3 / 3");
    EXPECT_FALSE(s->nextButton()->isEnabled());
    EXPECT_TRUE(s->prevButton()->isEnabled());
    // The serial number runs on across the pages and does not start again at 1 on each.
    EXPECT_EQ(column(s, 0), QStringList({"21", "22", "23", "24", "25"}));
    EXPECT_EQ(column(s, 1).first(), "Client 21");
    EXPECT_EQ(column(s, 3).first(), "9000000021");
    EXPECT_EQ(column(s, 2).first(), "");  // a missing key is an empty cell

    // Typing returns to the first page; the search is by name, any case.
    s->searchField()->setText("CLIENT 1");
    // The state counts pages from 0 while the label counts from 1. The screen stood on index 2,
    // which the shorter result no longer has.
    EXPECT_EQ(s->state()->currentPage(), 0);
    // Eleven names contain "client 1": Client 1 and Client 10 to 19. Ten fill the first page and
    // Client 19 is left for the second.
    EXPECT_EQ(s->pagerLabel()->text(), "Page 1 / 2");
    EXPECT_EQ(column(s, 1).first(), "Client 1");
    EXPECT_EQ(s->table()->rowCount(), 10);  // Client 1, 10..18

    s->searchField()->setText("nobody");
    EXPECT_EQ(s->table()->rowCount(), 0);
    // A search without a match keeps the table with its titles, unlike a shop without clients,
    // where the table is hidden.
    EXPECT_TRUE(s->table()->isVisible());
    // No matches make zero pages, while the page number shown stays at 1. Both buttons must be off
    // in this state.
    EXPECT_EQ(s->pagerLabel()->text(), "Page 1 / 0");
    EXPECT_FALSE(s->prevButton()->isEnabled());
    EXPECT_FALSE(s->nextButton()->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    exportNow(s);
    // The export takes the search result and not the loaded list, so there is nothing to write
    // although 25 clients are loaded. That is a hint and no failure, and no sound is played.
    EXPECT_EQ(notices().last().message, "No data to export.");
    EXPECT_EQ(notices().last().kind, NoticeKind::help);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
}

// Each keystroke in the search applies the search to the list once, however
// many times the screen reads the result (pager text, buttons, rows).
TEST_F(ClientTable, OneKeystrokeFiltersOnce) {
    auto* s = open(manyClients(25));
    // Real key presses need the window to be active and the field to have the focus.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    s->searchField()->setFocus();
    // The keys add up to "2", "21" and "21x". Of 25 clients, "2" is found in 2, 12 and 20 to 25,
    // which makes 8; "21" is found in one and "21x" in none.
    struct Key {
        char key;
        int rows;
        const char* pager;
    } const keys[] = {{'2', 8, "Page 1 / 1"}, {'1', 1, "Page 1 / 1"}, {'x', 0, "Page 1 / 0"}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        // Taken anew before each key, since loading the list and the earlier keys may have run the
        // filter already. Only the difference counts.
        const int before = s->state()->filterRuns();
        testsupport::keyClick(s->searchField(), k.key);
        EXPECT_EQ(s->state()->filterRuns(), before + 1);
        EXPECT_EQ(s->table()->rowCount(), k.rows);
        EXPECT_EQ(s->pagerLabel()->text(), k.pager);
    }
}

// Here the server itself has no clients, so a text takes the place of the table and the page
// label.
TEST_F(ClientTable, AnEmptyListSaysSoAndHidesThePager) {
    auto* s = open(R"({"status":"success","data":[]})");
    EXPECT_TRUE(s->emptyLabel()->isVisible());
    EXPECT_EQ(s->emptyLabel()->text(), "No clients found.");
    EXPECT_FALSE(s->table()->isVisible());
    EXPECT_FALSE(s->pagerLabel()->isVisible());
}

TEST_F(ClientTable, ExportWritesTheMatchingClientsAsReadBackByOpenpyxl) {
    // A fixed clock makes the file name predictable. The 123 milliseconds are there to show that
    // the name stops at whole seconds.
    ClientTableScreenState::setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(14, 3, 22, 123)); });
    // The raw string needs its own delimiter J, because values such as "@SUM(A1)" contain the two
    // characters that would end a plain one.
    auto* s = open(R"J({"status":"success","data":[
      {"c_code":1,"c_name":"Asha =Formula","c_country_code":"91","c_mobileno1":9876543210,"c_email":"=HYPERLINK(\"http://x\",\"y\")",
       "c_gender":"+91 Female","c_dob":"-5","c_doa":"@SUM(A1)","c_houseNo":12.5,"c_pin":"411038","c_gst_no":"27ABCDE1234F1Z5",
       "c_city":12345678901234567890},
      {"c_code":2,"c_name":"Bala","c_mobileno1":"9000000001"},
      {"c_code":3,"c_name":"Asha Two","c_country":"Bharat"}]})J");
    // Matches clients 1 and 3 and leaves out Bala, so the workbook must have a title row and two
    // clients.
    s->searchField()->setText("asha");
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    exportNow(s);
    ASSERT_EQ(notices().last().kind, NoticeKind::success) << notices().last().message.toStdString();
    EXPECT_EQ(notices().last().message, "Excel exported successfully.\nSaved in Downloads → Quenbys_Reports → Excel_Files");
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList({"quenbys_dhwani/excel.wav"}));

    const QString file = excelFolder() + "/client_export_20240506T140322.xlsx";
    ASSERT_TRUE(QFileInfo::exists(file));
    // Each cell comes back as a pair, the value first and then openpyxl's type letter: "n" for a
    // number and "s" for text.
    const QJsonArray rows = readWorkbook(file);
    ASSERT_EQ(rows.size(), 3);
    QStringList titles;
    for (const auto& title : rows[0].toArray()) titles << title.toArray().at(0).toString();
    // The order of these titles gives the column numbers used in the checks below, for example 5
    // for Email and 17 for City.
    EXPECT_EQ(titles, QStringList({"Sr. No.", "Name", "Country Code", "Mobile 1", "Mobile 2", "Email", "Gender", "DOB",
                                   "Anniversary", "House No", "Apartment Name", "Building No", "Nearby", "Street Name",
                                   "Landmark", "Area", "Pin Code", "City", "State", "Country", "GST No"}));
    const QJsonArray first = rows[1].toArray();
    auto cell = [](const QJsonArray& row, int c) -> QJsonValue { return row.at(c).toArray().at(0); };
    auto type = [](const QJsonArray& row, int c) { return row.at(c).toArray().at(1).toString(); };
    EXPECT_EQ(cell(first, 0).toDouble(), 1);
    EXPECT_EQ(type(first, 0), "n");
    EXPECT_EQ(cell(first, 1).toString(), "Asha =Formula");
    // Text that looks like a formula stays text.
    struct Text {
        // The city came as a JSON number of twenty digits. A double cannot hold it exactly, so the
        // cell must keep the digits as text. The pin code and the country code came as strings and
        // stay text although they look like numbers.
        int column;
        const char* value;
    } const texts[] = {{5, "=HYPERLINK(\"http://x\",\"y\")"}, {6, "+91 Female"}, {7, "-5"}, {8, "@SUM(A1)"},
                       {16, "411038"}, {17, "12345678901234567890"}, {20, "27ABCDE1234F1Z5"}, {2, "91"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.column);
        EXPECT_EQ(cell(first, t.column).toString(), QString::fromUtf8(t.value));
        EXPECT_EQ(type(first, t.column), "s");
    }
    // This mobile number came as a JSON number and stays one in the sheet, while the same column
    // would hold text for a client whose number came as a string.
    EXPECT_EQ(cell(first, 3).toDouble(), 9876543210.0);
    EXPECT_EQ(type(first, 3), "n");
    EXPECT_EQ(cell(first, 9).toDouble(), 12.5);
    // A blank cell may be read back as null or as empty text, and both will do.
    EXPECT_TRUE(cell(first, 4).isNull() || cell(first, 4).toString().isEmpty());  // missing key
    const QJsonArray second = rows[2].toArray();
    // Serial numbers count the exported rows: this client has code 3 but is the second match.
    EXPECT_EQ(cell(second, 0).toDouble(), 2);
    EXPECT_EQ(cell(second, 1).toString(), "Asha Two");
    EXPECT_EQ(cell(second, 19).toString(), "Bharat");

    // A second export in the same second replaces the file.
    s->searchField()->setText("bala");
    // The first export's notice is still in the history, so here it is the wait for loading inside
    // exportNow that matters.
    exportNow(s);
    // The whole folder is compared, so a second name or a leftover working file would show up too.
    EXPECT_EQ(QDir(excelFolder()).entryList(QDir::Files), QStringList({"client_export_20240506T140322.xlsx"}));
    const QJsonArray again = readWorkbook(file);
    // The title row and Bala: the old file is replaced as a whole, and none of the two earlier
    // clients remain.
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(cell(again[1].toArray(), 1).toString(), "Bala");
}

// After an export the table is drawn again with its titles and rows, as the
// window shows it, without any typing in the search field.
TEST_F(ClientTable, TheTableStaysDrawnAfterAnExport) {
    auto* s = open(manyClients(3));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    // The view fades in: the picture is taken once no effect is left on the table or above it.
    const auto noEffect = [&] {
        // An effect on a parent widget changes how the table is painted as well, so every ancestor
        // up to the window is looked at.
        for (QWidget* w = s->table(); w; w = w->parentWidget())
            if (w->graphicsEffect()) return false;
        return true;
    };
    ASSERT_TRUE(testsupport::waitUntil(noEffect));
    // Grabs the table's area out of the whole window, so effects on its parents and anything lying
    // over it are part of the picture.
    auto tablePicture = [&] {
        const QRect r(s->table()->mapTo(frame.get(), QPoint(0, 0)), s->table()->size());
        return frame->grab(r).toImage();
    };
    const QImage before = tablePicture();
    exportNow(s);
    ASSERT_EQ(notices().last().kind, NoticeKind::success) << notices().last().message.toStdString();
    // The notice may float over the table (it keeps clear of the buttons): the picture is of the table alone.
    frame->notices()->clear();
    EXPECT_TRUE(s->table()->isVisible());
    EXPECT_TRUE(s->table()->horizontalHeader()->isVisible());
    EXPECT_EQ(s->table()->rowCount(), 3);
    // Once what the export showed has gone (the notice's fading, the button's busy look), the
    // table is drawn as before, on a machine of any speed.
    QImage after;
    // Takes a new picture at each try and keeps the last one outside the lambda for the size check
    // below.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        after = tablePicture();
        return noEffect() && after == before;
    }, std::chrono::seconds(15))) << "the table is drawn differently after the export";
    // Tells a table that changed its size from one that is only painted differently.
    ASSERT_EQ(after.size(), before.size());
    for (QWidget* w = s->table(); w; w = w->parentWidget()) EXPECT_EQ(w->graphicsEffect(), nullptr);
}

// The workbook is built off the window's thread; closing the screen meanwhile
// still leaves a whole file, and nothing is said or played.
TEST_F(ClientTable, AnExportFinishesItsFileWhenTheScreenClosesMeanwhile) {
    ClientTableScreenState::setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0)); });
    auto* s = open(manyClients(40));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    // Not exportNow, which would wait for the export to end. The window has to go while the work
    // may still be running, and `s` must not be used after the reset.
    testsupport::mouseClick(s->exportButton(), Qt::LeftButton);
    frame.reset();
    const QString file = excelFolder() + "/client_export_20240506T100000.xlsx";
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(file); }));
    // Gives anything the finished export might still call back a chance to run before the checks.
    testsupport::pump(100);
    // The title row and all 40 clients: the export covers every page, not just the ten rows on
    // screen.
    EXPECT_EQ(readWorkbook(file).size(), 41);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
}

TEST_F(ClientTable, ExportWithoutADownloadLocationFails) {
    // Every standard location comes back empty, so there is no folder left to fall back on.
    app::PlatformFileSaver::setKnownFolderForTesting([](QStandardPaths::StandardLocation) { return QString(); });
    auto* s = open(manyClients(2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    exportNow(s);
    EXPECT_EQ(notices().last().message, "Could not determine download location.");
    EXPECT_EQ(notices().last().kind, NoticeKind::failure);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    EXPECT_EQ(s->table()->rowCount(), 2);  // the table stays as it was
}

// Without a Downloads folder the file goes to the documents folder, and the notice says so.
TEST_F(ClientTable, ExportNamesTheFolderItWroteTo) {
    QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    // Copied into the hook below by value: the hook stays installed until TearDown, after the
    // locals of this test are gone.
    const QString docs = documents.path();
    app::PlatformFileSaver::setKnownFolderForTesting([docs](QStandardPaths::StandardLocation l) {
        return l == QStandardPaths::DocumentsLocation ? docs : QString();
    });
    ClientTableScreenState::setClockForTesting([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 0, 1)); });
    auto* s = open(manyClients(2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    exportNow(s);
    ASSERT_EQ(notices().last().kind, NoticeKind::success) << notices().last().message.toStdString();
    EXPECT_EQ(notices().last().message, "Excel exported successfully.\nSaved in Documents → Quenbys_Reports → Excel_Files");
    EXPECT_TRUE(QFileInfo::exists(docs + "/Quenbys_Reports/Excel_Files/client_export_20240506T090001.xlsx"));
}

TEST_F(ClientTable, ExportIntoAnUnwritableFolderFails) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Only the parent folder is made, so that the name Excel_Files is still free for the blocking
    // file.
    QDir().mkpath(downloads + "/Quenbys_Reports");
    QFile blocker(downloads + "/Quenbys_Reports/Excel_Files");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto* s = open(manyClients(1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->exportButton()->isVisible(); }));
    exportNow(s);
    // A folder was found but could not be used, which gives a different message from having no
    // location at all.
    EXPECT_EQ(notices().last().message, "Excel export failed. Please try again.");
    EXPECT_EQ(notices().last().kind, NoticeKind::failure);
}

TEST_F(ClientTable, TheAdvertIsForStandardOnly) {
    // The login type is compared with its case, so only "Standard" brings the banner. The second
    // open replaces the window of the first.
    EXPECT_NE(open(manyClients(1), "Standard")->bannerAd(), nullptr);
    EXPECT_EQ(open(manyClients(1), "standard")->bannerAd(), nullptr);
}

// Does not use openWith, which would wait for the load to end. The window is closed between the
// request and its answer, and the test passes if nothing touches the destroyed screen.
TEST_F(ClientTable, ALoadThatEndsAfterTheScreenClosedChangesNothing) {
    Answer late = Answer::json(manyClients(2));
    late.delayMs = 200;
    server.on(kPath, late);
    frame = std::make_unique<app::MyApp>([] { return new ClientTableScreen("BR01", "Premium"); });
    frame->show();
    // Makes sure the request is under way; closing earlier might mean that no answer ever comes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPath) == 1; }));
    frame.reset();
    // Longer than the answer's delay of 200 ms, so the answer falls due while the loop is still
    // running.
    testsupport::pump(400);
    SUCCEED();
}

}  // namespace TEST_FILE_SCOPE
