/*
 * Drives the bill summary screen inside a frame against a scripted server and fake plugins, then
 * checks the requests sent, the widgets shown, the notices raised and the files written. The
 * fixture gives standing answers for the bill lines and the shop details; a test lays queued
 * answers over these for single requests, or replaces them with "on". Most tests open a screen,
 * wait for its first load, run one of its state's tasks to the end and read the result from both
 * state and widgets. The request limit, the button delay and the write check's window are shared
 * statics, so a test that shortens one affects whatever runs after it until the value is set
 * again.
 */
#include "billing_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <type_traits>
#include <unistd.h>

#include "billing/bill_summary_link.h"
#include "billing/bill_summary_screen.h"
#include "shell/write_check.h"
#include "ui/modal_overlay.h"
#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "fake_plugins.h"
#include "press_again.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::BillKind;
using app::NoticeKind;
using billtest::Answer;
using billtest::ScriptedServer;
using testsupport::FakePlugins;

// The summary holds its lines as the bill's line records.
static_assert(std::is_same_v<decltype(app::BillSummaryScreenState::_billItems), QList<app::BillItem>>);
// A line keeps its raw JSON as its base, which is how the table can show a figure in the form the
// server sent it, such as "50.00" beside 100.
static_assert(std::is_base_of_v<app::RawJson, app::BillItem>);

namespace {

// These are the dry-clean paths. The other kinds differ in folder and file word, and their test
// builds the paths itself.
const QString kLoad = QStringLiteral("/applications/varorivova/billing/dryclean/view_dryclean_bill_items.php");
const QString kRemove = QStringLiteral("/applications/varorivova/billing/dryclean/dryclean_item_remove.php");
const QString kShare = QStringLiteral("/applications/varorivova/billing/dryclean/get_dryclean_bill_share.php");
const QString kShop = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
const QString kBillNo = QStringLiteral("BR01/2024-25/0007");

const QByteArray kBill = R"({"success":true,
 "header":{"tot_qty":"5","bill_amt":350.0,"tot_gst_rate":12.5,"tot_gst_amt":43.75,"grand_amt":"393.75"},
 "items":[{"bill_item_no":101,"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":100.0},
          {"bill_item_no":"102","cloth_name":"Saree <b>silk</b>","work_type":"Steam","qty":1.50,"rate":100,"amount":"150"},
          {"bill_item_no":103,"cloth_name":"Coat","work_type":"Normal DC","qty":1,"rate":100,"amount":100}]})";
const QByteArray kAfterRemoval = R"({"status":"success",
 "header":{"tot_qty":3,"bill_amt":"200.00","tot_gst_rate":12.5,"tot_gst_amt":25,"grand_amt":225},
 "items":[{"bill_item_no":101,"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":100.0},
          {"bill_item_no":103,"cloth_name":"Coat","work_type":"Normal DC","qty":1,"rate":100,"amount":100}]})";
const QByteArray kShopAnswer = R"({"status":"success","shop_details":{"user_shopNm":"Quenbys Laundry","user_shop_logo":""}})";

const QString kNetworkText = QStringLiteral("No internet connection. Please check your network and try again.");
const QString kTimeoutText = QStringLiteral("Request timed out. Please try again.");
const QString kShareFailed = QStringLiteral("Failed to share bill PDF. Please try again.");

// The values are positional: user id, branch code, login type, user type, bill id, bill number,
// bill date, delivery date, client name, WhatsApp number. Swapping two of them still compiles,
// since all are strings.
app::BillSummaryRoute route(const QString& billId = QStringLiteral("512"), const QString& billNo = kBillNo) {
    return {QStringLiteral("1001"),       QStringLiteral("BR01"),       QStringLiteral("Owner"),
            QStringLiteral("Owner"),      billId,                       billNo,
            QStringLiteral("14-12-2026"), QStringLiteral("17-12-2026"), QStringLiteral("Ravi Kumar"),
            QStringLiteral("9876543210")};
}

// A real PDF naming the bill, as the server would make it.
QByteArray makePdf(const QString& text) {
    QBuffer buffer;
    // The writer needs an open, writable device before painting starts.
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and the writer after it. The PDF is complete only
        // when painting has ended, so reading the buffer inside the block would give a cut-off
        // file.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(14);
        painter.setFont(font);
        painter.drawText(QPointF(300, 600), text);
    }
    return buffer.data();
}

// Body and content type are set apart from each other, so a case can pair a good PDF with a wrong
// type, or a page of HTML with the PDF type.
Answer pdfAnswer(const QByteArray& pdf, const QByteArray& contentType = "application/pdf") {
    Answer a;
    a.body = pdf;
    a.contentType = contentType;
    return a;
}

QString pdfToText(const QString& file) {
    QProcess p;
    // The "-" sends the text to standard output instead of a file. If the tool cannot start or
    // gives nothing in 15 seconds, the result is empty and the caller's text check fails.
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file, so callers compare
    // with the full expected bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture gives every test its own temporary folder and puts the screen's static test settings
// back to their starting values before the test runs. Standing answers come from the server's
// "on"; "queue" adds an answer that is used up by one request, after which the standing one
// applies again.
class BillSummary : public billtest::BillFrame {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Set before the frame is built, so that anything asking for the temporary folder from
        // then on gets this test's own. The expected paths in privateFolder() rest on it.
        qputenv("TMPDIR", tmp.path().toUtf8());
        BillFrame::SetUp();
        // With no delay the buttons show at once. The test of the Back button raises the delay to
        // keep them hidden.
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        // Zero stands for the usual limit. Tests set a short one around an answer that does not
        // come, and return to zero afterwards.
        app::BillSummaryScreenState::setRequestLimitForTesting(0ms);
        server.on(kLoad, Answer::json(kBill));
        server.on(kShop, Answer::json(kShopAnswer));
    }
    // The frame is taken down first, while TMPDIR still names the test's folder.
    void TearDown() override {
        BillFrame::TearDown();
        qunsetenv("TMPDIR");
    }

    // Pushes a summary and waits until its first load has ended, well or badly. The shop details
    // are a separate request that may still be under way on return, so tests that need them wait
    // for kShop themselves. A load that does not end is reported here, but the screen is still
    // returned.
    app::BillSummaryScreen* open(BillKind kind = BillKind::DryClean, const app::BillSummaryRoute& r = route()) {
        nav()->push(app::makeBillSummary(kind, r));
        auto* s = top<app::BillSummaryScreen>();
        EXPECT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading; }));
        return s;
    }
    // Runs one more load with the given answer and returns when it is finished, so state and
    // widgets can be checked at once. The answer is queued: later loads get the standing one
    // again.
    void load(app::BillSummaryScreen* s, const Answer& answer) {
        server.queue(kLoad, answer);
        testsupport::run(s->state()->fetchBillItems());
    }
    // A closed connection for every request to `path` (the network layer
    // may send a request again once after a close).
    void loseConnection(const QString& path) { server.on(path, Answer::offline()); }
    // The loss is a standing answer, so a repeated request is lost as well; one queued answer
    // would let the repeat succeed. Afterwards kBill becomes the standing answer, replacing any
    // other that a test had set for the lines.
    void loadWithoutConnection(app::BillSummaryScreen* s) {
        loseConnection(kLoad);
        testsupport::run(s->state()->fetchBillItems());
        server.on(kLoad, Answer::json(kBill));
    }
    // The folder name carries the user's numeric id, so users who share one temporary folder get
    // different folders.
    QString privateFolder() const { return tmp.path() + QStringLiteral("/pellomar-") + QString::number(::getuid()); }
    // The name is "ID_" and the bill id when there is one, as in Bill_ID_512.pdf, or else the bill
    // number with its slashes turned into underscores.
    QString billFile(const QString& name) const { return privateFolder() + QStringLiteral("/bills/Bill_") + name + QStringLiteral(".pdf"); }
    // The order here is the order of the expected lists in the tests: quantity, bill amount, tax
    // rate, tax amount, grand amount.
    QStringList totals(app::BillSummaryScreen* s) const {
        return {s->totalQty()->text(), s->billAmt()->text(), s->gstRate()->text(), s->gstAmt()->text(), s->grandAmt()->text()};
    }
    // Starts at column 1 because column 0 holds the Delete action and has no figure to compare.
    // The first text is thus the serial number.
    static QStringList row(app::RowTableView* t, int r) {
        QStringList out;
        for (int c = 1; c < t->rows()->columnCount(); ++c) out << t->text(r, c);
        return out;
    }

    // A member of the fixture, so it outlives TearDown(); its destructor then removes the folder
    // with all shared bills in it.
    QTemporaryDir tmp;
};

}  // namespace

TEST_F(BillSummary, OpensWithTheFieldsInOrderAndShowsTheServerBill) {
    auto* s = open();
    ASSERT_EQ(server.count(kLoad), 1);
    const auto load = lastFields(kLoad);
    // The names are compared as an ordered list, so a field sent in another place fails here even
    // if its value is right.
    EXPECT_EQ(billtest::names(load), (QStringList{"userId", "bill_id", "billNo", "branch_code"}));
    EXPECT_EQ(load[0].second, QStringLiteral("1001"));
    EXPECT_EQ(load[1].second, QStringLiteral("512"));
    EXPECT_EQ(load[2].second, kBillNo);
    EXPECT_EQ(load[3].second, QStringLiteral("BR01"));
    // The end of the bill's load says nothing about the shop request, so the test waits for that
    // request and then for the name to reach the state.
    ASSERT_TRUE(waitForRequests(kShop));
    EXPECT_EQ(lastFields(kShop), (QList<QPair<QString, QString>>{{"userid", "1001"}, {"branch_code", "BR01"}}));
    EXPECT_TRUE(testsupport::waitUntil([s] { return s->state()->_shopName == QStringLiteral("Quenbys Laundry"); }));

    EXPECT_EQ(s->body()->currentWidget(), s->loadedView());
    app::RowTableView* t = s->itemsTable();
    ASSERT_EQ(t->rowCount(), 3);
    // Cells keep the form of the JSON value: the string "50.00" keeps its zeros, the number 100.0
    // shows as "100.0" and the whole number 100 as "100".
    EXPECT_EQ(row(t, 0), (QStringList{"1", "Shirt", "Normal DC", "2", "50.00", "100.0"}));
    // The quantity was sent as the number 1.50 and shows as 1.5. The tags in the cloth name stay
    // visible as typed, so the cell must not treat its text as markup.
    EXPECT_EQ(row(t, 1), (QStringList{"2", "Saree <b>silk</b>", "Steam", "1.5", "100", "150"}));
    EXPECT_EQ(row(t, 2), (QStringList{"3", "Coat", "Normal DC", "1", "100", "100"}));
    EXPECT_EQ(t->rows()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Delete"));
    EXPECT_EQ(t->rows()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Remove"));
    EXPECT_FALSE(s->emptyNotice()->isVisible());
    // The totals have fixed formats, unlike the cells: two decimals for money and a whole
    // percentage, so 12.5 shows as 13.
    EXPECT_EQ(totals(s), (QStringList{"Total Qty: 5", "Bill Amt: 350.00", "GST Rate: 13 %", "GST Amt: 43.75", "Grand Amt: 393.75"}));
    EXPECT_EQ(s->billNoField()->text(), kBillNo);
    EXPECT_EQ(s->billDateField()->text(), QStringLiteral("14-12-2026"));
    EXPECT_EQ(s->deliveryDateField()->text(), QStringLiteral("17-12-2026"));
    EXPECT_EQ(s->clientNameField()->text(), QStringLiteral("Ravi Kumar"));
    EXPECT_TRUE(s->clientNameField()->isReadOnly());
    EXPECT_EQ(noticeCount(), 0);
    EXPECT_EQ(s->advert(), nullptr);  // only for the Standard login type
}

TEST_F(BillSummary, TheItemsTableFillsItsCardAndItsHeadingStaysOverItsCells) {
    // Forty lines are more than either window size can show, which makes the vertical scroll bar
    // appear and take width from the columns.
    QByteArray items;
    // Lines after the first start with a comma. Both uses of %2 are filled by the one arg(i), so
    // the item number and the cloth name agree.
    for (int i = 1; i <= 40; ++i)
        items += QStringLiteral(R"(%1{"bill_item_no":%2,"cloth_name":"Shirt %2","work_type":"Normal DC","qty":1,"rate":"50","amount":"50.00"})")
                     .arg(i == 1 ? "" : ",")
                     .arg(i)
                     .toUtf8();
    server.on(kLoad, Answer::json(R"({"success":true,"header":{"tot_qty":"40","bill_amt":"2000","tot_gst_rate":0,"tot_gst_amt":0,"grand_amt":"2000"},"items":[)" +
                                  items + "]}"));
    for (QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        // The frame gets its size before the screen is opened, so the table is laid out for that
        // width from the start.
        frame->resize(size);
        auto* s = open();
        app::RowTableView* t = s->itemsTable();
        ASSERT_EQ(t->rowCount(), 40);
        ASSERT_TRUE(testsupport::waitUntil([&] { return t->isVisible(); }));
        // The table spans its card (less the card's margins), not a third of it.
        const QWidget* card = t->parentWidget()->parentWidget();
        // The 60 pixels leave room for the card's margins on both sides.
        EXPECT_GE(t->width(), card->width() - 60) << size.width();
        // Every column, Amount last, ends left of the scroll bar.
        const QHeaderView* head = t->horizontalHeader();
        const int last = head->count() - 1;
        // Left edge plus width is the right edge of the last column. If it lies inside the
        // viewport, no column needs sideways scrolling and none is hidden behind the scroll bar.
        EXPECT_LE(head->sectionViewportPosition(last) + head->sectionSize(last), t->viewport()->width()) << size.width();
        // Ctrl+End goes to the last row's last cell: the heading stays over the cells.
        testsupport::inLoop([t] { t->setFocus(Qt::OtherFocusReason); });
        testsupport::keyClick(t, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([t] { return t->currentIndex().row() == 39; }));
        // The header scrolls with its own offset. If that differs from the table's horizontal
        // position, headings stand over the wrong columns; the next check compares the two
        // positions for the last column directly.
        EXPECT_EQ(head->offset(), t->horizontalScrollBar()->value());
        EXPECT_EQ(head->sectionViewportPosition(last), t->columnViewportPosition(last)) << size.width();
        // Shows that the key really scrolled the table, so the heading was checked in a scrolled
        // view.
        EXPECT_GT(t->verticalScrollBar()->value(), 0);
        // The screen is popped before the next size, so the stack does not grow from one size to
        // the next.
        testsupport::inLoop([this] { nav()->pop(); });
    }
}

TEST_F(BillSummary, EachKindUsesItsOwnPathsAndTexts) {
    // Folder and file word are separate because they differ for Washing: its lines come from
    // washing/view_wash_bill_items.php, while Press uses "press" in both places.
    struct Case {
        BillKind kind;
        const char* folder;
        const char* word;
        const char* className;
        const char* title;
    } cases[] = {
        {BillKind::DryClean, "dryclean", "dryclean", "app::DryCleanBillingSummaryScreen", "Dry Clean"},
        {BillKind::Press, "press", "press", "app::PressBillingSummaryScreen", "Press"},
        {BillKind::Washing, "washing", "wash", "app::WashingBillingSummaryScreen", "Washing"},
        {BillKind::Other, "other", "other", "app::OtherBillingSummaryScreen", "Other"},
    };
    for (const auto& c : cases) {
        const QString base = QStringLiteral("/applications/varorivova/billing/%1/").arg(QLatin1String(c.folder));
        const QString word = QString::fromLatin1(c.word);
        const QString load = base + QStringLiteral("view_%1_bill_items.php").arg(word);
        const QString remove = base + QStringLiteral("%1_item_remove.php").arg(word);
        const QString share = base + QStringLiteral("get_%1_bill_share.php").arg(word);
        // Counts are kept by path and the kinds share no path, so the counts below start from zero
        // for each kind. A request to another kind's path would leave these counts short.
        server.on(load, Answer::json(kBill));
        server.on(remove, Answer::json(R"({"success":true})"));
        server.on(share, pdfAnswer(makePdf(QStringLiteral("Bill"))));
        // Opened as the items screen opens it.
        nav()->push(app::makeBillSummaryScreen(c.kind, "1001", "BR01", "Standard", "Owner", "512", kBillNo, "14-12-2026",
                                               "17-12-2026", "Ravi Kumar", "9876543210"));
        auto* s = top<app::BillSummaryScreen>();
        ASSERT_NE(s, nullptr) << c.title;
        // The kinds are subclasses with their own meta-objects, so the class name tells whether
        // the right one was made.
        EXPECT_STREQ(s->metaObject()->className(), c.className);
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading; })) << c.title;
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("BillTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("HeaderTitle"))->text(), QString::fromUtf8(c.title) + " Bill Summary");
        // This route has the Standard login type, which brings the advert; the Owner route of the
        // opening test has none.
        EXPECT_NE(s->advert(), nullptr) << c.title;
        // Goes past the question and starts the removal directly, with the line's index and its
        // item number.
        testsupport::run(s->state()->removeConfirmed(0, QStringLiteral("101")));
        testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
        EXPECT_EQ(server.count(load), 2) << c.title;  // the reload after the removal
        EXPECT_EQ(server.count(remove), 1) << c.title;
        EXPECT_EQ(server.count(share), 1) << c.title;
    }
}

TEST_F(BillSummary, TotalsAreTheServerFiguresInTheirFormats) {
    // Figures may be numbers or strings, with spaces around them or thousands commas: "1,500.00"
    // gives 1500.00. Halves round away from zero as written in decimal: 1.005 gives 1.01, although
    // the nearest double lies just below it, and -0.125 gives -0.13. The quantity 12345678901 does
    // not fit in 32 bits and must come through whole. Null, a boolean, a list, plain words and an
    // absent field count as zero.
    struct Case {
        const char* header;
        QStringList texts;
    } cases[] = {
        {R"("header":{"tot_qty":5.0,"bill_amt":100,"tot_gst_rate":12.5,"tot_gst_amt":12.5,"grand_amt":112.5})",
         {"Total Qty: 5", "Bill Amt: 100.00", "GST Rate: 13 %", "GST Amt: 12.50", "Grand Amt: 112.50"}},
        {R"("header":{"tot_qty":"5.0","bill_amt":"1,500.00","tot_gst_rate":"12.49","tot_gst_amt":1.005,"grand_amt":"1501.005"})",
         {"Total Qty: 5", "Bill Amt: 1500.00", "GST Rate: 12 %", "GST Amt: 1.01", "Grand Amt: 1501.01"}},
        {R"("header":{"tot_qty":"7","bill_amt":2.675,"tot_gst_rate":"0.5","tot_gst_amt":"-2.675","grand_amt":"-0.125"})",
         {"Total Qty: 7", "Bill Amt: 2.68", "GST Rate: 1 %", "GST Amt: -2.68", "Grand Amt: -0.13"}},
        {R"("header":{"tot_qty":12345678901,"bill_amt":"9.995","tot_gst_rate":17.5,"tot_gst_amt":" 0.005 ","grand_amt":1e3})",
         {"Total Qty: 12345678901", "Bill Amt: 10.00", "GST Rate: 18 %", "GST Amt: 0.01", "Grand Amt: 1000.00"}},
        {R"("header":{"tot_qty":null,"bill_amt":"abc","tot_gst_rate":true,"grand_amt":[1]})",
         {"Total Qty: 0", "Bill Amt: 0.00", "GST Rate: 0 %", "GST Amt: 0.00", "Grand Amt: 0.00"}},
        {R"("header":[])", {"Total Qty: 0", "Bill Amt: 0.00", "GST Rate: 0 %", "GST Amt: 0.00", "Grand Amt: 0.00"}},
        {"", {"Total Qty: 0", "Bill Amt: 0.00", "GST Rate: 0 %", "GST Amt: 0.00", "Grand Amt: 0.00"}},
    };
    // One screen serves all the cases, so a zero expected after a case with real figures also
    // proves that old totals are not left standing.
    auto* s = open();
    for (const auto& c : cases) {
        QByteArray body = R"({"success":true,)";
        // A case without header text leaves the key out of the answer altogether, which is
        // different from sending a header of the wrong type.
        if (*c.header) body += QByteArray(c.header) + ",";
        body += R"("items":[{"bill_item_no":1,"cloth_name":"Shirt","qty":1,"rate":10,"amount":10}]})";
        load(s, Answer::json(body));
        EXPECT_EQ(totals(s), c.texts) << c.header;
        EXPECT_EQ(s->itemsTable()->rowCount(), 1) << c.header;  // the lines show whatever the header says
        EXPECT_EQ(s->body()->currentWidget(), s->loadedView());
    }
    // A success whose items are no list: the empty notice and the header's totals.
    load(s, Answer::json(R"({"status":"success","header":{"tot_qty":3},"items":"none"})"));
    // A wrong type for the items is treated as an empty bill, not as a failed load, so the loaded
    // view stays up instead of the error panel.
    EXPECT_EQ(s->body()->currentWidget(), s->loadedView());
    EXPECT_TRUE(s->emptyNotice()->isVisible());
    EXPECT_EQ(s->emptyNotice()->findChild<QLabel*>(QStringLiteral("NoItems"))->text(), QStringLiteral("No items found"));
    EXPECT_EQ(s->totalQty()->text(), QStringLiteral("Total Qty: 3"));
}

TEST_F(BillSummary, LoadFailuresShowTheirTextInThePanel) {
    // An answer that cannot be used (status 500, no JSON, a list at the top, or a broken line)
    // keeps the lines already held. A readable refusal clears them along with the totals. The
    // server's message is shown trimmed, but a blank one or one that gives away a server path is
    // replaced by a general text. "Success" with a capital is not a success.
    struct Case {
        Answer answer;
        const char* panel;
        const char* notice;  // "" for none
        bool linesKept;
    } cases[] = {
        {Answer::json(kBill, 500), "Server is not responding right now. Please try again later.", "", true},
        {Answer::json("<html>Fatal error</html>"), "Invalid server response. Please try again later.", "", true},
        {Answer::json(R"([{"success":true}])"), "Invalid server response. Please try again later.", "", true},
        {Answer::json(R"({"success":false})"), "No items found", "", false},
        {Answer::json(R"({"status":"error","message":null})"), "No items found", "", false},
        {Answer::json(R"({"success":false,"message":"  "})"), "Unable to complete the request. Please try again.", "", false},
        {Answer::json(R"({"success":false,"message":"Fatal error in /applications/x/view.php"})"),
         "Unable to complete the request. Please try again.", "", false},
        {Answer::json(R"({"status":"Success","message":" Bill BR01/7 not found "})"), "Bill BR01/7 not found", "", false},
        {Answer::json(R"({"success":true,"items":[{"cloth_name":"Shirt"},"oops"]})"), "Unable to load bill items. Please try again.",
         "Something went wrong. Please try again.", true},
    };
    auto* s = open();
    for (const auto& c : cases) {
        // A good load comes before each case, so "kept" means three lines and quantity 5, and
        // "cleared" can be told apart from what the case before left behind.
        load(s, Answer::json(kBill));
        // Counted after the good load, so the difference belongs to the case's own answer.
        const int before = noticeCount();
        load(s, c.answer);
        EXPECT_EQ(s->body()->currentWidget(), s->errorView()) << c.panel;
        EXPECT_EQ(s->errorMessage()->text(), QString::fromUtf8(c.panel));
        // The panel may show the server's own words, and plain text keeps markup in them from
        // being rendered.
        EXPECT_EQ(s->errorMessage()->textFormat(), Qt::PlainText);
        EXPECT_EQ(noticeCount(), before + (*c.notice ? 1 : 0)) << c.panel;
        if (*c.notice) {
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
        }
        EXPECT_EQ(s->state()->_billItems.size(), c.linesKept ? 3 : 0) << c.panel;
        EXPECT_EQ(s->state()->_totQty, c.linesKept ? 5 : 0) << c.panel;
        // A bad answer is still an answer: the server was reached, so the screen does not count as
        // offline.
        EXPECT_FALSE(s->state()->_isOffline());
        // Sharing is off while the panel shows, even in the cases where the old lines are still
        // held.
        EXPECT_FALSE(s->shareButton()->isActive());
    }
    // Retry loads again and leaves the panel.
    server.queue(kLoad, Answer::json(kBill));
    // The button starts the load by itself and hands back nothing to run to its end, so the test
    // waits for the view to change.
    s->retryButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([s] { return s->body()->currentWidget() == s->loadedView(); }));
    EXPECT_EQ(s->itemsTable()->rowCount(), 3);
}

TEST_F(BillSummary, TimeOutAndLostConnection) {
    auto* s = open();
    // A short limit only for the answer that never comes.
    app::BillSummaryScreenState::setRequestLimitForTesting(testsupport::kSilenceLimit);
    // The server takes the request and sends nothing, so the load ends only through the limit. The
    // usual limit is put back straight after, or the later loads might run out of time too.
    load(s, Answer::silent());
    app::BillSummaryScreenState::setRequestLimitForTesting(0ms);
    EXPECT_EQ(s->errorMessage()->text(), kTimeoutText);
    // A time-out shows in the panel and as a notice, but it is a failure and not an offline spell:
    // the flag checked below stays false.
    EXPECT_EQ(lastNotice().message, kTimeoutText);
    EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
    EXPECT_FALSE(s->state()->_isOffline());

    // A lost connection: offline, one warning per offline spell.
    const int before = noticeCount();
    loadWithoutConnection(s);
    EXPECT_EQ(s->errorMessage()->text(), kNetworkText);
    // The offline flag belongs to loading. In the tests of removals, shares and shop details it
    // stays false even when their connection closes.
    EXPECT_TRUE(s->state()->_isOffline());
    EXPECT_TRUE(s->offlineBanner()->isOffline());
    EXPECT_EQ(noticeCount(), before + 1);
    EXPECT_EQ(lastNotice().message, kNetworkText);
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // The second loss in a row falls in the same spell, so the notice count must not move.
    loadWithoutConnection(s);
    EXPECT_EQ(noticeCount(), before + 1);

    // Any answer ends the spell; the next loss warns again.
    load(s, Answer::json(kBill));
    EXPECT_FALSE(s->offlineBanner()->isOffline());
    EXPECT_EQ(s->body()->currentWidget(), s->loadedView());
    loadWithoutConnection(s);
    EXPECT_EQ(noticeCount(), before + 2);
}

TEST_F(BillSummary, TheLatestLoadDecides) {
    auto* s = open();
    Answer old = Answer::json(R"({"success":true,"items":[{"bill_item_no":1,"cloth_name":"Old"}]})");
    // The old answer takes 400 ms, long enough for the second load to start and finish before it
    // arrives.
    old.delayMs = 400;
    server.queue(kLoad, old);
    auto first = s->state()->fetchBillItems();
    // The opening load was the first request, so this waits for the second. It must have reached
    // the server before the next answer is queued, or the later load could pick up the old answer.
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    server.queue(kLoad, Answer::json(kAfterRemoval));
    testsupport::run(s->state()->fetchBillItems());
    // Lets the overtaken load end. Its answer has one line and no header, so if it were taken, the
    // table would drop to one row and the quantity to 0 instead of staying at 2 and 3.
    testsupport::run(std::move(first));
    EXPECT_EQ(s->itemsTable()->rowCount(), 2);
    EXPECT_EQ(s->totalQty()->text(), QStringLiteral("Total Qty: 3"));
    // The overtaken load must not leave the loading flag on when it ends.
    EXPECT_FALSE(s->state()->_isLoading);
}

TEST_F(BillSummary, RemovalAsksFirstThenRemovesAndReloads) {
    auto* s = open();
    server.on(kRemove, Answer::json(R"({"success":true})"));
    // Clicks the bin of a row and returns the question it opened, or null when no overlay is open
    // in the screen.
    auto clickDelete = [s](int row) {
        billtest::clickBin(s->itemsTable(), row);
        return app::ModalOverlay::openIn(s);
    };
    // Cancel and Escape answer no.
    app::ModalOverlay* dialog = clickDelete(1);
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Remove Item")));
    // The question shows the quantity as the table does and the amount with two decimals, though
    // the line was sent with "150". The tags of the name stay as typed here too.
    EXPECT_TRUE(texts.contains(QStringLiteral("Remove Saree <b>silk</b> × 1.5, ₹150.00?")));
    dialog->findChild<QPushButton*>(QStringLiteral("RemoveCancel"))->click();
    dialog = clickDelete(1);
    ASSERT_NE(dialog, nullptr);
    testsupport::keyClick(dialog, Qt::Key_Escape);
    // Gives a request wrongly started by Cancel or Escape time to reach the server, so that the
    // zero count below means something.
    testsupport::pump(50);
    EXPECT_EQ(server.count(kRemove), 0);
    EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);

    // Remove: the line goes at once, the reload shows the server's bill.
    Answer reload = Answer::json(kAfterRemoval);
    // The delay holds the reload open long enough to look at the state between the removal and the
    // new bill.
    reload.delayMs = 200;
    server.queue(kLoad, reload);
    dialog = clickDelete(1);
    dialog->findChild<QPushButton*>(QStringLiteral("RemoveConfirm"))->click();
    // The opening load was the first, so the second is the reload. It is sent after the server has
    // confirmed the removal, which means the line has already been dropped.
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    EXPECT_EQ(s->state()->_billItems.size(), 2);  // before the reload has answered
    // Sound and notice wait for the reload to finish, so neither may have come yet.
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    // One notice in all: the two declined questions raised none.
    ASSERT_TRUE(testsupport::waitUntil([this] { return noticeCount() == 1; }));
    EXPECT_EQ(lastFields(kRemove), (QList<QPair<QString, QString>>{
                                       {"bill_id", "512"}, {"billno", kBillNo}, {"bilitmno", "102"}, {"branch_code", "BR01"}}));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Item removed"));
    EXPECT_EQ(lastNotice().kind, NoticeKind::success);
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{QStringLiteral("quenbys_dhwani/delete.wav")});
    // Serial numbers follow the position in the table: Coat was number 3 and moves up to 2.
    EXPECT_EQ(row(s->itemsTable(), 1), (QStringList{"2", "Coat", "Normal DC", "1", "100", "100"}));
    EXPECT_EQ(totals(s), (QStringList{"Total Qty: 3", "Bill Amt: 200.00", "GST Rate: 13 %", "GST Amt: 25.00", "Grand Amt: 225.00"}));
}

// The keyboard road to a removal: into the lines, down to one, Delete, then
// Tab and Space on "Remove" in the dialog.
TEST_F(BillSummary, ALineIsRemovedByKeyboardAlone) {
    auto* s = open();
    server.on(kRemove, Answer::json(R"({"success":true})"));
    // Keyboard focus goes to widgets of the active window, so the frame must be shown and active
    // before any focus check can hold.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    app::RowTableView* lines = s->itemsTable();
    lines->setFocus();
    ASSERT_TRUE(testsupport::focusedIn(lines));
    // Taking the focus makes the first line current, so one Down reaches row 1, the saree with
    // item number 102.
    testsupport::keyClick(lines, Qt::Key_Down);
    ASSERT_EQ(lines->currentIndex().row(), 1);
    testsupport::keyClick(lines, Qt::Key_Delete);
    app::ModalOverlay* dialog = app::ModalOverlay::openIn(s);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), QStringLiteral("RemoveItemDialog"));
    // The question opens with Cancel focused, so a stray Space right after Delete declines the
    // removal. The test waits for this because the Tab below counts from there.
    ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::focusWidget() &&
                                                   QApplication::focusWidget()->objectName() == QStringLiteral("RemoveCancel"); }));
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RemoveConfirm"));
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([this] { return server.count(kRemove) == 1; }));
    // The item number is the third field of the request, after bill id and bill number.
    EXPECT_EQ(lastFields(kRemove).value(2), (QPair<QString, QString>{"bilitmno", "102"}));
}

TEST_F(BillSummary, RemovalOutcomes) {
    // A removal counts as done for the boolean true or the status "success"; the string "true" is
    // a refusal. The order of the cases matters: the status 500 case expects one read because the
    // unreadable answer just before it left the same line as "not saved".
    struct Case {
        Answer answer;
        const char* notice;
        NoticeKind kind;
        bool removed;
        // Reads of the lines: one after a removal; an unreadable answer reads
        // them until three agree; the send after "not saved" reads once first.
        int reads = 0;
    } cases[] = {
        {Answer::json(R"({"success":true,"message":" Shirt removed "})"), "Shirt removed", NoticeKind::success, true, 1},
        {Answer::json(R"({"status":"success","message":"Removed, see /applications/x.php"})"), "Item removed", NoticeKind::success, true, 1},
        {Answer::json("<html><body>500 Internal Server Error</body></html>"), "It was not saved. You can send it again.",
         NoticeKind::warning, false, app::WriteCheck::kAgreeingReads},
        {Answer::json(R"({"success":true})", 500), "Delete failed. Please try again.", NoticeKind::failure, false, 1},
        {Answer::json(R"({"success":"true"})"), "Failed to remove item", NoticeKind::failure, false},
        {Answer::json(R"({"success":false,"message":"Bill already delivered"})"), "Bill already delivered", NoticeKind::failure, false},
        {Answer::json(R"({"status":"error","message":"SQL Exception near x"})"), "Unable to complete the request. Please try again.",
         NoticeKind::failure, false},
    };
    // "Not saved" as soon as the reads agree: no slow server to wait for here.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    auto* s = open();
    for (const auto& c : cases) {
        FakePlugins::instance().sounds.clear();
        const int loads = server.count(kLoad);
        server.queue(kRemove, c.answer);
        testsupport::run(s->state()->removeConfirmed(0, QStringLiteral("101")));
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind) << c.notice;
        // Compares with the count taken before the removal, so reads made for earlier cases do not
        // matter.
        EXPECT_EQ(server.count(kLoad), loads + c.reads) << c.notice;
        EXPECT_EQ(FakePlugins::instance().sounds.size(), c.removed ? 1 : 0) << c.notice;
        EXPECT_EQ(s->state()->_billItems.size(), 3) << c.notice;  // reloaded, or untouched
    }
}

TEST_F(BillSummary, RemovalTimeOutLostConnectionAndOneRequestPerLine) {
    auto* s = open();
    // "Not saved" as soon as the reads agree: no slow server to wait for here.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    // The window is a static shared with later tests. The guard gives the usual one back however
    // this test ends.
    const auto usualWindow = qScopeGuard([] { app::WriteCheck::setUnsettledWindowForTesting(std::nullopt); });
    // A removal whose answer is lost may have happened: the lines, read again, still hold it.
    // A short limit for the lost removal alone: the reads that check it answer, with the usual one.
    app::BillSummaryScreenState::setRequestLimitForTesting(testsupport::kSilenceLimit);
    {
        // The inner block ends the helper's life before the next removal, so its hold on the limit
        // covers the silent answer alone.
        const testsupport::PressAgainOn usualLimit(frame->notices(),
                                                   [] { app::BillSummaryScreenState::setRequestLimitForTesting(0ms); });
        server.queue(kRemove, Answer::silent());
        testsupport::run(s->state()->removeConfirmed(0, QStringLiteral("101")));
    }
    EXPECT_EQ(lastNotice().message, app::WriteCheck::kNotSavedText);
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    EXPECT_FALSE(s->state()->_isOffline());

    // A standing answer, so a repeat by the network layer after the close meets a closed
    // connection as well.
    server.on(kRemove, Answer::closed());
    testsupport::run(s->state()->removeConfirmed(0, QStringLiteral("101")));
    EXPECT_EQ(lastNotice().message, app::WriteCheck::kNotSavedText);
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    EXPECT_FALSE(s->state()->_isOffline());
    // An unsure removal leaves the bill usable: Share and Print stay on.
    EXPECT_TRUE(s->shareButton()->isActive());
    EXPECT_TRUE(s->printButton()->isActive());
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());

    Answer slow = Answer::json(R"({"success":false})");
    // The delay keeps the first removal under way while the second one is asked for.
    slow.delayMs = 200;
    server.on(kRemove, slow);
    const int before = server.count(kRemove);
    auto first = s->state()->removeConfirmed(0, QStringLiteral("103"));
    // The same item number with another index. The second call must end without a request, which
    // shows that removals in progress are told apart by item number and not by row.
    testsupport::run(s->state()->removeConfirmed(2, QStringLiteral("103")));
    testsupport::run(std::move(first));
    EXPECT_EQ(server.count(kRemove), before + 1);
}

TEST_F(BillSummary, SharesTheServerPdfFromAPrivateFolder) {
    auto* s = open(BillKind::DryClean, route(QString(), QStringLiteral("B/24-25/0007")));
    // The content type matches without regard to case, and what follows the semicolon is ignored.
    server.on(kShare, pdfAnswer(makePdf(QStringLiteral("Bill B/24-25/0007 for Ravi Kumar")), "Application/PDF; charset=binary"));
    s->shareButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isSharing; }));
    // The request carries the bill number with its slashes. They are replaced in the file name
    // alone, where they would otherwise mean folders.
    EXPECT_EQ(lastFields(kShare), (QList<QPair<QString, QString>>{
                                      {"bill_id", ""}, {"billNo", "B/24-25/0007"}, {"branch_code", "BR01"}}));
    const QString file = billFile(QStringLiteral("B_24-25_0007"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(pdfToText(file).contains(QStringLiteral("Bill B/24-25/0007 for Ravi Kumar")));
    // Qt reports the rights of the current user beside those of the owner, so the user bits are
    // masked out. What remains must be exactly read, write and enter for the owner (mode 0700),
    // with nothing for group or others.
    for (const QString& folder : {privateFolder(), privateFolder() + QStringLiteral("/bills")})
        EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << folder.toStdString();
    ASSERT_EQ(FakePlugins::instance().shares.size(), 1);
    const QVariantMap shared = FakePlugins::instance().shares.first();
    EXPECT_EQ(shared.value("method").toString(), QStringLiteral("shareFiles"));
    EXPECT_EQ(shared.value("paths").toStringList(), QStringList{file});
    EXPECT_EQ(shared.value("text").toString(), QStringLiteral("Here is your bill: Bill_B_24-25_0007.pdf"));
    EXPECT_EQ(shared.value("subject").toString(), QStringLiteral("Bill B_24-25_0007"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Bill shared successfully."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::success);

    // By bill id; the same bill again replaces its file; a dismissed sheet is no failure.
    FakePlugins::instance().shareTaken = false;
    for (const char* text : {"First copy of bill 512", "Second copy of bill 512"}) {
        server.on(kShare, pdfAnswer(makePdf(QString::fromLatin1(text))));
        // With a bill id given, the file is named after the id, although the bill number is passed
        // as well. Both rounds therefore write Bill_ID_512.pdf.
        testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
        EXPECT_EQ(lastNotice().message, QStringLiteral("Bill shared successfully."));
    }
    // The tool ends its page with a form feed, which trimming removes. Only the second text may be
    // left, so the file was replaced and not added to.
    EXPECT_EQ(pdfToText(billFile(QStringLiteral("ID_512"))).trimmed(), QStringLiteral("Second copy of bill 512"));
}

TEST_F(BillSummary, RefusedSharesLeaveNoFileAndKeepTheOldOne) {
    auto* s = open();
    const QByteArray pdf = makePdf(QStringLiteral("Bill 512"));
    // A share needs a good status, the PDF content type and a body that starts with the PDF
    // signature. Each refused answer fails at least one of these, for example a real PDF sent as
    // application/octet-stream, or one with an "x" in front. A time-out is a warning with its own
    // text; the others are failures.
    struct Case {
        Answer answer;
        const QString& notice;
        NoticeKind kind;
    } cases[] = {
        {pdfAnswer("<html>Not found</html>", "text/html"), kShareFailed, NoticeKind::failure},
        {[&] { Answer a = pdfAnswer(pdf); a.status = 500; return a; }(), kShareFailed, NoticeKind::failure},
        {pdfAnswer("<html>Session expired</html>"), kShareFailed, NoticeKind::failure},
        {pdfAnswer(pdf, "application/octet-stream"), kShareFailed, NoticeKind::failure},
        // A page that mentions the signature somewhere is still no PDF.
        {pdfAnswer("<html><body>Download failed: %PDF-1.4 expected</body></html>"), kShareFailed, NoticeKind::failure},
        {pdfAnswer("x" + pdf), kShareFailed, NoticeKind::failure},
        {Answer::closed(), kShareFailed, NoticeKind::failure},
        {Answer::silent(), kTimeoutText, NoticeKind::warning},
    };
    for (const auto& c : cases) {
        // A standing answer, since a request may be sent again after a closed connection.
        server.on(kShare, c.answer);
        // A short limit only for the answer that never comes.
        app::BillSummaryScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
        EXPECT_EQ(lastNotice().message, c.notice);
        EXPECT_EQ(lastNotice().kind, c.kind);
        // Checked after every case, before any good share in this test, so a file here could only
        // come from a refused answer.
        EXPECT_FALSE(QFileInfo::exists(billFile(QStringLiteral("ID_512"))));
        EXPECT_FALSE(s->state()->_isSharing);
        EXPECT_FALSE(s->state()->_isOffline());  // sharing never changes it
    }
    EXPECT_TRUE(FakePlugins::instance().shares.isEmpty());
    app::BillSummaryScreenState::setRequestLimitForTesting(0ms);

    // White space before the signature is allowed.
    server.queue(kShare, pdfAnswer("\r\n \t" + pdf));
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    // The file holds the body byte for byte, with the leading white space still in it.
    EXPECT_EQ(readFile(billFile(QStringLiteral("ID_512"))), "\r\n \t" + pdf);
    // Clears the file and the recorded share, so the next part starts as if nothing had been
    // shared.
    QFile::remove(billFile(QStringLiteral("ID_512")));
    FakePlugins::instance().shares.clear();

    // A good file stays whole when a later share is refused.
    server.queue(kShare, pdfAnswer(pdf));
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    ASSERT_EQ(readFile(billFile(QStringLiteral("ID_512"))), pdf);
    // Half of the PDF still begins with the signature, so it is the text/plain type that gets this
    // answer refused. Had it been written, the old file would be cut in half.
    server.queue(kShare, pdfAnswer(pdf.left(pdf.size() / 2), "text/plain"));
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    EXPECT_EQ(readFile(billFile(QStringLiteral("ID_512"))), pdf);
    // The bill is the one file in the folder, so neither good nor refused shares leave temporary
    // files behind.
    EXPECT_EQ(QDir(privateFolder() + QStringLiteral("/bills")).entryList(QDir::Files), QStringList{"Bill_ID_512.pdf"});

    // A share sheet that cannot be offered.
    auto* messenger = testsupport::testEngine()->messenger();
    // Takes the place of the fake share plugin and answers with an error: the PDF arrives in
    // order, but the sheet cannot open.
    messenger->setMethodHandler(QString::fromLatin1(engine::channels::kShare),
                                [](const QString&, const QVariant&, engine::ReplyFn reply) {
                                    reply(engine::ChannelResult::error(QStringLiteral("unavailable")));
                                });
    server.queue(kShare, pdfAnswer(pdf));
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    // The engine is shared between tests, so the fake's own handlers go back in before the result
    // is checked.
    FakePlugins::instance().install(testsupport::testEngine());
    EXPECT_EQ(lastNotice().message, kShareFailed);
}

TEST_F(BillSummary, ThePrivateFolderIsTheUsersOwn) {
    auto* s = open();
    server.on(kShare, pdfAnswer(makePdf(QStringLiteral("Bill 512"))));
    // Someone has put a link where the private folder goes.
    QTemporaryDir elsewhere;
    // The link points to a folder this user owns and can write to, so ordinary writing would
    // succeed. The share has to notice that the path is a link.
    ASSERT_TRUE(QFile::link(elsewhere.path(), privateFolder()));
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    EXPECT_EQ(lastNotice().message, kShareFailed);
    // Nothing may have been written through the link, not even the bills folder.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(FakePlugins::instance().shares.isEmpty());

    // A folder of this user's that others can read is closed to them first.
    QFile::remove(privateFolder());
    ASSERT_TRUE(QDir().mkdir(privateFolder()));
    // Set explicitly, because the rights that mkdir gives depend on the process's umask. This is
    // mode 0755, open for others to read and enter.
    QFile::setPermissions(privateFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    testsupport::run(s->state()->shareBill(QStringLiteral("512"), kBillNo));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Bill shared successfully."));
    EXPECT_FALSE(QFileInfo(privateFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup));
}

TEST_F(BillSummary, ShareAndPrintOnlyWhenReady) {
    Answer slow = Answer::json(kBill);
    slow.delayMs = 300;
    server.queue(kLoad, slow);
    Answer pdf = pdfAnswer(makePdf(QStringLiteral("Bill 512")));
    pdf.delayMs = 300;
    server.on(kShare, pdf);
    // Pushed directly, because open() would wait for the load to end and this part looks at the
    // screen while it is loading.
    nav()->push(app::makeBillSummary(BillKind::DryClean, route()));
    auto* s = top<app::BillSummaryScreen>();
    ASSERT_TRUE(testsupport::waitUntil([s] { return s->backButton()->isVisible(); }));
    // The keys go to the bill number field, so they have to work as shortcuts of the screen and
    // not as keys of a focused button.
    auto ctrl = [s](Qt::Key key) { testsupport::keyClick(s->billNoField(), key, Qt::ControlModifier); };

    // Loading: Share and Print are off, and so are their keys.
    EXPECT_TRUE(s->state()->_isLoading);
    EXPECT_EQ(s->body()->currentWidget(), s->loadingView());
    EXPECT_FALSE(s->shareButton()->isActive());
    EXPECT_FALSE(s->printButton()->isActive());
    EXPECT_TRUE(s->backButton()->isActive());
    ctrl(Qt::Key_S);
    ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading; }));
    // Counted after the load has ended: the key pressed while loading is dropped, not kept and
    // carried out later.
    EXPECT_EQ(server.count(kShare), 0);
    EXPECT_TRUE(s->shareButton()->isActive());
    EXPECT_TRUE(s->printButton()->isActive());

    // Offline.
    loadWithoutConnection(s);
    EXPECT_FALSE(s->shareButton()->isActive());
    EXPECT_FALSE(s->printButton()->isActive());
    ctrl(Qt::Key_S);
    // Time for a wrongly started share to reach the server before the count is read.
    testsupport::pump(50);
    EXPECT_EQ(server.count(kShare), 0);

    // Ready again: one share at a time, whatever is pressed meanwhile.
    load(s, Answer::json(kBill));
    ctrl(Qt::Key_S);
    // The flag is on as soon as the key has been handled, before the server answers. That leaves
    // no gap in which a second press could start another share.
    EXPECT_TRUE(s->state()->_isSharing);
    EXPECT_TRUE(s->shareButton()->isBusy());
    EXPECT_EQ(s->shareButton()->text(), QStringLiteral("Sharing..."));
    EXPECT_FALSE(s->shareButton()->isActive());
    ctrl(Qt::Key_S);
    s->shareButton()->click();
    s->shareButton()->setFocus();
    // The third way in, after the shortcut and the click: Return on the focused button. All three
    // must be ignored while the share runs.
    testsupport::keyClick(s->shareButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isSharing; }));
    EXPECT_EQ(server.count(kShare), 1);
    EXPECT_EQ(s->shareButton()->text(), QStringLiteral("Share"));

    // The print hand-over's flag disables Print.
    s->state()->setPrinting(true);
    EXPECT_FALSE(s->printButton()->isActive());
    EXPECT_EQ(s->printButton()->text(), QStringLiteral("Printing..."));
}

TEST_F(BillSummary, BackOpensAFreshItemsScreenForTheSameBill) {
    // A minute's delay keeps the buttons hidden for the first part, so the shortcut is tried
    // without a visible Back button.
    app::BillSummaryScreenState::setShowButtonsDelayForTesting(60000);
    // Held by a guard: once it is gone a fresh screen may take its address.
    QPointer<app::DryCleanBillingDetailScreen> items =
        new app::DryCleanBillingDetailScreen(app::BillRoute{"1001", "BR01", "Owner", "Owner", "512", kBillNo,
                                                            "14-12-2026", "17-12-2026", "Ravi Kumar", "9876543210",
                                                            QStringLiteral("BK-77")});
    nav()->push(items);
    // The summary is on top as soon as this returns, so it can be read without waiting.
    items->state()->viewSummary();
    auto* s = top<app::BillSummaryScreen>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading; }));
    const app::BillSummaryRoute& r = s->state()->route();
    // Every field of the route is compared, since a mix-up between two strings on the way would
    // not show in any other way.
    EXPECT_EQ((QStringList{r.userId, r.branchCode, r.loginType, r.userType, r.billId, r.billNo, r.bdate, r.delidate,
                           r.clientName, r.whatsappNo}),
              (QStringList{"1001", "BR01", "Owner", "Owner", "512", kBillNo, "14-12-2026", "17-12-2026", "Ravi Kumar",
                           "9876543210"}));

    // Ctrl+B works before the buttons are shown.
    EXPECT_FALSE(s->backButton()->isVisible());
    testsupport::keyClick(s->clientNameField(), Qt::Key_B, Qt::ControlModifier);
    auto* again = top<app::BillItemsScreen>();
    ASSERT_NE(again, nullptr);
    // Going back pushes a new items screen instead of popping to the old one, which stays further
    // down the stack.
    ASSERT_NE(again, items.data());
    EXPECT_STREQ(again->metaObject()->className(), "app::DryCleanBillingDetailScreen");
    const app::BillRoute& back = again->state()->route();
    EXPECT_EQ((QStringList{back.userId, back.branchCode, back.loginType, back.userType, back.billId, back.billNo, back.bdate,
                           back.delidate, back.clientName, back.whatsappNo}),
              (QStringList{"1001", "BR01", "Owner", "Owner", "512", kBillNo, "14-12-2026", "17-12-2026", "Ravi Kumar",
                           "9876543210"}));
    // The first items screen was given a booking number, but the summary's route has no place for
    // it, so the fresh screen comes without one.
    EXPECT_FALSE(back.bookingNo.has_value());

    // View Bill again: items, summary, items, summary above the dashboard.
    app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
    again->state()->viewSummary();
    auto* second = top<app::BillSummaryScreen>();
    ASSERT_NE(second, nullptr);
    const auto screens = nav()->screens();
    // The dashboard is at index 0, followed by the four screens pushed so far.
    ASSERT_EQ(screens.size(), 5);
    EXPECT_EQ(screens[1], items);
    EXPECT_EQ(screens[2], s);
    EXPECT_EQ(screens[3], again);
    EXPECT_EQ(screens[4], second);

    // Enter on the focused Back button pushes one more.
    ASSERT_TRUE(testsupport::waitUntil([second] { return second->backButton()->isVisible(); }));
    second->backButton()->setFocus();
    testsupport::keyClick(second->backButton(), Qt::Key_Return);
    // Back adds a screen here as well: five before, six after.
    EXPECT_EQ(nav()->depth(), 6);
    EXPECT_NE(top<app::BillItemsScreen>(), nullptr);
}

TEST_F(BillSummary, AClosedScreenStaysSilentButItsShareCompletes) {
    auto* s = open();
    Answer removal = Answer::json(R"({"success":true})");
    removal.delayMs = 300;
    server.on(kRemove, removal);
    Answer pdf = pdfAnswer(makePdf(QStringLiteral("Bill 512")));
    pdf.delayMs = 300;
    server.on(kShare, pdf);
    // On an open screen this answer raises the "Something went wrong" notice, as the load failures
    // test shows. It makes a late notice from a closed screen detectable.
    Answer broken = Answer::json(R"({"success":true,"items":["oops"]})");
    broken.delayMs = 300;
    server.queue(kLoad, broken);
    // Reckoned before the load is started: the requests so far plus the one about to be sent.
    const int loads = server.count(kLoad) + 1;
    s->state()->fetchBillItems();
    s->state()->removeConfirmed(0, QStringLiteral("101"));
    s->state()->shareBill(QStringLiteral("512"), kBillNo);
    // All three requests must be at the server before the screen closes. Otherwise the test might
    // close it before there was anything left to complete.
    ASSERT_TRUE(waitForRequests(kShare) && waitForRequests(kRemove) && waitForRequests(kLoad, loads));
    const int notices = noticeCount();

    QPointer<app::BillSummaryScreen> gone(s);
    nav()->pop();
    // The guarded pointer turns null when the screen is deleted, so from here on the answers meet
    // a screen that is gone and not just hidden.
    ASSERT_TRUE(testsupport::waitUntil([&] { return gone.isNull(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().shares.size() == 1; }));
    // Longer than the 300 ms delays, so the late answers have had time to arrive before silence is
    // checked.
    testsupport::pump(400);
    EXPECT_TRUE(QFileInfo::exists(billFile(QStringLiteral("ID_512"))));
    EXPECT_EQ(noticeCount(), notices);
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    EXPECT_EQ(server.count(kLoad), loads);  // no reload after the removal
}

TEST_F(BillSummary, ShopNameStandsWithoutItsLogo) {
    auto* s = open();
    // The opening request must be at the server before the cases change the standing answers, or
    // it could be given one of theirs.
    ASSERT_TRUE(waitForRequests(kShop));
    // The logo name "logo one.png" has a space, which is sent as %20 in the path.
    const QString logoPath = QStringLiteral("/applications/user_logos/logo%20one.png");
    // The name is taken as soon as the shop's answer is read, and a silent or missing logo does
    // not undo it. A success without a name empties it; a refusal, a bad status, an unreadable
    // answer or none at all leaves the name that was there.
    struct Case {
        Answer shop;
        Answer logo;
        const char* name;
    } cases[] = {
        {Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenbys","user_shop_logo":"logo one.png"}})"),
         Answer::silent(), "Quenbys"},
        {Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenbys 2","user_shop_logo":"logo one.png"}})"),
         Answer::json("missing", 404), "Quenbys 2"},
        {Answer::json(R"({"status":"success","shop_details":{"user_shopNm":null}})"), Answer::silent(), ""},
        {Answer::json(R"({"status":"success"})"), Answer::silent(), ""},
        {Answer::json(R"({"status":"error","shop_details":{"user_shopNm":"Quenbys"}})"), Answer::silent(), "before"},
        {Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenbys"}})", 500), Answer::silent(), "before"},
        {Answer::json("<html/>"), Answer::silent(), "before"},
        {Answer::closed(), Answer::silent(), "before"},
        {Answer::silent(), Answer::silent(), "before"},
    };
    for (const auto& c : cases) {
        // Nearly every case has an answer that never comes: a short limit for those alone.
        app::BillSummaryScreenState::setRequestLimitForTesting(c.shop.never || c.logo.never ? testsupport::kSilenceLimit
                                                                                            : 0ms);
        // A known value before each case, so that "left alone" and "emptied" can be told apart.
        s->state()->_shopName = QStringLiteral("before");
        server.on(kShop, c.shop);
        server.on(logoPath, c.logo);
        const int before = noticeCount();
        testsupport::run(s->state()->_fetchShopDetails());
        EXPECT_EQ(s->state()->_shopName, QString::fromUtf8(c.name));
        // Shop details fail quietly: no notice, no offline flag and no error panel.
        EXPECT_EQ(noticeCount(), before);
        EXPECT_FALSE(s->state()->_isOffline());
        EXPECT_FALSE(s->state()->_hasError());
    }
    // The first two cases name a logo, and each must ask for it exactly once.
    ASSERT_EQ(server.count(logoPath), 2);
    EXPECT_EQ(server.requestsTo(logoPath).first().method, "GET");
}

// A bill of many lines: a line's bin pressed and released at one point of the
// screen removes that line (the request names it, and so does the question),
// whatever the scroll, the focus or the current cell; the view does not move
// between the press and the release.
TEST_F(BillSummary, ALinesBinRemovesThatLineWhateverTheScrollFocusOrCurrentCell) {
    QByteArray items;
    // Number, name and amount all follow from the position: row 44 is Bedsheet 45, item 5045,
    // amount 225. A wrong line would therefore show in the question as well as in the request.
    for (int i = 1; i <= 90; ++i)
        items += QStringLiteral("%1{\"bill_item_no\":%2,\"cloth_name\":\"Bedsheet %3\",\"work_type\":\"Normal DC\",\"qty\":1,"
                                "\"rate\":%4,\"amount\":%4}")
                     .arg(i > 1 ? QStringLiteral(",") : QString())
                     .arg(5000 + i)
                     .arg(i)
                     .arg(i * 5)
                     .toUtf8();
    const QByteArray manyLines = R"({"success":true,"header":{"tot_qty":"90","bill_amt":"0","grand_amt":"0"},"items":[)" +
                                 items + "]}";
    // A standing answer, so each case and each reload sees all 90 lines; a confirmed removal does
    // not shorten the bill for the next case.
    server.on(kLoad, Answer::json(manyLines));
    server.on(kRemove, Answer::json(R"({"success":true})"));
    ASSERT_TRUE(testsupport::showActive(frame.get()));

    auto wheelDown = [](app::RowTableView* t, int notches) {
        for (int i = 0; i < notches; ++i)
            testsupport::inLoop([t] {
                const QPointF at = QRectF(t->viewport()->rect()).center();
                // An angle of -120 is one notch of the wheel downwards. The event goes straight to
                // the viewport and moves neither the focus nor the current cell.
                QWheelEvent wheel(at, t->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(t->viewport(), &wheel);
            });
    };
    // Each case puts the table into another state of scroll, focus and current cell before the bin
    // is pressed.
    struct Case {
        const char* name;
        std::function<void(app::BillSummaryScreen*, app::RowTableView*)> before;
    } const cases[] = {
        {"no current cell, scrolled by the bar",
         [](auto*, app::RowTableView* t) { t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum() * 2 / 3); }},
        {"a current cell, then scrolled by the bar",
         [](app::BillSummaryScreen* s, app::RowTableView* t) {
             t->setFocus();
             testsupport::keyClick(t, Qt::Key_Down);
             testsupport::keyClick(t, Qt::Key_Down);
             ASSERT_EQ(t->currentIndex().row(), 2);
             // Takes the focus away again. The press on the bin then returns it to a table whose
             // current cell, row 2, is out of view, and the view must not jump back to that cell.
             s->setFocus();
             t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum() / 2);
         }},
        {"no current cell, after a wheel scroll", [&](auto*, app::RowTableView* t) { wheelDown(t, 12); }},
        {"after Ctrl+End",
         [](app::BillSummaryScreen* s, app::RowTableView* t) {
             // Here the current cell is at the very end and the focus is moved away afterwards, so
             // the press again finds a table without focus.
             t->setFocus();
             testsupport::keyClick(t, Qt::Key_End, Qt::ControlModifier);
             ASSERT_EQ(t->currentIndex().row(), 89);
             s->setFocus();
         }},
    };
    int removals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open();
        app::RowTableView* t = s->itemsTable();
        ASSERT_EQ(t->rowCount(), 90);
        s->setFocus();
        // A failed ASSERT inside this function leaves just the function, not the test; the checks
        // that follow still run.
        c.before(s, t);
        testsupport::pump(20);
        ASSERT_GT(t->verticalScrollBar()->value(), 0) << "the case must start scrolled away from the first line";
        // The line in the middle of the view, pressed and released where its bin is drawn now.
        const int line = t->rowAt(t->viewport()->height() / 2);
        ASSERT_GT(line, 0);
        // Worked out once and used for both press and release, as with a real hand that holds
        // still. If the view moved in between, the point would lie on another line's bin.
        const QPoint at = t->actionRect(line).center();
        const int scrolled = t->verticalScrollBar()->value();
        testsupport::inLoop([&] { QTest::mousePress(t->viewport(), Qt::LeftButton, {}, at); });
        // Lets the effects of the press, such as a change of focus and any scrolling it causes,
        // happen before the release is sent.
        testsupport::pump(20);
        EXPECT_EQ(t->verticalScrollBar()->value(), scrolled) << "the view scrolled between press and release";
        testsupport::inLoop([&] { QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, at); });
        app::ModalOverlay* dialog = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = app::ModalOverlay::openIn(s)) != nullptr; }));
        QStringList texts;
        for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
        // Unlike the saree's question, this one has no "×" part, as the quantity is 1. For row 44
        // it reads "Remove Bedsheet 45, ₹225.00?".
        EXPECT_TRUE(texts.contains(QStringLiteral("Remove Bedsheet %1, ₹%2.00?").arg(line + 1).arg((line + 1) * 5)))
            << texts.join(QStringLiteral(" | ")).toStdString();
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("RemoveConfirm"));
        ASSERT_NE(confirm, nullptr);
        testsupport::mouseClick(confirm, Qt::LeftButton);
        // The server's count runs on over all the cases, so the expected number grows by one with
        // each.
        ASSERT_TRUE(waitForRequests(kRemove, ++removals));
        // Rows count from 0 and the item numbers from 5001, hence the extra one: row 44 must send
        // 5045.
        EXPECT_EQ(billtest::field(lastFields(kRemove), QStringLiteral("bilitmno")), QString::number(5000 + line + 1));
    }
}

}  // namespace TEST_FILE_SCOPE
