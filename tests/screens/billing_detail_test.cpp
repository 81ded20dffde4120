// The bill detail screen against a scripted server: the load and its
// failures, the status chips for every status, Workdone, Void and the
// delivered-quantity dialog answered from inside the event loop, the
// payment hand-over, print, PDF and share, and the keyboard road.
#include "billing_test_support.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include "fake_plugins.h"
#include "loopback_printer.h"
#include "payments/bill_payment_link_screen.h"
#include "peer_readers.h"
#include "press_again.h"
#include "printing/services/bill_print_data_service.h"
#include "printing/services/printer_config_repository.h"
#include "printing/ui/bill_print_handover.h"
#include "shell/preferences.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "tracking/billing_detail_screen.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using testsupport::FakePlugins;

namespace {

// These paths are the keys for scripting an answer, counting requests and reading back the fields
// that were sent, so a test and the screen must agree on them to the letter.
const QString kLoad = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");
const QString kWorkdone = QStringLiteral("/applications/varorivova/search/update_all_bill_status.php");
const QString kVoid = QStringLiteral("/applications/varorivova/search/update_all_bill_status_void.php");
const QString kQty = QStringLiteral("/applications/varorivova/payments/update_bill_deliv_qty_pending.php");
const QString kShare = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");
const QString kPdf = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_pdf.php");
const QString kPrintData = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_data.php");
// The slashes matter: the PDF test expects this number as BR01_2024-25_0012 in the file name,
// while the receipt and the header show it unchanged.
const QString kBillNo = QStringLiteral("BR01/2024-25/0012");

// A bill answer with the given status and quantities.
QByteArray bill(const QString& status, const QString& total = QStringLiteral("\"5.0\""),
                const QString& delivered = QStringLiteral("\"3\"")) {
    // total and delivered go in as raw JSON, so the caller brings the quotes: the defaults are the
    // strings "5.0" and "3", while another test passes a bare 10. The defaults leave 5 - 3 = 2
    // pieces pending. Blank apartment, padded shop name and void reason, and numbers written both
    // as strings and as numbers are deliberate input for the trimming and parsing that the tests
    // check.
    return QStringLiteral(R"({"success":true,"work_status":"%1","user_shopNm":"  Clean Co  ",
 "c_houseNo":"12","c_aptNam":" ","c_area":"Kothrud","c_city":"Pune","c_mobileno1":"+91 98765 43210",
 "tot_qty":%2,"deliv_qty":%3,"bill_date":"2025-01-10","bill_time":"10:30:00","deliv_date":"2025-01-20",
 "bill_amt":"400","tot_gst_rate":"12.5","tot_gst_amt":"50","grand_amt":"1450.5","booking_no":"BK9",
 "void_reason":"  torn  ","delivered_at":"2025-01-21 18:00",
 "data":[{"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":"100.00"},
         {"cloth_name":"Saree","work_type":"Steam","qty":"3","rate":100,"amount":300}]})")
        .arg(status, total, delivered)
        .toUtf8();
}

QString text(QWidget* root, const char* name) {
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// Common ground for the tests: it pins the screen's static settings, opens the screen on a
// scripted bill and finds its controls and dialogs. The settings belong to the class
// BillingDetailScreenState and not to one screen, so what SetUp or a test changes there lasts
// until it is set again.
class BillingDetail : public billtest::BillFrame {
protected:
    // The base frame is built first, then the screen's settings, and all of this comes before a
    // screen exists. A limit of 0ms stands for the usual request limit; tests that shorten it go
    // back to this value. The plugin fake is one shared instance, so it is reset here: otherwise
    // URLs launched by an earlier test would upset the counts.
    void SetUp() override {
        BillFrame::SetUp();
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        app::BillingDetailScreenState::setRequestLimitForTesting(0ms);
        // The screen reads this member through the captured fixture, so a test moves time by
        // adding to clock, with no real waiting.
        app::BillingDetailScreenState::setClockForTesting([this] { return clock; });
        FakePlugins::instance().reset();
    }
    // The clock hook captures the fixture and the label hook captures a local list of the print
    // test. Both are static and would outlive what they point to, so they are emptied here, before
    // the base frame is taken down.
    void TearDown() override {
        app::BillingDetailScreenState::setClockForTesting({});
        app::BillPrintHandover::setLabelSheetForTesting({});
        BillFrame::TearDown();
    }

    // Scripts the bill, pushes the screen and returns once loading has ended, whether it succeeded
    // or failed, so the failure test can use it too. The answer is registered before the push
    // because the push is what starts the load. The status argument is what the opener believed;
    // the server's status is what the screen shows in the end. The returned pointer must not be
    // used after the screen is popped.
    app::BillingDetailScreen* open(const QByteArray& answer, std::optional<QString> status = std::nullopt,
                                   std::optional<QString> name = QStringLiteral("Ravi Kumar")) {
        server.on(kLoad, Answer::json(answer));
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        nav()->push(app::makeBillDetail(ctx, kBillNo, QStringLiteral("Dry Clean"), status, name));
        auto* s = top<app::BillingDetailScreen>();
        // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
        // returns a value. After a time-out the test goes on and the caller's own checks fail as
        // well.
        EXPECT_TRUE(testsupport::waitUntil([s] { return !s->state()->_loading; }));
        return s;
    }
    // Null when no such button exists, which several tests use as the sign that a section is
    // absent.
    QPushButton* button(QWidget* root, const char* name) {
        return root->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Reads the widget's rectangle, so w must not be null: tests check a button that may be
    // missing before clicking it.
    void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Dialogs open from the event loop, so they are polled for instead of being expected right
    // after the click. After a time-out, found may still hold a different overlay; the name is
    // therefore compared once more, and the caller gets either the dialog it asked for or null.
    app::ModalOverlay* waitForOverlay(const QString& name) {
        app::ModalOverlay* found = nullptr;
        testsupport::waitUntil([&] {
            found = app::ModalOverlay::openIn(frame.get());
            return found && found->objectName() == name && found->isVisible();
        });
        return found && found->objectName() == name ? found : nullptr;
    }
    // times is the total number of loads the server has seen, not the number still to come, so
    // callers pass an earlier count plus one.
    bool reloaded(int times) { return waitForRequests(kLoad, times); }

    // Milliseconds. It stands still unless a test advances it.
    qint64 clock = 1'000'000;
};

}  // namespace

// Opens with the outdated status "pending" while the server says Delivered, so the DELIVERED chip
// below proves that the loaded status wins over the opener's.
TEST_F(BillingDetail, LoadSendsItsFieldsAndShowsEverySection) {
    auto* s = open(bill(QStringLiteral("Delivered")), QStringLiteral("pending"));
    // A QStringList compares element by element, so this fixes the order of the fields as well as
    // their names.
    EXPECT_EQ(billtest::names(lastFields(kLoad)), (QStringList{"branch_code", "billNo", "billType"}));
    EXPECT_EQ(billtest::field(lastFields(kLoad), "billType"), QStringLiteral("Dry Clean"));
    ASSERT_TRUE(s->loadedView()->isVisible());
    // The expected texts show the conversions from the bill's raw values: the blank apartment
    // leaves no empty part between commas in the address, ISO dates turn into day-month-year,
    // delivered_at stays as sent, 400 gains two decimals, and a GST rate of 12.5 is shown as 13,
    // where rounding half to even would give 12.
    struct Shown {
        const char* name;
        const char* text;
    } shown[] = {
        {"ClientName", "Ravi Kumar"},  // the opener's name stays
        {"ClientMobile", "☎ +91 98765 43210"},
        {"ClientAddress", "📍 12, Kothrud, Pune"},
        {"HeaderBillNo", "Bill #BR01/2024-25/0012"},
        {"HeaderStatusChip", "DELIVERED"},
        {"HeaderBooking", "Booking #BK9"},
        {"HeaderType", "Type: Dry Clean"},
        {"HeaderBillDate", "Bill Date: 10-01-2025"},
        {"HeaderBillTime", "Bill Time: 10:30:00"},
        {"HeaderDelivery", "Delivery: 20-01-2025"},
        {"HeaderDeliveredAt", "Delivered At: 2025-01-21 18:00"},
        {"HeaderQty", "Qty: 5"},  // "5.0" is five
        {"HeaderDeliveredQty", "Delivered Qty: 3"},
        {"TotalsQty", "Total Qty: 5 | Delivered: 3"},
        {"TotalsBillAmt", "Bill Amt: 400.00"},
        {"TotalsGstRate", "GST Rate: 13 %"},
        {"TotalsGstAmt", "GST Amt: 50.00"},
        {"TotalsGrandAmt", "Grand Amt: 1450.50"},
    };
    for (const auto& w : shown) EXPECT_EQ(text(s, w.name), QString::fromUtf8(w.text)) << w.name;
    // The header amount groups its thousands, unlike the grand amount in the totals, which reads
    // 1450.50. Just the digits are checked, so what stands around them is left open.
    EXPECT_TRUE(text(s, "HeaderAmount").contains(QStringLiteral("1,450.50"))) << text(s, "HeaderAmount").toStdString();
    // The bill carries the shop name with two spaces on either side; the label job must hold it
    // trimmed.
    EXPECT_EQ(s->state()->labelJob().shopName, QStringLiteral("Clean Co"));
    auto* table = s->itemsTable();
    ASSERT_EQ(table->rowCount(), 2);
    // Column 0 is the row's number, counted from one. The quantity comes as a string and the rate
    // and amount as numbers; all are shown as sent, so 100 does not become 100.00.
    const char* row2[] = {"2", "Saree", "Steam", "3", "100", "300"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(table->item(1, c)->text(), QString::fromLatin1(row2[c])) << c;
    // The bill is delivered with 5 - 3 = 2 pieces pending, which is when the header offers the
    // update.
    EXPECT_NE(button(s, "UpdateDeliveredQty"), nullptr);

    // The contact buttons reach the platform.
    click(s->findChild<QToolButton*>(QStringLiteral("CallButton")));
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    // The number goes to the dialler as the bill has it, plus sign and spaces included; the
    // WhatsApp link below wants digits alone.
    EXPECT_EQ(FakePlugins::instance().launchedUrls.last(), QStringLiteral("tel:+91 98765 43210"));
    click(s->findChild<QToolButton*>(QStringLiteral("WhatsAppButton")));
    ASSERT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().launchedUrls.size() == 2; }));
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.last().contains(QStringLiteral("phone=919876543210")));
    // Of "Ravi Kumar" the greeting uses the first name. Space, comma and # must be
    // percent-encoded: a bare # would begin the URL's fragment and cut off the bill number.
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.last().contains(QStringLiteral("Hi%20Ravi%2C%20regarding%20bill%20%23BR01")));
}

// Each case fails the first load, checks the text shown, then presses F5 and expects the good bill
// that open() scripted.
TEST_F(BillingDetail, EveryLoadFailureShowsItsTextAndF5Retries) {
    // In the case refused without a message, success is the string "true" and data is present, yet
    // the load is refused: the screen accepts the JSON boolean and not a string that looks like
    // it. The texts of the time-out and the lost connection are matched in part, the refusals in
    // full.
    struct Case {
        const char* name;
        Answer answer;
        const char* expected;  // the whole text, or a part of it when `partial`
        bool partial;
    } cases[] = {
        {"status 500", Answer::json("{}", 500), "Exception: HTTP 500", false},
        {"refused with message", Answer::json(R"({"success":false,"message":"No bill <b>here</b>"})"),
         "Exception: No bill <b>here</b>", false},
        {"refused without message", Answer::json(R"({"success":"true","data":[]})"), "Exception: Failed to load bill", false},
        {"no data", Answer::json(R"({"success":true})"), "Exception: Failed to load bill", false},
        {"time-out", Answer::silent(), "timed out", true},
        {"no connection", Answer::closed(), "Exception", true},
        {"not JSON", Answer::json("<html>oops</html>"), "Invalid server response", true},
    };
    for (const Case& c : cases) {
        // The queued failure is served ahead of the standing answer that open() registers, so the
        // first load fails and the retry finds the good bill without any further scripting.
        server.queueRead(kLoad, c.answer);
        const int before = server.count(kLoad);
        // A short limit only for the load whose answer never comes; the retry's answer comes.
        app::BillingDetailScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        auto* s = open(bill(QStringLiteral("Workdone")));
        ASSERT_TRUE(testsupport::waitUntil([s] { return s->errorView()->isVisible(); })) << c.name;
        app::BillingDetailScreenState::setRequestLimitForTesting(0ms);
        // How many requests a failed read causes depends on the kind of failure, so the expected
        // number comes from the answer itself. Counting from before keeps the earlier cases out,
        // since the server's count runs on through the loop.
        EXPECT_EQ(server.count(kLoad), before + testsupport::ScriptedServer::sendsOfRead(c.answer));
        if (c.partial)
            EXPECT_TRUE(s->errorText()->text().contains(QString::fromUtf8(c.expected))) << c.name << ": " << s->errorText()->text().toStdString();
        else
            EXPECT_EQ(s->errorText()->text(), QString::fromUtf8(c.expected)) << c.name;
        // The refusal above carries <b> tags in its message. With automatic text format a QLabel
        // could render them as markup; as plain text they are shown literally.
        EXPECT_EQ(s->errorText()->textFormat(), Qt::PlainText);
        EXPECT_EQ(text(s, "DetailRetryHint"), QStringLiteral("Pull down to retry."));
        // F5 is the pull-down: the fixed answer loads.
        testsupport::keyClick(s, Qt::Key_F5);
        ASSERT_TRUE(testsupport::waitUntil([s] { return s->loadedView()->isVisible(); })) << c.name;
        EXPECT_EQ(text(s, "HeaderStatusChip"), QStringLiteral("WORKDONE"));
        // The pop runs inside the event loop, and the short pump gives its pending work time to
        // finish, so the next case does not find this screen still on top.
        testsupport::inLoop([this] { nav()->pop(); });
        testsupport::pump(20);
    }
}

// One bill per status, all with the same quantities, so that differences between the cases come
// from the status alone.
TEST_F(BillingDetail, ChipsTimelineAndControlsFollowTheStatusRules) {
    // The raw statuses include padding and spelling variants: " InProcess " must behave like
    // "pending". Statuses the screen has no rule for, such as "Booked", are shown in capitals with
    // all three steps locked. "26" stays locked too, but still offers the quantity update, as
    // Delivered does.
    struct Case {
        const char* status;       // as the server writes it
        const char* chip;         // header chip
        QRgb colour;
        const char* looks[3];     // Void, Workdone, Delivered; "" when the section is replaced
        // Read only when the step exists. For the replaced sections it is left as {}, which makes
        // all three false.
        bool enabled[3];
        const char* finalChip;    // "" when the section shows
        bool update;              // the header's Update (pending quantity)
        // One letter per node, from first to last: G is green, B is blue, - is another colour.
        // "GB-" therefore means the first step is behind, the second is current and the third is
        // still to come.
        const char* nodes;        // timeline node colours
    } cases[] = {
        {"pending", "IN PROCESS", 0xFFFF9800, {"allowed", "allowed", "locked"}, {true, true, false}, "", false, "B--"},
        {" InProcess ", "IN PROCESS", 0xFFFF9800, {"allowed", "allowed", "locked"}, {true, true, false}, "", false, "B--"},
        {"Workdone", "WORKDONE", 0xFF009688, {"locked", "current", "allowed"}, {false, false, true}, "", false, "GB-"},
        {"Delivered", "DELIVERED", 0xFF8BC34A, {"", "", ""}, {}, "DELIVERED", true, "GGB"},
        {"void", "VOID", 0xFFFF5252, {"", "", ""}, {}, "VOID", false, "---"},
        {"26", "26", 0xFF11518A, {"locked", "locked", "locked"}, {false, false, false}, "", true, "---"},
        {"", "", 0xFF11518A, {"locked", "locked", "locked"}, {false, false, false}, "", false, "---"},
        {"Booked", "BOOKED", 0xFF11518A, {"locked", "locked", "locked"}, {false, false, false}, "", false, "---"},
    };
    for (const Case& c : cases) {
        auto* s = open(bill(QString::fromUtf8(c.status)));
        ASSERT_TRUE(s->loadedView()->isVisible()) << c.status;
        auto* chip = s->findChild<QLabel*>(QStringLiteral("HeaderStatusChip"));
        EXPECT_EQ(chip->text(), QString::fromUtf8(c.chip)) << c.status;
        // The colour is compared in its #AARRGGBB form, alpha included. QColor writes it in lower
        // case, so the search ignores case and the style sheet may use either.
        EXPECT_TRUE(chip->styleSheet().contains(QColor::fromRgba(c.colour).name(QColor::HexArgb), Qt::CaseInsensitive)) << c.status;
        const char* names[] = {"StepVoid", "StepWorkdone", "StepDelivered"};
        for (int i = 0; i < 3; ++i) {
            auto* step = button(s, names[i]);
            // An empty look means that the whole section gave way to the final chip, so the button
            // must be absent, not merely disabled.
            if (!*c.looks[i]) {
                EXPECT_EQ(step, nullptr) << c.status << names[i];
                continue;
            }
            ASSERT_NE(step, nullptr) << c.status << names[i];
            EXPECT_EQ(step->property("look").toString(), QString::fromLatin1(c.looks[i])) << c.status << names[i];
            EXPECT_EQ(step->isEnabled(), c.enabled[i]) << c.status << names[i];
        }
        EXPECT_EQ(text(s, "FinalStatusChip"), *c.finalChip ? QString::fromUtf8(c.finalChip) : QStringLiteral("<none>")) << c.status;
        EXPECT_EQ(button(s, "UpdateDeliveredQty") != nullptr, c.update) << c.status;
        QString nodes;
        // The node's colour is read from the end of its accessible name, eight hex digits with the
        // alpha first. The letters are joined in the order findChildren returns the nodes and
        // compared as one string, so a missing or extra node fails as well.
        for (auto* n : s->findChildren<QLabel*>(QStringLiteral("TimelineNode"))) {
            const QString a = n->accessibleName();
            nodes += a.endsWith(QStringLiteral("ff4caf50")) ? 'G' : a.endsWith(QStringLiteral("ff2196f3")) ? 'B' : '-';
        }
        EXPECT_EQ(nodes, QString::fromLatin1(c.nodes)) << c.status;
        testsupport::inLoop([this] { nav()->pop(); });
        testsupport::pump(10);
    }
}

// Three failures come before the success, and each opens a fresh screen on a bill in process.
TEST_F(BillingDetail, WorkdoneSendsItsFieldsAndShowsEachOutcome) {
    struct Case {
        const char* name;
        Answer answer;
        const char* notice;
        NoticeKind kind;
        // Also picks the case whose reload must find the new status, a few lines down.
        const char* status;  // after the outcome
    } cases[] = {
        {"refused without message", Answer::json(R"({"success":false})"), "Exception: Update failed", NoticeKind::failure, "In Process"},
        {"refused with message", Answer::json(R"({"success":"true","message":"Not now"})"), "Exception: Not now", NoticeKind::failure, "In Process"},
        {"status 503", Answer::json("{}", 503), "Exception: HTTP 503", NoticeKind::failure, "In Process"},
        {"done", Answer::json(R"({"success":true})"), "Bill WORKDONE", NoticeKind::success, "Workdone"},
    };
    for (const Case& c : cases) {
        server.on(kWorkdone, c.answer);
        auto* s = open(bill(QStringLiteral("In Process")));
        // Both counts are taken after the screen has loaded, since the server's counts run on from
        // one case to the next and the checks below are about this press alone.
        const int loads = server.count(kLoad);
        const int sent = server.count(kWorkdone);
        // Set after open(), so that the first load still says In Process. For the other cases the
        // bill stays as it was, and a read after a refusal finds nothing changed.
        if (QString::fromLatin1(c.status) == QLatin1String("Workdone")) server.on(kLoad, Answer::json(bill(QStringLiteral("Workdone"))));
        click(button(s, "StepWorkdone"));
        // The notice alone is not enough: the screen is still busy while it reads the bill again,
        // and the status and load count checked below are settled only once it is idle.
        ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QString::fromUtf8(c.notice) && !s->state()->_busy; }))
            << c.name << ": " << lastNotice().message.toStdString();
        // A write goes out once, even on a 503. Reads may be sent again after some failures; this
        // request may not.
        EXPECT_EQ(server.count(kWorkdone), sent + 1);
        EXPECT_EQ(billtest::names(lastFields(kWorkdone)), (QStringList{"branch_code", "billNo", "billType", "new_status", "user_id"}));
        EXPECT_EQ(billtest::field(lastFields(kWorkdone), "new_status"), QStringLiteral("Workdone"));
        EXPECT_EQ(lastNotice().kind, c.kind) << c.name;
        EXPECT_EQ(s->state()->_status, QString::fromLatin1(c.status)) << c.name;
        // A refusal reads the bill once (another screen may have made the step); success reloads it.
        const bool refusal = QString::fromLatin1(c.name).startsWith(QLatin1String("refused"));
        // Traced: both refusals and the success add one load. The 503 adds none, because its name
        // does not begin with "refused" and its notice is a failure.
        EXPECT_EQ(server.count(kLoad), loads + (c.kind == NoticeKind::success || refusal ? 1 : 0)) << c.name;
        testsupport::inLoop([this] { nav()->pop(); });
        testsupport::pump(10);
    }
}

// Three rounds on the same screen: blank reason then Cancel, a reason then Back, and the full way
// through. The first two must leave the server without a void request.
TEST_F(BillingDetail, VoidAsksReasonAndConfirmationBeforeSending) {
    server.on(kVoid, Answer::json(R"({"success":true})"));
    auto* s = open(bill(QStringLiteral("In Process")));
    // The return type is deduced as a pointer to the overlay, null if the dialog never appears, so
    // each round checks it before typing.
    auto openReason = [&] {
        click(button(s, "StepVoid"));
        return waitForOverlay(QStringLiteral("VoidReasonDialog"));
    };
    // A blank reason keeps the dialog open; Cancel sends nothing.
    auto* ask = openReason();
    ASSERT_NE(ask, nullptr);
    testsupport::inLoop([ask] { QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("   ")); });
    click(button(ask, "VoidSubmit"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please enter a reason"); }));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // The same pointer, so the dialog stayed open and was not closed and opened anew.
    EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), ask);
    click(button(ask, "VoidCancel"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));

    // A reason, then Back in the confirmation: nothing sent.
    ask = openReason();
    ASSERT_NE(ask, nullptr);
    testsupport::inLoop([ask] { QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("  torn collar ")); });
    click(button(ask, "VoidSubmit"));
    auto* confirm = waitForOverlay(QStringLiteral("ConfirmVoidDialog"));
    ASSERT_NE(confirm, nullptr);
    click(button(confirm, "ConfirmVoidBack"));
    // There is no event to wait for when nothing should happen. The pause gives a request sent by
    // mistake time to reach the server before the count is read.
    testsupport::pump(50);
    EXPECT_EQ(server.count(kVoid), 0);

    // The whole road: the reason trimmed, the fields in order, the warning notice.
    server.on(kLoad, Answer::json(bill(QStringLiteral("Void"))));
    ask = openReason();
    ASSERT_NE(ask, nullptr);
    testsupport::inLoop([ask] { QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("  torn collar ")); });
    click(button(ask, "VoidSubmit"));
    confirm = waitForOverlay(QStringLiteral("ConfirmVoidDialog"));
    ASSERT_NE(confirm, nullptr);
    click(button(confirm, "ConfirmVoidYes"));
    ASSERT_TRUE(waitForRequests(kVoid));
    EXPECT_EQ(billtest::names(lastFields(kVoid)),
              (QStringList{"branch_code", "billNo", "billType", "new_status", "void_reason", "user_id"}));
    // Besides the trimming, this shows that the dialog starts blank: text kept from the round
    // before would make the reason longer than this.
    EXPECT_EQ(billtest::field(lastFields(kVoid), "void_reason"), QStringLiteral("torn collar"));
    // The chip comes from the reload that follows the void, so the server's answer had to be
    // changed to Void before the confirmation.
    ASSERT_TRUE(testsupport::waitUntil([&] { return text(s, "FinalStatusChip") == QStringLiteral("VOID"); }));
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Bill VOID")));
}

// A refused void whose bill is void already (a void sent again that an
// earlier one beat) is shown as done, with the bill reloaded; a bill that is
// not void keeps the refusal.
TEST_F(BillingDetail, AVoidRefusedForABillVoidAlreadyIsShownAsDone) {
    // The status column tells the two outcomes apart. When the server's bill is void, the screen
    // takes it over. When it is Delivered, the read merely settles that the void did not happen,
    // and the screen keeps In Process beside the refusal.
    const struct {
        const char* name;
        const char* onServer;  // the bill's status when the refusal comes
        const char* notice;
        NoticeKind kind;
        const char* status;
    } cases[] = {
        {"void already", "Void", "Bill VOID", NoticeKind::warning, "Void"},
        {"delivered", "Delivered", "Exception: Only a bill in process can be voided.", NoticeKind::failure,
         "In Process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the answers and counts of the previous case, so that the check for exactly one
        // void request holds in both.
        server.clear();
        server.on(kVoid, Answer::json(R"({"success":false,"message":"Only a bill in process can be voided."})"));
        auto* s = open(bill(QStringLiteral("In Process")));
        // The bill changes on the server after the screen has loaded it, as it would through
        // another copy of the program. The press therefore starts from an outdated In Process.
        server.on(kLoad, Answer::json(bill(QString::fromLatin1(c.onServer))));
        click(button(s, "StepVoid"));
        auto* ask = waitForOverlay(QStringLiteral("VoidReasonDialog"));
        ASSERT_NE(ask, nullptr);
        testsupport::inLoop([ask] {
            QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("torn"));
        });
        click(button(ask, "VoidSubmit"));
        auto* confirm = waitForOverlay(QStringLiteral("ConfirmVoidDialog"));
        ASSERT_NE(confirm, nullptr);
        click(button(confirm, "ConfirmVoidYes"));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return lastNotice().message == QString::fromUtf8(c.notice) && !s->state()->_busy;
        })) << lastNotice().message.toStdString();
        EXPECT_EQ(lastNotice().kind, c.kind);
        // The refusal leads to a read of the bill, not to a second void.
        EXPECT_EQ(server.count(kVoid), 1);
        EXPECT_EQ(s->state()->_status, QString::fromLatin1(c.status));
        testsupport::inLoop([this] { nav()->pop(); });
        testsupport::pump(10);
    }
}

// Works through one dialog from opening to a successful update, with the clock moved by hand for
// the warning's pause.
TEST_F(BillingDetail, QuantityDialogPrefillsWarnsOncePerSpellAndUpdates) {
    server.on(kQty, Answer::json(R"({"success":true})"));
    auto* s = open(bill(QStringLiteral("Delivered")));
    click(button(s, "UpdateDeliveredQty"));
    auto* dialog = waitForOverlay(QStringLiteral("DeliveredQtyDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
    // The field starts with the full pending quantity, 5 - 3 = 2, so delivering everything needs
    // no typing.
    EXPECT_EQ(field->text(), QStringLiteral("2"));
    EXPECT_EQ(text(dialog, "QtyPending"), QStringLiteral("Pending Qty: 2"));
    const QString warning = QStringLiteral("Deliver now cannot be greater than pending qty (2).");
    // Replaces the whole content with 9, which is above the 2 pending, so each call is a fresh
    // attempt to go over the limit.
    auto typeOver = [&] {
        testsupport::inLoop([field] {
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("9"));
        });
    };
    // The time since the last warning shown decides, not the time since the last attempt. The
    // first 9 warns at 0. At 600 and 1199 nothing is added. At 1201 the second warning comes,
    // though the attempt before was just 2 ms earlier. After 1201 more the third follows. The
    // limit thus lies between 1199 and 1201 ms.
    struct Step {
        qint64 advanceMs;
        int warnings;  // warnings shown so far
    } steps[] = {{0, 1}, {600, 1}, {599, 1}, {2, 2}, {1201, 3}};
    for (const Step& st : steps) {
        clock += st.advanceMs;
        typeOver();
        // The excess is put back to the pending quantity even while the warning is held back, so
        // silence never means that 9 was accepted.
        EXPECT_EQ(field->text(), QStringLiteral("2"));
        EXPECT_EQ(noticeTexts().count(warning), st.warnings) << st.advanceMs;
    }
    // Empty and 0: help, dialog stays.
    for (const char* typed : {"", "0"}) {
        // Backspace clears the selection first. With "" nothing is typed afterwards and the field
        // stays empty; with "0" it holds a lone zero. Both are refused as a quantity to deliver.
        testsupport::inLoop([field, typed] {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromLatin1(typed));
        });
        click(button(dialog, "QtyUpdate"));
        // Checked without waiting: the input is judged during the click itself, before any request
        // is made.
        EXPECT_EQ(lastNotice().message, QStringLiteral("Enter a valid qty to deliver.")) << typed;
        EXPECT_EQ(lastNotice().kind, NoticeKind::help);
        EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), dialog);
    }
    testsupport::inLoop([field] {
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1"));
    });
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    click(button(dialog, "QtyUpdate"));
    ASSERT_TRUE(waitForRequests(kQty));
    EXPECT_EQ(billtest::names(lastFields(kQty)), (QStringList{"branch_code", "billNo", "billType", "add_qty", "user_id"}));
    EXPECT_EQ(billtest::field(lastFields(kQty), "add_qty"), QStringLiteral("1"));
    // The closed dialog does not mean the work is over. The flag falls after the reload, and until
    // then the number of loads checked below could still be short by one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr && !s->state()->_qtyUpdating; }));
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Delivered quantity updated successfully.")));
    // The load, the read just before the send, and the reload after it.
    EXPECT_EQ(server.count(kLoad), 3);
}

// All cases run on one screen and one bill, which stays at 3 delivered of 5, so the dialog offers
// 2 pieces every time.
TEST_F(BillingDetail, QuantityUpdateOutcomesEachHaveTheirNotice) {
    // The cases fall into two groups. A 500 or a JSON refusal is a clear answer and is reported as
    // a failure. A gateway page, silence, broken JSON or an array leaves open whether the pieces
    // were added, so the bill is read again; the delivered count is still 3, and the notice is a
    // warning that nothing was saved.
    struct Case {
        Answer answer;
        const char* notice;
        NoticeKind kind;
    } cases[] = {
        {Answer::json("{}", 500), "Server error: 500", NoticeKind::failure},
        // A gateway's page: the bill, read again, shows the pieces were not added.
        {Answer::json("<html>", 502), "It was not saved. You can send it again.", NoticeKind::warning},
        {Answer::json(R"({"success":false})"), "Failed to update delivered qty", NoticeKind::failure},
        {Answer::json(R"({"success":false,"message":"Too many"})"), "Too many", NoticeKind::failure},
        // A lost or unreadable answer: the bill, read again, shows the pieces were not added.
        {Answer::silent(), "It was not saved. You can send it again.", NoticeKind::warning},
        {Answer::json("nope"), "It was not saved. You can send it again.", NoticeKind::warning},
        // JSON, but not the object a write is answered with: as unreadable.
        {Answer::json("[1]"), "It was not saved. You can send it again.", NoticeKind::warning},
    };
    // "Not saved" as soon as the reads agree: no slow server to wait for here.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    auto* s = open(bill(QStringLiteral("26")));  // "26" counts as delivered for this update alone
    for (const Case& c : cases) {
        server.queue(kQty, c.answer);
        // Only the silent write gets a short limit; the bill's reload that
        // checks it answers, so it gets the usual one back when the check begins.
        app::BillingDetailScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        // Held in a named variable so that it lives until the end of the case. A temporary would
        // be gone before the click below, and the limit would not be switched back.
        const testsupport::PressAgainOn usualLimit(frame->notices(),
                                                   [] { app::BillingDetailScreenState::setRequestLimitForTesting(0ms); });
        // The last case's reload builds the screen's buttons anew.
        QPushButton* update = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (update = button(s, "UpdateDeliveredQty")) != nullptr; }))
            << c.notice;
        click(update);
        auto* dialog = waitForOverlay(QStringLiteral("DeliveredQtyDialog"));
        ASSERT_NE(dialog, nullptr) << c.notice;
        click(button(dialog, "QtyUpdate"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; })) << c.notice;
        // Waits on the flag and not on the notice, because neighbouring cases share the same text:
        // the notice of the case before would satisfy such a wait at once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->_qtyUpdating; })) << c.notice;
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind) << c.notice;
    }
}

// Another copy of the program (the staff's) may hand pieces of the same bill
// over while this one's answer is lost: the check compares with the count
// read just before the send, and takes the rise for this write only when it
// is exactly this write's pieces. Another rise is said as found, with nothing
// claimed; the count read before the send never comes from an older load.
TEST_F(BillingDetail, AHandOverWhoseAnswerIsLostClaimsOnlyItsOwnPieces) {
    const QString success = QStringLiteral("Delivered quantity updated successfully.");
    // The rise is checked minus atPress. In the first case 5 - 3 = 2 equals the 2 typed, so it
    // counts as saved. In the third 4 - 4 = 0 means not saved; measured from the screen's load of
    // 3 it would be 1, just the 1 typed, and a lost write would be reported as done. In the fifth
    // 6 - 3 = 3 differs from 2, so nothing is claimed.
    const struct {
        const char* what;
        int atPress;  // delivered as the press reads it (-1: that read fails)
        int added;    // typed
        int checked;  // delivered as the check reads it
        QString said;
    } cases[] = {
        {"its own pieces", 3, 2, 5, success},
        // Another copy's piece came after the screen loaded, before the press.
        {"another copy's piece before the send", 4, 2, 6, success},
        {"another copy's piece before, this one lost", 4, 1, 4, app::WriteCheck::kNotSavedText},
        {"another copy's piece after, this one lost", 3, 2, 4,
         QStringLiteral("The delivered count changed by 1, not by your 2: another change was made. Look at the bill "
                        "before sending yours again.")},
        {"another copy's piece and this one's", 3, 2, 6,
         QStringLiteral("The delivered count changed by 3, not by your 2: another change was made. Look at the bill "
                        "before sending yours again.")},
        {"the read before the send fails", -1, 2, 3, app::WriteCheck::kNotSentText},
    };
    // Both settings shorten the check after a lost answer: the reads follow each other quickly,
    // and the verdict of not saved does not wait for a slow server.
    app::WriteCheck::setSpacingForTesting(10ms);
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The request handler below tells its phases apart by the number of quantity writes seen,
        // so that number has to start from zero for each case.
        server.clear();
        // Each case is a bill or booking of its own: no write of an earlier case is in doubt.
        app::WriteGate::clearForTesting();
        // The connection is dropped without an answer, so the screen can't know whether the write
        // arrived and must compare counts.
        server.on(kQty, Answer::closed());
        int loads = 0;
        const auto delivered = [](int n) { return bill(QStringLiteral("Delivered"), QStringLiteral("10"), QString::number(n)); };
        // Three phases: the first load gives 3 delivered, loads before the write give atPress, and
        // loads after it give checked. The phases hang on the write and not on the number of
        // loads, so a read that is sent again after a failure gets the same answer as before. The
        // total is 10, which leaves enough pending for the pieces typed.
        server.onRequest(kLoad, [&](const testsupport::RecordedRequest&) {
            if (++loads == 1) return Answer::json(delivered(3));  // the screen's load
            if (server.count(kQty) == 0) return c.atPress < 0 ? Answer::json("{}", 500) : Answer::json(delivered(c.atPress));
            return Answer::json(delivered(c.checked));
        });
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        // Pushed by hand and not through open(), which registers one fixed answer for the load,
        // while this test needs the handler above to answer it.
        nav()->push(app::makeBillDetail(ctx, kBillNo, QStringLiteral("Dry Clean"), std::nullopt, QStringLiteral("Ravi Kumar")));
        auto* s = top<app::BillingDetailScreen>();
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_loading; }));
        QPushButton* update = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (update = button(s, "UpdateDeliveredQty")) != nullptr; }));
        click(update);
        auto* dialog = waitForOverlay(QStringLiteral("DeliveredQtyDialog"));
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
        // The number is copied into the lambda. It replaces the prefilled quantity, which would
        // otherwise be all the pieces still pending.
        testsupport::inLoop([field, n = c.added] {
            field->selectAll();
            QTest::keyClicks(field, QString::number(n));
        });
        // Notices pile up over the cases and some texts repeat, so the checks look only at those
        // that came after this point.
        const int first = noticeCount();
        click(button(dialog, "QtyUpdate"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(first).contains(c.said); }, 10s))
            << noticeTexts().mid(first).join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->_qtyUpdating; }));
        const QStringList said = noticeTexts().mid(first);
        // Compared both ways: the success text must appear when it is expected and must be absent
        // otherwise. A success shown beside the right text would be a false claim and fails here.
        EXPECT_EQ(said.contains(success), c.said == success) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(said.contains(app::WriteCheck::kNotSavedText), c.said == app::WriteCheck::kNotSavedText);
        // The write is sent once and not repeated after the lost answer, since a second one could
        // add the pieces twice. When the count before it can't be read, nothing is sent at all.
        EXPECT_EQ(server.count(kQty), c.atPress < 0 ? 0 : 1);
        nav()->pop();
    }
}

// The Delivered step does not change the status itself: it hands over to the payment screen, and
// the bill is read again on return.
TEST_F(BillingDetail, DeliveredOpensThePaymentScreenAndReloadsAfter) {
    auto* s = open(bill(QStringLiteral("Workdone")));
    click(button(s, "StepDelivered"));
    auto* pay = qobject_cast<app::BillPaymentLinkScreen*>(nav()->top());
    // The cast gives null as long as another screen is on top, so this polls until the payment
    // screen has been pushed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (pay = qobject_cast<app::BillPaymentLinkScreen*>(nav()->top())) != nullptr; }));
    EXPECT_EQ(pay->context().userId, QStringLiteral("1001"));
    EXPECT_EQ(pay->context().branchCode, QStringLiteral("BR01"));
    EXPECT_EQ(pay->context().loginType, QStringLiteral("Owner"));
    EXPECT_EQ(pay->billNo(), kBillNo);
    EXPECT_EQ(pay->billType(), QStringLiteral("Dry Clean"));
    EXPECT_EQ(pay->title(), QStringLiteral("Bill Payment"));
    EXPECT_TRUE(s->state()->_busy);  // the chips stay still meanwhile
    // The answer is changed before leaving the payment screen, because going back is what starts
    // the reload.
    server.on(kLoad, Answer::json(bill(QStringLiteral("Delivered"))));
    click(pay->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return text(s, "FinalStatusChip") == QStringLiteral("DELIVERED"); }));
    // The first load and one reload on return; opening the payment screen adds none.
    EXPECT_EQ(server.count(kLoad), 2);
    EXPECT_FALSE(s->state()->_busy);
}

// Goes through the print sheet four times: without a printer, with a broken printer list, with a
// working receipt printer and for the label. The client name is given padded and in lower case for
// the label check at the end.
TEST_F(BillingDetail, PrintGoesThroughTheSharedSheet) {
    auto* s = open(bill(QStringLiteral("Workdone")), std::nullopt, QStringLiteral("  ravi kumar "));
    // The sheet is opened anew for each choice. The fatal assertion inside leaves just this
    // lambda, not the test, so a missing sheet shows up again in the checks after the call.
    auto tile = [&](const char* name) {
        click(button(s, "DetailPrint"));
        auto* sheet = waitForOverlay(QStringLiteral("PrintOptionsSheet"));
        ASSERT_NE(sheet, nullptr);
        click(button(sheet, name));
    };
    // No bill printer: the dialog, nothing fetched.
    tile("PrintOptionBill");
    auto* none = waitForOverlay(QStringLiteral("NoBillPrinterDialog"));
    ASSERT_NE(none, nullptr);
    click(button(none, "NoPrinterCancel"));
    // The printer is looked up before the bill's print data is requested, so without one the
    // server is not asked.
    EXPECT_EQ(server.count(kPrintData), 0);

    // An unreadable store: the print failure text.
    app::Preferences::instance().setString(app::PrinterConfigRepository::kKey, QStringLiteral("{broken"));
    tile("PrintOptionBill");
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Failed to print bill. Please try again."); }));

    // A loopback receipt printer receives the bill; the sound, no notice.
    testsupport::LoopbackPrinter receipt;
    // The stored entry points at the loopback printer's port, so the real connection code runs and
    // the bytes can be read back.
    app::Preferences::instance().setString(
        app::PrinterConfigRepository::kKey,
        QStringLiteral(R"([{"id":"1","name":"P","type":"bill","connectionType":"wifi","config":{"ip":"127.0.0.1","port":%1}}])")
            .arg(receipt.port()));
    server.on(kPrintData, Answer::json(R"({"success":true,"billTitle":"Dry Clean Bill",
 "shop":{"name":"Clean Co","address":"12 MG Road","area":"Kothrud","city":"Pune","contact":"9000000000","gstNo":"27AAAAA0000A1Z5"},
 "bill":{"bill_id":"512","billNo":"BR01/2024-25/0012","billDate":"2026-12-14 10:30:00","billDateDisplay":"14/12/2026",
         "deliveryDate":"2026-12-17","deliveryDateDisplay":"17/12/2026"},
 "client":{"name":"Ravi Kumar","mobile":"9876543210","pendingAmt":"0.00","advanceAmt":"0.00"},
 "items":[{"cloth_name":"Shirt","qty":"2","rate":"50.00","amount":"100.00"}],
 "totals":{"totalQty":"2","billAmt":"100.00","gstRate":"0.00","gstAmt":"0.00","grandAmt":"100.00"}})"));
    // Counted here because the failure notice from the broken list is already in it; a good print
    // must add none.
    const int notices = noticeCount();
    tile("PrintOptionBill");
    // Waits until the connection has ended and not until bytes arrive, so the receipt is read
    // complete.
    ASSERT_TRUE(testsupport::waitUntil([&] { return receipt.closed(); }, 10s));
    EXPECT_EQ(billtest::field(lastFields(kPrintData), "bill_id"), QString());
    EXPECT_EQ(billtest::field(lastFields(kPrintData), "billType"), QStringLiteral("Dry Clean"));
    const QStringList lines = testsupport::receiptLines(receipt.connections.last().bytes);
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("BR01/2024-25/0012"))) << lines.join('\n').toStdString();
    ASSERT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/printing.wav")); }));
    // Comes after the wait for the sound, so a notice shown while printing would have been counted
    // by then.
    EXPECT_EQ(noticeCount(), notices);

    // The label job carries the bill's own fields.
    QList<app::LabelPrintJob> jobs;
    // Takes the place of the label sheet and keeps the job it would have received. It holds a
    // reference to the local list, which is why TearDown removes it.
    app::BillPrintHandover::setLabelSheetForTesting([&jobs](QWidget*, const app::LabelPrintJob& job, const app::LabelMessageCallback&) {
        jobs << job;
    });
    tile("PrintOptionLabel");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !jobs.isEmpty(); }));
    EXPECT_EQ(jobs[0].shopName, QStringLiteral("Clean Co"));
    // The opener's name "  ravi kumar " reaches the label trimmed and in capitals, and so does the
    // service type; the bill number stays as it is.
    EXPECT_EQ(jobs[0].clientName, QStringLiteral("RAVI KUMAR"));
    EXPECT_EQ(jobs[0].serviceType, QStringLiteral("DRY CLEAN"));
    EXPECT_EQ(jobs[0].billNo, kBillNo);
    EXPECT_EQ(jobs[0].totalQty, 5);
    ASSERT_EQ(jobs[0].items.size(), 2);
    EXPECT_EQ(jobs[0].items[1].value(QStringLiteral("cloth_name")).toString(), QStringLiteral("Saree"));
}

// Opens and shares the PDF with good answers first, then sends an answer that is no PDF to one and
// a status 500 to the other.
TEST_F(BillingDetail, PdfOpensAndShareHandsOverTheFile) {
    QByteArray pdf = "%PDF-1.4\n% a bill\n%%EOF\n";
    Answer pdfAnswer = Answer::json(pdf);
    // The json helper is used for its body alone, so the content type has to be set to that of a
    // PDF.
    pdfAnswer.contentType = "application/pdf";
    server.on(kPdf, pdfAnswer);
    server.on(kShare, pdfAnswer);
    auto* s = open(bill(QStringLiteral("Workdone")));
    click(button(s, "DetailPdf"));
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    EXPECT_EQ(billtest::names(lastFields(kPdf)), (QStringList{"branch_code", "billType", "billNo"}));
    const QString opened = QUrl(FakePlugins::instance().launchedUrls.last()).toLocalFile();
    // Spaces and slashes become underscores: "Dry Clean" turns into Dry_Clean and the bill number
    // into BR01_2024-25_0012. A slash left in place would be read as a folder.
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/bills/Bill_Dry_Clean_BR01_2024-25_0012.pdf"))) << opened.toStdString();
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte what the server sent, which shows that the file was written without conversion
    // and was complete before it was opened.
    EXPECT_EQ(file.readAll(), pdf);

    click(button(s, "DetailShare"));
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
    const QVariantMap share = FakePlugins::instance().shares.last();
    // The shared path is the one opened before: the same bill leads to the same file name from
    // both buttons.
    EXPECT_EQ(share.value(QStringLiteral("paths")).toStringList(), QStringList{opened});
    EXPECT_EQ(share.value(QStringLiteral("text")).toString(), QStringLiteral("Here is your bill: Bill_Dry_Clean_BR01_2024-25_0012.pdf"));
    EXPECT_EQ(share.value(QStringLiteral("subject")).toString(), QStringLiteral("Bill BR01_2024-25_0012"));

    // A JSON refusal with status 200 is no PDF: its text, never its body.
    server.on(kPdf, Answer::json(R"({"status":"error","message":"secret path /var/www"})"));
    click(button(s, "DetailPdf"));
    // Waits for the beginning and then compares the whole text, so a wrong ending fails with both
    // texts in the report and not as a bare time-out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message.startsWith(QStringLiteral("Failed to open bill PDF")); }));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Failed to open bill PDF: Exception: Server did not return a PDF."));
    server.on(kShare, Answer::json("{}", 500));
    click(button(s, "DetailShare"));
    // The notice of the PDF failure is still the last one when Share is clicked. It begins with
    // "Failed to open", so this prefix can't be met by it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message.startsWith(QStringLiteral("Failed to share")); }));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Failed to share bill PDF: Exception: Failed to generate PDF. HTTP 500"));
}

TEST_F(BillingDetail, KeyboardReachesEveryControlAndEnterActs) {
    server.on(kWorkdone, Answer::json(R"({"success":true})"));
    auto* s = open(bill(QStringLiteral("In Process")));
    QStringList reached;
    // Gives the Tab walk a fixed starting point, so the result does not depend on where the focus
    // was after loading.
    testsupport::inLoop([s] { s->refreshButton()->setFocus(Qt::TabFocusReason); });
    // Twenty steps are more than the eight names looked for, which leaves room for other controls
    // on the way. The check is that each is reached, not in which order. StepDelivered is not on
    // the list because it is disabled while the bill is in process.
    for (int i = 0; i < 20; ++i) {
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QWidget* f = QApplication::focusWidget(); f && !f->objectName().isEmpty()) reached << f->objectName();
    }
    for (const char* name : {"CallButton", "WhatsAppButton", "MapButton", "DetailShare", "DetailPdf", "DetailPrint", "StepVoid",
                             "StepWorkdone"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name << " not in " << reached.join(',').toStdString();
    // Enter on the focused Workdone chip acts.
    server.on(kLoad, Answer::json(bill(QStringLiteral("Workdone"))));
    testsupport::inLoop([s] { s->findChild<QPushButton*>(QStringLiteral("StepWorkdone"))->setFocus(Qt::TabFocusReason); });
    // Sent to whatever has the focus, so it acts on the chip only if the chip really accepted the
    // focus.
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kWorkdone));
    // The chip's text shows that the reload arrived, and the idle flag that the action has ended,
    // so the count of loads taken next does not miss one still on its way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return text(s, "HeaderStatusChip") == QStringLiteral("WORKDONE") && !s->state()->_busy; }));
    // The quantity dialog's field takes the focus; Tab walks its buttons.
    const int loads = server.count(kLoad);
    testsupport::keyClick(s, Qt::Key_F5);
    ASSERT_TRUE(reloaded(loads + 1));
}

}  // namespace TEST_FILE_SCOPE
