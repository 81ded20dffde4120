// The summary's print hand-over: the print options sheet, the bill print to
// a loopback receipt printer with its notices and sound, the no-printer
// dialog, one print at a time, and the job handed to the label sheet.
#include "billing_test_support.h"
#include "focus_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

#include "billing/bill_summary_screen.h"
#include "ui/modal_overlay.h"
#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "fake_plugins.h"
#include "printing/labels/label_print_sheet.h"
#include "printing/services/bill_print_data_service.h"
#include "printing/services/printer_config_repository.h"
#include "printing/ui/printer_edit_dialog.h"
#include "printing/ui/printer_settings_screen.h"
#include "shell/preferences.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::BillKind;
using app::NoticeKind;
using billtest::Answer;
using testsupport::FakePlugins;

namespace {

const QString kShop = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
const QString kPrintData = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_data.php");
const QString kBillNo = QStringLiteral("BR01/2024-25/0007");
const QString kPrintFailed = QStringLiteral("Failed to print bill. Please try again.");
const QString kPrinted = QStringLiteral("Bill printed successfully");
const QString kSound = QStringLiteral("quenbys_dhwani/printing.wav");

// Numbers and numeric strings are mixed here: the total quantity is "5.0", one item's qty is the
// number 2 and the other's the string "3". The label test depends on both forms.
const QByteArray kBill = R"({"success":true,
 "header":{"tot_qty":"5.0","bill_amt":350,"tot_gst_rate":12.5,"tot_gst_amt":43.75,"grand_amt":"393.75"},
 "items":[{"bill_item_no":101,"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":100},
          {"bill_item_no":102,"cloth_name":"Saree","work_type":"Steam","qty":"3","rate":100,"amount":"300"}]})";
const QByteArray kShopAnswer = R"({"status":"success","shop_details":{"user_shopNm":"Quenbys Laundry","user_shop_logo":""}})";
// The totals differ from those in kBill: 450.00 here against 393.75 there. A receipt that reads
// 450.00 was therefore filled from this answer and not from the figures the summary already holds.
const QByteArray kPrintAnswer = R"({"success":true,"billTitle":"Dry Clean Bill",
 "shop":{"name":"Quenbys Laundry","address":"12 MG Road","area":"Kothrud","city":"Pune","contact":"9000000000","gstNo":"27AAAAA0000A1Z5"},
 "bill":{"bill_id":"512","billNo":"BR01/2024-25/0007","billDate":"2026-12-14 10:30:00","billDateDisplay":"14/12/2026",
         "deliveryDate":"2026-12-17","deliveryDateDisplay":"17/12/2026"},
 "client":{"name":"Ravi Kumar","mobile":"9876543210","pendingAmt":"0.00","advanceAmt":"0.00"},
 "items":[{"cloth_name":"Shirt","qty":"2","rate":"50.00","amount":"100.00"},{"cloth_name":"Saree","qty":"3","rate":"100.00","amount":"300.00"}],
 "totals":{"totalQty":"5","billAmt":"400.00","gstRate":"12.50","gstAmt":"50.00","grandAmt":"450.00"}})";

// The id 512, the branch BR01 and the bill number must come back unchanged in the print request.
// The client name is a parameter so that the label test can pass one with stray spaces and lower
// case.
app::BillSummaryRoute route(const QString& clientName = QStringLiteral("Ravi Kumar")) {
    return {QStringLiteral("1001"),       QStringLiteral("BR01"),       QStringLiteral("Owner"), QStringLiteral("Owner"),
            QStringLiteral("512"),        kBillNo,                      QStringLiteral("14-12-2026"),
            QStringLiteral("17-12-2026"), clientName,                   QStringLiteral("9876543210")};
}

// A receipt printer on loopback: each connection's bytes, and whether the
// client has closed it.
class LoopbackPrinter : public QObject {
public:
    struct Connection {
        QByteArray bytes;
        bool closed = false;
    };
    // Listening without a port lets the system choose a free one, which port() then reports. A
    // failure to listen is only recorded here; SetUp turns it into a test failure.
    LoopbackPrinter() {
        listening = server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting clients, so the queue is
            // drained until it gives null.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // The handlers keep an index, not a reference, because a later append may move the
                // list's storage. The index stays right as long as entries are only added.
                const int i = int(connections.size());
                connections.append(Connection{});
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, i] { connections[i].bytes += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, this, [this, s, i] {
                    // The remaining bytes are taken before closed is set, so a test that sees
                    // closed can read the whole job.
                    connections[i].bytes += s->readAll();
                    connections[i].closed = true;
                    s->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    // Exactly one finished connection: false before the client hangs up, and false again once a
    // second job arrives, so it also catches a double print.
    bool receivedOne() const { return connections.size() == 1 && connections[0].closed; }

    QTcpServer server;
    bool listening = false;
    QList<Connection> connections;
};

// A stored printer record, as the printer settings write it.
QString printer(const QString& id, const QString& type, const QString& connection, const QString& config) {
    // The config is inserted without quotes and must itself be valid JSON, such as {} or an object
    // with ip and port. The id also makes the name: "p" gives "P p".
    return QStringLiteral(R"({"id":"%1","name":"P %1","type":"%2","connectionType":"%3","config":%4})")
        .arg(id, type, connection, config);
}
QString wifi(const QString& id, const QString& type, quint16 port) {
    return printer(id, type, QStringLiteral("wifi"), QStringLiteral(R"({"ip":"127.0.0.1","port":%1})").arg(port));
}
void storePrinters(const QStringList& records) {
    // The records keep their order in the stored array, which matters because the first fitting
    // printer is the one used. An empty list stores "[]", a readable setting with no printers in
    // it.
    app::Preferences::instance().setString(app::PrinterConfigRepository::kKey, QLatin1Char('[') + records.join(',') + QLatin1Char(']'));
}

// Gets a port from the system and releases it when the probe goes out of scope, so a connection to
// it is refused. This relies on nothing else taking the port in the meantime.
quint16 deadPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Fixture with good answers for the items, the shop and the print data, and a fresh loopback
// printer for each test. Tests replace an answer or store printers to steer the print towards
// success or failure.
class BillSummaryPrint : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        // With no delay the Print button can show as soon as the screen is ready, which is what
        // open() waits for.
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        app::BillSummaryScreenState::setRequestLimitForTesting(0ms);
        // The limit is a static setting that outlives a test. The failure test shortens it, so it
        // is put back here even if that test stopped halfway.
        app::BillPrintDataService::setTimeLimitForTesting(app::BillPrintDataService::kTimeLimit);
        // The path for the items depends on the bill kind, so the same answer is registered once
        // per kind.
        for (BillKind k : app::BillKinds::all()) server.on(app::BillKinds::of(k).viewItemsPath(), Answer::json(kBill));
        server.on(kShop, Answer::json(kShopAnswer));
        server.on(kPrintData, Answer::json(kPrintAnswer));
        ASSERT_TRUE(receipt.listening);
    }
    void TearDown() override {
        // The label test's hook writes to a list that is local to that test. It must be gone
        // before another test can reach the label sheet.
        app::BillSummaryScreenState::setLabelSheetForTesting({});
        BillFrame::TearDown();
    }

    app::BillSummaryScreen* open(BillKind kind = BillKind::DryClean, const app::BillSummaryRoute& r = route()) {
        nav()->push(app::makeBillSummary(kind, r));
        auto* s = top<app::BillSummaryScreen>();
        // Both conditions are needed, since the tests go on to click Print and read the loaded
        // bill. It is an EXPECT because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading && s->printButton()->isVisible(); }));
        return s;
    }
    // Opens "Print Options" from the Print button and taps a tile.
    void tap(app::BillSummaryScreen* s, const char* tile) {
        // The sheet is looked up straight after the click, so it has to open within the click
        // itself. An ASSERT here leaves only this helper, not the calling test.
        s->printButton()->click();
        auto* sheet = app::ModalOverlay::openIn(s);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->objectName(), QStringLiteral("PrintOptionsSheet"));
        auto* button = sheet->findChild<QPushButton*>(QString::fromLatin1(tile));
        ASSERT_NE(button, nullptr) << tile;
        button->click();
    }
    // Bill Print from the sheet, until its notice.
    void printViaSheet(app::BillSummaryScreen* s) {
        // The count is taken before the tap so that a quick notice isn't missed.
        const int notices = noticeCount();
        tap(s, "PrintOptionBill");
        // The notice alone isn't enough: while _isPrinting is set, a further Bill Print is
        // ignored, so callers that print again need the flag down too.
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > notices && !s->state()->_isPrinting; }, 10s));
    }
    // Searches from the frame and polls, because the dialog appears some time after the tap. An
    // overlay with another name, such as the options sheet, doesn't count and gives null in the
    // end.
    app::ModalOverlay* waitForOverlay(const QString& name) {
        app::ModalOverlay* found = nullptr;
        testsupport::waitUntil([&] {
            found = app::ModalOverlay::openIn(frame.get());
            return found && found->objectName() == name && found->isVisible();
        });
        return found && found->objectName() == name ? found : nullptr;
    }

    LoopbackPrinter receipt;
};

}  // namespace

TEST_F(BillSummaryPrint, TheSheetOffersThreeTilesAndCloses) {
    auto* s = open();
    s->printButton()->click();
    auto* sheet = app::ModalOverlay::openIn(s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("PrintOptionsTitle"))->text(), QStringLiteral("Print Options"));
    // A bottom sheet: the card stands on the bottom edge of the frame.
    EXPECT_EQ(sheet->card()->geometry().bottom(), sheet->rect().bottom());
    struct Tile {
        const char* name;
        const char* title;
        const char* subtitle;
    } tiles[] = {
        {"PrintOptionBill", "Bill Print", "Print bill to configured printer"},
        {"PrintOptionLabel", "Label Print", "Print garment labels / tags"},
        {"PrintOptionSettings", "Printer Settings", "Configure / change bill & label printers"},
    };
    // Null for the first tile, which has nothing above it to be compared with.
    QWidget* previous = nullptr;
    for (const auto& t : tiles) {
        auto* tile = sheet->findChild<QPushButton*>(QString::fromLatin1(t.name));
        ASSERT_NE(tile, nullptr) << t.name;
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("OptionTitle"))->text(), QString::fromUtf8(t.title));
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("OptionSubtitle"))->text(), QString::fromUtf8(t.subtitle));
        if (previous) EXPECT_GT(tile->y(), previous->y()) << t.name;  // one under the other
        previous = tile;
    }
    auto* close = sheet->findChild<QToolButton*>(QStringLiteral("PrintOptionsClose"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    close->click();
    EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);
    // Gives a request that was wrongly started time to reach the server before the zero count is
    // checked.
    testsupport::pump(50);
    EXPECT_EQ(server.count(kPrintData), 0);
    EXPECT_FALSE(s->state()->_isPrinting);

    // Ctrl+P opens it too; Printer Settings opens the settings page over the summary.
    testsupport::keyClick(s->billNoField(), Qt::Key_P, Qt::ControlModifier);
    auto* again = app::ModalOverlay::openIn(s);
    ASSERT_NE(again, nullptr);
    again->findChild<QPushButton*>(QStringLiteral("PrintOptionSettings"))->click();
    EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::PrinterSettingsScreen>() != nullptr; }));
    // The top screen is at depth minus one, so depth minus two is the one directly beneath: the
    // summary was covered, not replaced.
    EXPECT_EQ(nav()->screens().at(nav()->depth() - 2), s);
    EXPECT_FALSE(s->state()->_isPrinting);
}

// The sheet's tiles and its close button show the focus mark; Enter (the
// keypad's too) takes the focused tile.
TEST_F(BillSummaryPrint, TheSheetShowsTheFocusAndTakesEnter) {
    auto* s = open();
    s->printButton()->click();
    auto* sheet = app::ModalOverlay::openIn(s);
    ASSERT_NE(sheet, nullptr);
    auto* bill = sheet->findChild<QPushButton*>(QStringLiteral("PrintOptionBill"));
    auto* settings = sheet->findChild<QPushButton*>(QStringLiteral("PrintOptionSettings"));
    auto* close = sheet->findChild<QToolButton*>(QStringLiteral("PrintOptionsClose"));
    EXPECT_GT(testsupport::focusMarkGain(settings, bill), testsupport::ringPixels(settings));
    EXPECT_GT(testsupport::focusMarkGain(bill, settings), testsupport::ringPixels(bill));
    EXPECT_GT(testsupport::focusMarkGain(close, bill), 0);
    // The focus measurements above involve other widgets, so the focus is set explicitly before
    // Enter is sent.
    settings->setFocus(Qt::TabFocusReason);
    // Qt gives the keypad's key its own code, Key_Enter, with the keypad modifier; the main key is
    // Key_Return.
    testsupport::inLoop([&] { QTest::keyClick(settings, Qt::Key_Enter, Qt::KeypadModifier); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::PrinterSettingsScreen>() != nullptr; }));
    EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);
}

TEST_F(BillSummaryPrint, EachKindSendsItsWordAndPrintsOnTheFirstBillPrinter) {
    LoopbackPrinter second;
    // If the label printer were chosen by mistake, the connection would be refused and the success
    // checks below would fail.
    const quint16 unused = deadPort();
    // A label printer first: it is never the bill printer; then "both", then "bill".
    storePrinters({wifi("tags", "label", unused), wifi("counter", "both", receipt.port()), wifi("office", "bill", second.port())});
    // The words go to the server exactly as written, including the lower case "press" beside the
    // capitalised others.
    struct Case {
        BillKind kind;
        const char* billType;
    } cases[] = {
        {BillKind::DryClean, "Dry Clean"}, {BillKind::Press, "press"}, {BillKind::Washing, "Washing"}, {BillKind::Other, "Other"}};
    // Counts the jobs expected so far, since the receipt printer keeps its connections across the
    // loop: in the third round there must be three, the last one closed.
    int printed = 0;
    for (const auto& c : cases) {
        // Opens a new summary on top of those from earlier rounds; nothing is popped in between.
        auto* s = open(c.kind);
        // Cleared so that the comparison with a one-entry list below counts this round's sound
        // only.
        FakePlugins::instance().sounds.clear();
        const int notices = noticeCount();
        printViaSheet(s);
        ++printed;
        // The success notice and the closing of the socket on the printer's side are separate
        // events, so the bytes are read only after the close has been seen.
        ASSERT_TRUE(testsupport::waitUntil([&] { return receipt.connections.size() == printed && receipt.connections.last().closed; }))
            << c.billType;
        const auto fields = lastFields(kPrintData);
        // Comparing the whole list also checks the order of the fields and that no further field
        // is sent.
        EXPECT_EQ(fields, (QList<QPair<QString, QString>>{
                              {"billType", c.billType}, {"bill_id", "512"}, {"billNo", kBillNo}, {"branch_code", "BR01"}}))
            << c.billType;
        const QByteArray& bytes = receipt.connections.last().bytes;
        EXPECT_TRUE(bytes.contains("Bill No : BR01/2024-25/0007")) << c.billType;
        EXPECT_TRUE(bytes.contains("Grand Total: Rs. 450.00")) << c.billType;
        // The job's last bytes are checked as well as its text, so a receipt cut short after the
        // total would not pass.
        EXPECT_TRUE(bytes.endsWith("\x1d\x56\x01")) << c.billType;
        ASSERT_EQ(noticeCount(), notices + 1) << c.billType;
        EXPECT_EQ(lastNotice().message, kPrinted);
        EXPECT_EQ(lastNotice().kind, NoticeKind::success);
        EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound}) << c.billType;
        EXPECT_EQ(s->printButton()->text(), QStringLiteral("Print"));
        EXPECT_TRUE(s->printButton()->isActive());
    }
    EXPECT_TRUE(second.connections.isEmpty());  // the second bill printer is never used here
}

// A player slow to start (the first load of the sound library) once held
// Print busy after the receipt was out, so the next Print did nothing.
TEST_F(BillSummaryPrint, ASoundSlowToStartDoesNotHoldPrintBusy) {
    storePrinters({wifi("counter", "bill", receipt.port())});
    // From here on a player doesn't start until startHeldSounds is called, near the end of the
    // test.
    FakePlugins::instance().holdSounds = true;
    auto* s = open();
    // The helper returns early only if _isPrinting drops. If the print waited for the held player,
    // this call would run into its ten-second limit and fail.
    printViaSheet(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return receipt.receivedOne(); }));
    EXPECT_FALSE(s->state()->_isPrinting);
    EXPECT_EQ(s->printButton()->text(), QStringLiteral("Print"));
    // The second print starts while the first sound is still held, and must bring a second
    // connection.
    printViaSheet(s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return receipt.connections.size() == 2; }));
    // The players start at last, while the screen is still open.
    testsupport::inLoop([] { FakePlugins::instance().startHeldSounds(); });
    // Lets whatever follows the late start run while the screen still exists.
    testsupport::pump(20);
}

TEST_F(BillSummaryPrint, NoBillPrinterLeadsToTheSettingsAndPrintsNothing) {
    // The label printer uses the live receipt port, so a bill sent to it by mistake would show up
    // as a connection in the checks further down.
    storePrinters({wifi("tags", "label", receipt.port())});
    auto* s = open();

    // Cancel, Escape and a tap outside: nothing more happens.
    struct Way {
        const char* name;
        // Each way gets the open dialog and dismisses it; the point (3, 3) used for the outside
        // tap lies near the overlay's corner, away from the card.
        std::function<void(app::ModalOverlay*)> close;
    } ways[] = {
        {"cancel", [](app::ModalOverlay* d) { d->findChild<QPushButton*>(QStringLiteral("NoPrinterCancel"))->click(); }},
        {"escape", [](app::ModalOverlay* d) { testsupport::keyClick(d, Qt::Key_Escape); }},
        {"outside", [](app::ModalOverlay* d) { testsupport::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3)); }},
    };
    for (const auto& w : ways) {
        tap(s, "PrintOptionBill");
        auto* dialog = waitForOverlay(QStringLiteral("NoBillPrinterDialog"));
        ASSERT_NE(dialog, nullptr) << w.name;
        // Collects only the labels, as a push button is not a QLabel. The exact comparison then
        // fails if a text is added to the dialog.
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel* l : dialog->findChildren<QLabel*>()) out << l->text();
            return out;
        }();
        EXPECT_EQ(texts, (QStringList{"No bill printer configured", "Please configure a bill printer in Printer Settings."}));
        // The print counts as running while the dialog waits for an answer, so the button stays
        // busy until one of the ways ends it.
        EXPECT_TRUE(s->state()->_isPrinting);
        EXPECT_EQ(s->printButton()->text(), QStringLiteral("Printing..."));
        w.close(dialog);
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isPrinting; })) << w.name;
        // None of the three ways may lead on to the settings page.
        EXPECT_EQ(top<app::BillSummaryScreen>(), s) << w.name;
    }

    // Open Settings: the settings page; a printer added there waits for the next Bill Print.
    tap(s, "PrintOptionBill");
    auto* dialog = waitForOverlay(QStringLiteral("NoBillPrinterDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("NoPrinterOpenSettings"))->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::PrinterSettingsScreen>() != nullptr; }));
    auto* settings = top<app::PrinterSettingsScreen>();
    EXPECT_TRUE(s->state()->_isPrinting);  // until the user leaves the settings
    // The printer is stored while the first print is still pending, to show that leaving the
    // settings doesn't resume that print.
    storePrinters({wifi("counter", "bill", receipt.port())});
    settings->backButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::BillSummaryScreen>() == s && !s->state()->_isPrinting; }));
    testsupport::pump(50);
    // Nothing has reset the counts, so the zeros here and below cover the three dismissals as well
    // as the trip to the settings.
    EXPECT_EQ(server.count(kPrintData), 0);
    EXPECT_TRUE(receipt.connections.isEmpty());
    EXPECT_EQ(noticeCount(), 0);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());

    // A new Bill Print reads the stored printers again and finds the one added above.
    printViaSheet(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return receipt.receivedOne(); }));
    EXPECT_EQ(lastNotice().message, kPrinted);
}

TEST_F(BillSummaryPrint, FailuresShowTheirTextsAndNoSound) {
    const quint16 dead = deadPort();
    Answer late = Answer::silent();
    // In the first four rows the data is good and the printing step fails, which shows that step's
    // own text. In the rest the data or the stored setting is bad, and the general text appears.
    struct Case {
        const char* name;
        QStringList printers;  // empty: the stored text below
        QString stored;
        Answer data;
        QString text;
        // False where the stored printers can't be read: the print then has to stop before it asks
        // the server for anything.
        bool asksForData;
    } cases[] = {
        {"wifi printer without ip", {printer("p", "bill", "wifi", "{}")}, {}, Answer::json(kPrintAnswer),
         "No IP configured for printer", true},
        {"nothing listens", {wifi("p", "bill", dead)}, {}, Answer::json(kPrintAnswer),
         QStringLiteral("Connection refused (127.0.0.1:%1)").arg(dead), true},
        {"bluetooth", {printer("p", "both", "bluetooth", R"({"macAddress":"AA:BB"})")}, {}, Answer::json(kPrintAnswer),
         "Printer connection type not supported", true},
        {"system dialog cancelled", {printer("p", "bill", "system", "{}")}, {}, Answer::json(kPrintAnswer), "Print cancelled", true},
        {"refusal", {wifi("p", "bill", 0)}, {}, Answer::json(R"({"success":false,"message":"Bill not found."})"), kPrintFailed, true},
        {"success as text", {wifi("p", "bill", 0)}, {}, Answer::json(R"({"success":"true","shop":{}})"), kPrintFailed, true},
        {"server error", {wifi("p", "bill", 0)}, {}, Answer::json(kPrintAnswer, 500), kPrintFailed, true},
        {"html page", {wifi("p", "bill", 0)}, {}, Answer::json("<html>Fatal error in /var/www/print.php</html>"), kPrintFailed, true},
        {"bad date", {wifi("p", "bill", 0)}, {}, Answer::json(R"({"success":true,"bill":{"billDate":"yesterday"}})"), kPrintFailed, true},
        {"lost connection", {wifi("p", "bill", 0)}, {}, Answer::closed(), kPrintFailed, true},
        {"time-out", {wifi("p", "bill", 0)}, {}, late, kPrintFailed, true},
        {"stored printers unreadable", {}, "{not json", Answer::json(kPrintAnswer), kPrintFailed, false},
        {"stored printer without a name", {}, R"([{"id":"p","type":"bill","connectionType":"wifi"}])",
         Answer::json(kPrintAnswer), kPrintFailed, false},
    };
    // Makes the fake system print dialog report a refusal, which the "system dialog cancelled" row
    // needs. The rows that store port 0 fail on their data, before a printer is contacted.
    FakePlugins::instance().printAccepted = false;
    auto* s = open();
    for (auto& c : cases) {
        // A short limit only for the answer that never comes.
        app::BillPrintDataService::setTimeLimitForTesting(c.data.never ? testsupport::kSilenceLimit
                                                                       : app::BillPrintDataService::kTimeLimit);
        // A row without printers stores its raw text instead, since storePrinters could only write
        // a well-formed array around its records.
        if (c.printers.isEmpty())
            app::Preferences::instance().setString(app::PrinterConfigRepository::kKey, c.stored);
        else
            storePrinters(c.printers);
        // The answer is set again for every row, so a bad one doesn't carry over to the next.
        server.on(kPrintData, c.data);
        // Requests and notices add up over the rows, so each row is judged by the difference from
        // these counts.
        const int requests = server.count(kPrintData);
        const int notices = noticeCount();
        FakePlugins::instance().sounds.clear();
        // Calls the handler directly and runs it to its end, so the checks below need no further
        // waiting.
        testsupport::run(s->state()->_handleBillPrint());
        // Compares two truth values: at least one request where data is asked for, none at all
        // where it isn't. More than one request is accepted.
        EXPECT_EQ(server.count(kPrintData) - requests >= 1, c.asksForData) << c.name;
        ASSERT_EQ(noticeCount(), notices + 1) << c.name;
        EXPECT_EQ(lastNotice().message, c.text) << c.name;
        EXPECT_EQ(lastNotice().kind, NoticeKind::failure) << c.name;
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty()) << c.name;
        // A failure must also release the button, or the next Bill Print would be ignored.
        EXPECT_FALSE(s->state()->_isPrinting) << c.name;
        EXPECT_EQ(s->printButton()->text(), QStringLiteral("Print")) << c.name;
    }
    EXPECT_TRUE(receipt.connections.isEmpty());
}

TEST_F(BillSummaryPrint, SystemPrinterAndASoundThatCannotPlay) {
    storePrinters({printer("p", "both", "system", "{}")});
    auto* s = open();
    // No audio: the print is still reported as printed.
    testsupport::testEngine()->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kAudio),
        [](const QString&, const QVariant&, engine::ReplyFn reply) { reply(engine::ChannelResult::error(QStringLiteral("no_device"))); });
    // The audio channel answers with an error during this run, and the print must still end
    // normally.
    testsupport::run(s->state()->_handleBillPrint());
    // Puts the fake plugins back in place of the failing audio handler. The jobs are counted after
    // this, so installing again must keep those already recorded.
    FakePlugins::instance().install(testsupport::testEngine());
    ASSERT_EQ(FakePlugins::instance().printJobs.size(), 1);
    ASSERT_EQ(noticeCount(), 1);
    EXPECT_EQ(lastNotice().message, kPrinted);
    EXPECT_EQ(lastNotice().kind, NoticeKind::success);
    EXPECT_FALSE(s->state()->_isPrinting);
}

TEST_F(BillSummaryPrint, TwoQuickBillPrintsGiveOneJob) {
    storePrinters({wifi("counter", "bill", receipt.port())});
    Answer slow = Answer::json(kPrintAnswer);
    // Holds the first print at its data request long enough for the repeated attempts below to
    // happen while it is running.
    slow.delayMs = 300;
    server.on(kPrintData, slow);
    auto* s = open();
    tap(s, "PrintOptionBill");
    ASSERT_TRUE(testsupport::waitUntil([s] { return s->state()->_isPrinting; }));
    EXPECT_FALSE(s->printButton()->isActive());
    EXPECT_EQ(s->printButton()->text(), QStringLiteral("Printing..."));
    // The sheet still opens while printing, but its Bill Print does nothing.
    s->state()->_showPrintOptionsSheet();
    // The sheet was opened by a direct call because the Print button is inactive at this point.
    auto* sheet = app::ModalOverlay::openIn(s);
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>(QStringLiteral("PrintOptionBill"))->click();
    // A second call straight to the handler, past the sheet and the button, so the guard in the
    // handler itself is tested.
    s->state()->_handleBillPrint();
    testsupport::keyClick(s->billNoField(), Qt::Key_P, Qt::ControlModifier);  // Print is disabled, and so is its key
    // Covers two things: the tile closed the sheet although it printed nothing, and Ctrl+P opened
    // no new one.
    EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isPrinting; }, 10s));
    // Longer than the 300 ms delay, so a second job that had been started wrongly would have time
    // to show in the counts.
    testsupport::pump(400);
    EXPECT_EQ(server.count(kPrintData), 1);
    ASSERT_TRUE(receipt.receivedOne());
    // The full list of notices is compared, so an extra message about the ignored attempts would
    // fail too.
    EXPECT_EQ(noticeTexts(), QStringList{kPrinted});
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound});
}

TEST_F(BillSummaryPrint, AClosedScreenShowsNothingButThePrintRunsToItsEnd) {
    storePrinters({wifi("counter", "bill", receipt.port())});
    Answer slow = Answer::json(kPrintAnswer);
    slow.delayMs = 300;
    server.on(kPrintData, slow);
    auto* s = open();
    s->state()->_handleBillPrint();
    // Waits until the request has reached the server, so that the screen is closed between the
    // request and its delayed answer.
    ASSERT_TRUE(waitForRequests(kPrintData));
    // Becomes null when the screen is destroyed. Waiting for that matters, because after the pop
    // alone the object might still exist.
    QPointer<app::BillSummaryScreen> gone(s);
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return gone.isNull(); }));
    // The receipt must arrive complete although the screen that started it no longer exists.
    ASSERT_TRUE(testsupport::waitUntil([&] { return receipt.receivedOne(); }));
    testsupport::pump(100);
    EXPECT_EQ(noticeCount(), 0);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());

    // Closed while the no-printer dialog or the sheet is open: they go with it.
    storePrinters({});
    // With an empty printer list the handler stops at the dialog, and the screen is then popped
    // while the handler is still waiting for the answer.
    auto* t = open();
    t->state()->_handleBillPrint();
    ASSERT_NE(waitForOverlay(QStringLiteral("NoBillPrinterDialog")), nullptr);
    QPointer<app::BillSummaryScreen> closing(t);
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return closing.isNull() && !app::ModalOverlay::openIn(frame.get()); }));
    auto* u = open();
    u->printButton()->click();
    ASSERT_NE(app::ModalOverlay::openIn(u), nullptr);
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(frame.get()); }));
    testsupport::pump(50);
    // Closing the screen must count as dismissing the dialog, not as choosing Open Settings.
    EXPECT_EQ(top<app::PrinterSettingsScreen>(), nullptr);
    EXPECT_EQ(noticeCount(), 0);
}

TEST_F(BillSummaryPrint, LabelPrintHandsOverTheBill) {
    // What one call to the label sheet received. The callback is kept so that it can be called at
    // the end of the test, after the label print itself has finished.
    struct HandOver {
        QWidget* context = nullptr;
        app::LabelPrintJob job;
        std::function<void(QWidget*, const QString&, NoticeKind)> onMessage;
    };
    QList<HandOver> seen;
    app::BillSummaryScreenState::setLabelSheetForTesting(
        [&seen](QWidget* context, const app::LabelPrintJob& job, const std::function<void(QWidget*, const QString&, NoticeKind)>& cb) {
            seen.append({context, job, cb});
        });
    struct Case {
        BillKind kind;
        const char* serviceType;
    } cases[] = {
        {BillKind::DryClean, "DRY CLEAN"}, {BillKind::Press, "PRESS"}, {BillKind::Washing, "WASHING"}, {BillKind::Other, "OTHER"}};
    for (const auto& c : cases) {
        // The spaces, the tab and the lower case must be gone in the job: "  ravi kumar" with a
        // trailing tab becomes "RAVI KUMAR".
        auto* s = open(c.kind, route(QStringLiteral("  ravi kumar\t")));
        // The shop name comes from a request of its own, which open() doesn't wait for. Without
        // this wait the job could carry the fallback name.
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_shopName.isEmpty(); }));
        seen.clear();
        tap(s, "PrintOptionLabel");
        ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.isEmpty(); })) << c.serviceType;
        ASSERT_EQ(seen.size(), 1);
        const app::LabelPrintJob& job = seen[0].job;
        EXPECT_EQ(seen[0].context, s);
        EXPECT_EQ(job.shopName, QStringLiteral("Quenbys Laundry"));
        EXPECT_EQ(job.clientName, QStringLiteral("RAVI KUMAR"));
        EXPECT_EQ(job.serviceType, QString::fromLatin1(c.serviceType));
        EXPECT_EQ(job.billNo, kBillNo);
        EXPECT_EQ(job.totalQty, 5);  // "5.0" in the header
        // The items come from the summary's own answer, so qty is the number 2 in the first and
        // the string "3" in the second.
        ASSERT_EQ(job.items.size(), 2);
        EXPECT_EQ(job.items[0].value(QStringLiteral("cloth_name")).toString(), QStringLiteral("Shirt"));
        EXPECT_EQ(job.items[0].value(QStringLiteral("qty")).toInt(), 2);
        EXPECT_EQ(job.items[1].value(QStringLiteral("qty")).toString(), QStringLiteral("3"));
        EXPECT_FALSE(s->state()->_isPrinting);  // no flag guards the label print
    }

    // No shop name: the fallback name.
    server.on(kShop, Answer::json(R"({"status":"error"})"));
    auto* s = open();
    // The four rounds above opened one summary each, so the fifth shop request belongs to this
    // screen.
    ASSERT_TRUE(waitForRequests(kShop, 5));
    // The refused answer leaves no shop name to wait for, so a short pause lets it be handled.
    testsupport::pump(50);
    seen.clear();
    testsupport::run(s->state()->_handleLabelPrint());
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].job.shopName, QStringLiteral("Quenby's Sorvel Mirado"));

    // The message callback replaces the notice on show and titles it by kind.
    app::NoticeHost::setDisplayMsForTesting(60000);
    // The display time of one minute set just above keeps a notice from expiring between being
    // shown and being checked.
    app::NoticeHost* host = frame->notices();
    // Success and failure have titles of their own, while warning and help share "Info"; the kind
    // itself must still be passed on unchanged.
    struct Message {
        NoticeKind kind;
        const char* title;
    } messages[] = {{NoticeKind::success, "Success"}, {NoticeKind::failure, "Error"}, {NoticeKind::warning, "Info"},
                    {NoticeKind::help, "Info"}};
    for (const auto& m : messages) {
        // Puts another notice up first, so that the check of the message text proves it was
        // replaced and not queued behind.
        app::showCustomSnackBar(s, QStringLiteral("earlier"), NoticeKind::help);
        ASSERT_NE(host->current(), nullptr);
        // This is the callback from the last hand-over, called with the summary that is still
        // open.
        seen[0].onMessage(s, QStringLiteral("Labels: 5"), m.kind);
        ASSERT_NE(host->current(), nullptr);
        EXPECT_EQ(host->current()->message, QStringLiteral("Labels: 5"));
        EXPECT_EQ(host->current()->title, QString::fromLatin1(m.title));
        EXPECT_EQ(host->current()->kind, m.kind);
        // Empties the host so that the next round starts without this round's notice.
        host->clear();
    }
}

}  // namespace TEST_FILE_SCOPE
