/*
 * Drives the bill items screen through its real widgets and state against a scripted HTTP server,
 * and checks what it sends, shows and announces. The fixture installs good answers for the lists,
 * the rate and the lines of every bill kind; a test then replaces single answers, opens the screen
 * and acts on it by calls, keys or clicks. Answers must be in place before the screen is opened,
 * because opening already sends requests. Recorded requests and notices pile up within a test, so
 * loops clear the server or compare with a count taken beforehand.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "billing/bill_summary_screen.h"
#include "ui/cloth_picker.h"
#include "billing/work_type_picker.h"
#include "billing_test_support.h"
#include "scripted_server.h"
#include "shell/write_check.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;
using app::NoticeKind;
using testsupport::RecordedRequest;

namespace {

const QString kCloths = app::BillKinds::kClothListPath;
const QString kRate = app::BillKinds::kClothRatePath;
// Four entries, one with spaces around its name; tests count four cloths after loading, so a
// changed number of entries must be carried over to StartRequestsOfEachKind.
const QByteArray kClothBody =
    R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"},{"cloth_name":" Coat "},{"cloth_name":"T-Shirt"}]})";
// One row carries the rates of all kinds, in mixed JSON types: press_rate is a number, the others
// are strings. job_rate and other_rate differ on purpose: the Other kind must show 80, so a mix-up
// of the two would be seen as 85.
const QByteArray kRateBody =
    R"({"status":"success","bills":[{"dc_rate":"120.00","press_rate":15,"wash_rate":"40","job_rate":"80","other_rate":"85"}]})";
const QString kNetworkText = QStringLiteral("No internet connection. Please check your network and try again.");

// Builds a work type answer whose keys carry the kind's prefix, so a prefix of dc gives dc_type,
// dc_color and dc_icon_url. Names are put into the JSON unescaped and must therefore hold no quote
// or backslash.
QByteArray typesBody(BillKind kind, const QStringList& names) {
    const QString p = app::BillKinds::of(kind).workTypePrefix;
    QStringList rows;
    for (const QString& n : names)
        rows << QStringLiteral(R"({"%1_type":"%2","%1_color":"#4CAF50","%1_icon_url":""})").arg(p, n);
    // The joined rows are inserted last, so a percent sign in a work type name is not taken for a
    // placeholder.
    return QStringLiteral(R"({"status":"success","data":[%1]})").arg(rows.join(QLatin1Char(','))).toUtf8();
}

// Fixture that gives each test a frame with a fully working server, so that a test scripts only
// the answer it is about.
class BillItems : public BillFrame {
protected:
    void SetUp() override {
        // The base set-up comes first, so that the answers below are installed on a frame that is
        // already prepared.
        BillFrame::SetUp();
        server.on(kCloths, Answer::json(kClothBody));
        server.on(kRate, Answer::json(kRateBody));
        for (BillKind k : app::BillKinds::all()) {
            const auto& info = app::BillKinds::of(k);
            // The default work type is in the list and stands first, so the screen ends on it by
            // either rule, the match with the default or the first entry. Express is the second
            // choice that tests use to show a change.
            server.on(info.workTypesPath, Answer::json(typesBody(k, {info.defaultWorkType, QStringLiteral("Express")})));
            server.on(info.addLinePath(), Answer::json(R"({"status":"success"})"));
            // The bill's lines, read before a line is sent so that a lost answer can be told: none yet.
            server.on(info.viewItemsPath(), Answer::json(R"({"status":"success","items":[]})"));
        }
    }
    // Pushes a screen with a fixed route, of which only the booking varies, and returns once both
    // start requests have ended. It also returns for a failed cloth list, since showContent is
    // then true for the error panel as well. A timeout is recorded as a failure but does not stop
    // the test.
    app::BillItemsScreen* open(BillKind kind, std::optional<QString> booking = std::nullopt) {
        app::BillRoute r{QStringLiteral("1001"), QStringLiteral("BR01"),     QStringLiteral("Owner"),
                         QStringLiteral("Owner"), QStringLiteral("77"),      QStringLiteral("BR01/2025-26/000005"),
                         QStringLiteral("01-04-2025"), QStringLiteral("04-04-2025"), QStringLiteral("Asha Rao"),
                         QStringLiteral("9876543210"), booking};
        auto* s = app::makeBillItemsScreen(kind, r);
        nav()->push(s);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return !s->state()->isLoadingClothes && !s->state()->isLoadingTypes && s->state()->showContent; }));
        return s;
    }
    // A complete line: cloth (with its server rate), quantity and rate.
    void fillLine(app::BillItemsScreen* s, const QString& quantity, const QString& rate = {}) {
        // The look-up is run to its end first, because its answer writes the rate field; a rate
        // typed earlier would be overwritten by the server's.
        testsupport::run(s->state()->chooseCloth(QStringLiteral("Shirt")));
        s->quantityField()->setText(quantity);
        // Without a rate argument the server's rate stays, for example 120.00 for a Shirt in a dry
        // clean bill.
        if (!rate.isEmpty()) s->rateField()->setText(rate);
    }
};

}  // namespace

// Opens each kind once with good answers and checks both start requests and the untouched form.
// The cloth request carries the user id alone, and the work type request has no body, as its path
// already tells the kind.
TEST_F(BillItems, StartRequestsOfEachKind) {
    for (BillKind kind : app::BillKinds::all()) {
        const auto& k = app::BillKinds::of(kind);
        SCOPED_TRACE(k.title.toStdString());
        // Forgets the requests of the kind before, so that the counts and last fields below belong
        // to this opening. The scripted answers stay in force.
        server.clear();
        auto* s = open(kind);
        EXPECT_EQ(lastFields(kCloths), (QList<QPair<QString, QString>>{{"userId", "1001"}}));
        ASSERT_EQ(server.count(k.workTypesPath), 1);
        EXPECT_TRUE(server.requestsTo(k.workTypesPath).first().body.isEmpty());
        EXPECT_EQ(s->state()->clothList.size(), 4);
        EXPECT_EQ(s->workTypeValue()->text(), k.defaultWorkType);
        EXPECT_EQ(s->body()->currentIndex(), 2);  // the form
        // The bill can be viewed with no line typed, whereas Add Clothes waits for a complete
        // line.
        EXPECT_TRUE(s->viewBillButton()->isActive());
        EXPECT_FALSE(s->addButton()->isActive());
        EXPECT_EQ(s->requiredHint()->text(), k.itemsRequiredHint);
        EXPECT_TRUE(s->requiredHint()->isVisible());
        EXPECT_TRUE(s->clothValue()->property("placeholder").toBool());
        nav()->pop();
    }
}

TEST_F(BillItems, WorkTypeChoiceFollowsTheList) {
    const struct {
        BillKind kind;
        const char* body;
        const char* chosen;
    } cases[] = {
        {BillKind::DryClean, R"({"status":"success","data":[{"dc_type":"Express"},{"dc_type":"  normal dc "}]})", "Normal DC"},
        {BillKind::DryClean, R"({"status":true,"data":[{"dc_type":"Express"},{"dc_type":"Steam"}]})", "Express"},
        {BillKind::DryClean, R"({"success":true,"data":[{"dc_color":"#fff"}]})", "Normal DC"},
        {BillKind::Other, R"({"status":"success","data":[{"job_color":"#fff"},{"job_type":"Rafoo"}]})", "Rafoo"},
        {BillKind::Other, R"({"status":"success","data":[{"job_color":"#fff"}]})", "Normal job"},
        {BillKind::Other, R"({"status":"success","data":[{"job_type":""},{"job_type":"Darning"}]})", "Normal job"},
        {BillKind::Press, R"({"status":"success","data":[{"press_type":"   "}]})", "Normal Press"},
        {BillKind::Washing, R"({"status":"success","data":[{"wash_type":""}]})", "Normal Wash"},
        {BillKind::Other, R"({"status":"success","data":[]})", "Rafoo"},
        {BillKind::Press, R"({"status":"success","data":[{"press_type":"Steam Press"}]})", "Steam Press"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Queued before opening, since open() sends the request. The answer is meant for this one
        // opening, so nothing is put back afterwards.
        server.queue(app::BillKinds::of(c.kind).workTypesPath, Answer::json(c.body));
        auto* s = open(c.kind);
        EXPECT_EQ(s->state()->selectedWorkType, QString::fromUtf8(c.chosen));
        nav()->pop();
    }
}

// Separates the two ways a cloth list failure is shown. An HTTP error or an answer that is not an
// object gives only the error panel; a refusal or an answer without a list gives only a warning
// and leaves the form; a bad entry, a timeout or a lost network gives both.
TEST_F(BillItems, ClothListFailures) {
    // A server message is shown only if it suits a user: the one with a link is replaced by a
    // general sentence. One entry that is not an object, the 7 after Shirt, fails the whole list.
    // A timeout does not count as offline, so only the last row turns the banner on.
    const struct {
        Answer answer;
        const char* error;   // error panel text; empty: the form stays
        const char* notice;  // empty: none
        NoticeKind kind;
        bool offline;
    } cases[] = {
        {Answer::json(kClothBody, 404), "Server is not responding right now. Please try again later.", "", NoticeKind::failure, false},
        {Answer::json("[1,2]"), "Invalid server response. Please try again later.", "", NoticeKind::failure, false},
        {Answer::json(R"({"status":"error"})"), "", "Unable to fetch cloths.", NoticeKind::warning, false},
        {Answer::json(R"({"status":"error","message":"See https://api.example/x.php"})"), "",
         "Unable to complete the request. Please try again.", NoticeKind::warning, false},
        {Answer::json(R"({"success":true,"data":{"cloth_name":"Shirt"}})"), "", "No cloth list found.", NoticeKind::warning, false},
        {Answer::json(R"({"status":"success","data":[{"cloth_name":"Shirt"},7]})"), "Something went wrong. Please try again.",
         "Something went wrong. Please try again.", NoticeKind::failure, false},
        {Answer::silent(), "Request timed out. Please try again.", "Request timed out. Please try again.", NoticeKind::failure, false},
        {Answer::offline(), "No internet connection. Please check your network and try again.",
         "No internet connection. Please check your network and try again.", NoticeKind::warning, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error + std::string("|") + c.notice);
        // Short only for the silent answer (0: the screen's own).
        app::BillItemsScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : std::chrono::milliseconds(0));
        // Notices of earlier rows remain counted, so each row is measured against the number
        // before it.
        const int before = noticeCount();
        server.on(kCloths, c.answer);
        // The banner shows the last answer's state: hold the work types back
        // so that the cloth list's failure is the last word.
        const QString types = app::BillKinds::of(BillKind::DryClean).workTypesPath;
        // With the network gone for both requests the banner stays on, and the two failures still
        // share one notice, which is why the count below rises by one and not by two.
        if (c.offline) server.on(types, Answer::offline());
        auto* s = open(BillKind::DryClean);
        // Gives a surplus notice time to appear before the notices are counted.
        testsupport::pump(20);
        // Good answers return only now, after the failure was shown, so that Retry succeeds and
        // the next row starts from a working server.
        server.on(kCloths, Answer::json(kClothBody));
        const auto& dry = app::BillKinds::of(BillKind::DryClean);
        server.on(types, Answer::json(typesBody(BillKind::DryClean, {dry.defaultWorkType, QStringLiteral("Express")})));
        // An empty text starts with its terminating zero, so the first character tells whether the
        // row expects a panel.
        const bool panel = *c.error != 0;
        // Page 1 is the error panel and page 2 the form.
        EXPECT_EQ(s->body()->currentIndex(), panel ? 1 : 2);
        if (panel) EXPECT_EQ(s->errorMessage()->text(), QString::fromUtf8(c.error));
        if (*c.notice) {
            ASSERT_EQ(noticeCount(), before + 1);
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, c.kind);
        } else {
            EXPECT_EQ(noticeCount(), before);
        }
        EXPECT_EQ(s->offlineBanner()->isOffline(), c.offline);
        // The error panel takes the whole form out of use: View Bill is disabled and the hint
        // hidden. After a mere warning both remain.
        EXPECT_EQ(s->viewBillButton()->isActive(), !panel);
        EXPECT_FALSE(s->addButton()->isActive());
        EXPECT_EQ(s->requiredHint()->isVisible(), !panel);
        if (panel) {
            // Retry asks for the cloth list only and brings the form back.
            const int types = server.count(app::BillKinds::of(BillKind::DryClean).workTypesPath);
            testsupport::mouseClick(s->findChild<QPushButton*>(QStringLiteral("RetryButton")), Qt::LeftButton);
            ASSERT_TRUE(testsupport::waitUntil([&] { return s->body()->currentIndex() == 2; }));
            EXPECT_EQ(server.count(app::BillKinds::of(BillKind::DryClean).workTypesPath), types);
            // The answered retry also ends the offline state that the last row set.
            EXPECT_FALSE(s->offlineBanner()->isOffline());
        }
        nav()->pop();
    }
}

// Two requests failing in the same offline spell must not warn the user twice. The test then goes
// offline, answered with 500, offline again, and expects one warning for each of the two spells.
TEST_F(BillItems, BothStartRequestsOfflineWarnOnce) {
    server.on(kCloths, Answer::offline());
    server.on(app::BillKinds::of(BillKind::Washing).workTypesPath, Answer::offline());
    auto* s = open(BillKind::Washing);
    // The second failure may arrive after open() has returned, so a second warning gets time to
    // show up before the list is compared.
    testsupport::pump(30);
    EXPECT_EQ(noticeTexts(), QStringList{kNetworkText});
    EXPECT_TRUE(s->offlineBanner()->isOffline());
    // Any later answer ends the spell, even a refusal; the next failure warns again.
    server.on(kCloths, Answer::json("{}", 500));
    testsupport::run(s->state()->retry());
    EXPECT_FALSE(s->offlineBanner()->isOffline());
    server.on(kCloths, Answer::offline());
    testsupport::run(s->state()->retry());
    // Exactly two texts: the 500 in between went to the error panel and added no notice of its
    // own.
    EXPECT_EQ(noticeTexts(), (QStringList{kNetworkText, kNetworkText}));
}

// A missing work type list never blocks the form. The user gets one notice, the list is empty and
// the kind's default type is selected, so a line can still be entered.
TEST_F(BillItems, WorkTypeFailuresOfEachKind) {
    // Refusals and answers without a list warn; HTTP errors and malformed answers are failures.
    // The texts differ between kinds and are compared exactly: "Unable to load DC types" without a
    // full stop is the refusal, the same words with one mean a bad entry. In that last row the
    // good entry "A" is dropped along with "B".
    const struct {
        BillKind kind;
        Answer answer;
        const char* notice;
        NoticeKind kind2;
    } cases[] = {
        {BillKind::DryClean, Answer::json("{}", 500), "Failed to load DC types.", NoticeKind::failure},
        {BillKind::Washing, Answer::json("{}", 503), "Failed to load Wash types.", NoticeKind::failure},
        {BillKind::Other, Answer::json("[]"), "Invalid server response (job types).", NoticeKind::failure},
        {BillKind::Press, Answer::json("nope"), "Invalid server response (Press types).", NoticeKind::failure},
        {BillKind::DryClean, Answer::json(R"({"status":"error"})"), "Unable to load DC types", NoticeKind::warning},
        {BillKind::Press, Answer::json(R"({"status":"error"})"), "Unable to complete the request. Please try again.",
         NoticeKind::warning},
        {BillKind::Other, Answer::json(R"({"status":"error","message":"No types for branch"})"), "No types for branch",
         NoticeKind::warning},
        {BillKind::Washing, Answer::json(R"({"status":"success","data":null})"), "No Wash types found.", NoticeKind::warning},
        {BillKind::DryClean, Answer::json(R"({"status":"success","data":[{"dc_type":"A"},"B"]})"), "Unable to load DC types.",
         NoticeKind::failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        const int before = noticeCount();
        server.queue(app::BillKinds::of(c.kind).workTypesPath, c.answer);
        auto* s = open(c.kind);
        // Asserted, not expected, because the lines below read the last notice and would otherwise
        // judge one left by an earlier row.
        ASSERT_EQ(noticeCount(), before + 1);
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind2);
        EXPECT_TRUE(s->state()->workTypes.isEmpty());
        EXPECT_EQ(s->state()->selectedWorkType, app::BillKinds::of(c.kind).defaultWorkType);
        EXPECT_EQ(s->body()->currentIndex(), 2);  // never the error panel
        nav()->pop();
    }
}

// The request is the same for each kind, cloth and branch only, so the screen itself must pick its
// kind's rate from the row it gets back.
TEST_F(BillItems, RateOfEachKind) {
    // The rate is shown as it was sent, 120.00 or 15, while the amount has two decimals: 3 times
    // 85.5 gives 256.50. Other reads job_rate first and falls back to other_rate. A missing or
    // null rate becomes 0 without a notice, as the answer itself was a success.
    const struct {
        BillKind kind;
        const char* body;
        const char* rate;
        const char* amount;  // for quantity 3
    } cases[] = {
        {BillKind::DryClean, kRateBody, "120.00", "360.00"},
        {BillKind::Press, kRateBody, "15", "45.00"},
        {BillKind::Washing, kRateBody, "40", "120.00"},
        {BillKind::Other, kRateBody, "80", "240.00"},
        {BillKind::Other, R"({"status":"success","bills":[{"dc_rate":"1","other_rate":"85.5"}]})", "85.5", "256.50"},
        {BillKind::Other, R"({"status":"success","bills":[{"dc_rate":"1"}]})", "0", "0.00"},
        {BillKind::Washing, R"({"success":true,"bills":[{"wash_rate":null}]})", "0", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.queue(kRate, Answer::json(c.body));
        auto* s = open(c.kind);
        // The quantity is typed before the cloth is chosen, so the amount has to be worked out
        // when the rate arrives and not only when the user types.
        s->quantityField()->setText(QStringLiteral("3"));
        const int before = noticeCount();
        testsupport::run(s->state()->chooseCloth(QStringLiteral("Shirt")));
        EXPECT_EQ(lastFields(kRate), (QList<QPair<QString, QString>>{{"cloth_name", "Shirt"}, {"branch_code", "BR01"}}));
        EXPECT_EQ(server.requestsTo(kRate).last().headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        EXPECT_EQ(s->rateField()->text(), QString::fromUtf8(c.rate));
        EXPECT_EQ(s->amountField()->text(), QString::fromUtf8(c.amount));
        EXPECT_EQ(noticeCount(), before);
        EXPECT_FALSE(s->state()->isFetchingRate);
        nav()->pop();
    }
}

// However a look-up fails, the chosen cloth stays, the rate becomes 0 and one notice is shown. An
// old rate left standing could be charged for the wrong cloth.
TEST_F(BillItems, RateFailuresLeaveZero) {
    // The wording depends on the shape of the answer. With status "success", an empty or missing
    // bills list gives the server's message or "No data found."; with success true, or with bills
    // as an object, it is "Failed to get cloth rate.". A row that is not an object says "Please
    // try again." where an HTTP error says "Try again.".
    const struct {
        Answer answer;
        const char* notice;
        NoticeKind kind;
    } cases[] = {
        {Answer::json(kRateBody, 500), "Unable to get rate. Try again.", NoticeKind::failure},
        {Answer::json("<b>"), "Unable to get rate. Try again.", NoticeKind::failure},
        {Answer::json(R"({"status":"success","bills":[]})"), "No data found.", NoticeKind::warning},
        {Answer::json(R"({"status":"success","bills":[],"message":"No rate set for Shirt"})"), "No rate set for Shirt",
         NoticeKind::warning},
        {Answer::json(R"({"status":"success"})"), "No data found.", NoticeKind::warning},
        {Answer::json(R"({"success":true,"bills":[]})"), "Failed to get cloth rate.", NoticeKind::warning},
        {Answer::json(R"({"status":"success","bills":{"dc_rate":"5"}})"), "Failed to get cloth rate.", NoticeKind::warning},
        {Answer::json(R"({"status":"error","message":"Branch closed"})"), "Branch closed", NoticeKind::warning},
        {Answer::json(R"({"status":"success","bills":[7]})"), "Unable to get rate. Please try again.", NoticeKind::failure},
        {Answer::silent(), "Request timed out. Please try again.", NoticeKind::failure},
        {Answer::offline(), "No internet connection. Please check your network and try again.", NoticeKind::warning},
    };
    auto* s = open(BillKind::DryClean);
    s->quantityField()->setText(QStringLiteral("2"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // The limit belongs to the class and outlives a row, so every row sets it; 0 takes back
        // the short one of the silent row.
        app::BillItemsScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : std::chrono::milliseconds(0));
        // A rate of 55 with quantity 2 stands in the form before each look-up, so 0 and 0.00 below
        // can only come from the failure.
        s->rateField()->setText(QStringLiteral("55"));
        server.on(kRate, c.answer);
        const int before = noticeCount();
        testsupport::run(s->state()->chooseCloth(QStringLiteral("Saree")));
        EXPECT_EQ(s->rateField()->text(), QStringLiteral("0"));
        EXPECT_EQ(s->amountField()->text(), QStringLiteral("0.00"));
        EXPECT_EQ(s->clothValue()->text(), QStringLiteral("Saree"));
        ASSERT_EQ(noticeCount(), before + 1);
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind);
    }
    // True because the offline row is the last; a row after it that gets an answer would turn the
    // banner off again.
    EXPECT_TRUE(s->offlineBanner()->isOffline());
}

// Look-ups can overlap, and only the latest choice may write the rate. Shirt answers 120 after 300
// ms and Saree answers 99 at once, so the older answer comes last and must be ignored.
TEST_F(BillItems, AStaleRateAnswerIsDropped) {
    server.onRequest(kRate, [](const RecordedRequest& r) {
        // The answer is chosen by the cloth in the request and not by arrival, so the slow one
        // stays tied to Shirt.
        const bool shirt = r.body.contains("Shirt");
        Answer a = Answer::json(shirt ? R"({"status":"success","bills":[{"dc_rate":"120"}]})"
                                      : R"({"status":"success","bills":[{"dc_rate":"99"}]})");
        if (shirt) a.delayMs = 300;
        return a;
    });
    auto* s = open(BillKind::DryClean);
    s->quantityField()->setText(QStringLiteral("1"));
    // Started but not waited for, unlike the calls made through run(), so that the next choice
    // overlaps it.
    s->state()->chooseCloth(QStringLiteral("Shirt"));  // slow
    // Shirt's request must have reached the server before Saree is chosen; otherwise there might
    // be no late answer to ignore.
    ASSERT_TRUE(waitForRequests(kRate));
    testsupport::run(s->state()->chooseCloth(QStringLiteral("Saree")));
    EXPECT_EQ(s->rateField()->text(), QStringLiteral("99"));
    // Longer than the 300 ms delay, so Shirt's answer has had its time before the fields are
    // checked again.
    testsupport::pump(450);
    EXPECT_EQ(s->rateField()->text(), QStringLiteral("99"));
    EXPECT_EQ(s->amountField()->text(), QStringLiteral("99.00"));
    EXPECT_FALSE(s->state()->isFetchingRate);
    // An overtaken look-up ends silently, without a failure notice.
    EXPECT_EQ(noticeCount(), 0);

    // A line stored while a lookup runs: the late answer lands on no line.
    s->state()->chooseCloth(QStringLiteral("Shirt"));
    // The third request of this test, after Shirt and Saree.
    ASSERT_TRUE(waitForRequests(kRate, 3));
    // Clearing the line must also end the running look-up; otherwise 120 would appear in an empty
    // line and the screen would go on showing that it fetches.
    s->state()->resetFields();
    testsupport::pump(450);
    EXPECT_EQ(s->rateField()->text(), QString());
    EXPECT_FALSE(s->state()->isFetchingRate);
}

// Adds one line per kind with the button and compares the whole form, names, values and order,
// with what the server received.
TEST_F(BillItems, EachKindStoresItsLineWithTheFieldsInOrder) {
    // The quantity 007 counts as 7 in the amount, 7 times 120.00 being 840.00, but is sent as
    // typed.
    const struct {
        BillKind kind;
        const char* path;
        const char* rate;
        const char* amount;  // quantity 007
        const char* typeAfter;
    } cases[] = {
        {BillKind::DryClean, "/applications/varorivova/billing/dryclean/update_dryclean_bill.php", "120.00", "840.00", "Normal DC"},
        {BillKind::Press, "/applications/varorivova/billing/press/update_press_bill.php", "15", "105.00", "Normal Press"},
        {BillKind::Washing, "/applications/varorivova/billing/washing/update_wash_bill.php", "40", "280.00", "Normal Wash"},
        {BillKind::Other, "/applications/varorivova/billing/other/update_other_bill.php", "80", "560.00", "Rafoo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* s = open(c.kind);
        fillLine(s, QStringLiteral("007"));
        // A type other than the default, so that the return to the default after adding can be
        // seen.
        s->state()->chooseWorkType(QStringLiteral("Express"));
        ASSERT_TRUE(s->addButton()->isActive());
        EXPECT_FALSE(s->requiredHint()->isVisible());
        testsupport::mouseClick(s->addButton(), Qt::LeftButton);
        // Both conditions are needed: isAdding is also false before the add begins, and the
        // request is counted before its answer has been handled.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(c.path) == 1 && !s->state()->isAdding; }));
        // A list of pairs and not a map, so a changed order of the fields fails the comparison
        // too.
        const QList<QPair<QString, QString>> expected{
            {"bill_id", "77"},          {"billno", "BR01/2025-26/000005"},
            {"userid", "1001"},         {"branch_code", "BR01"},
            {"bdate", "01-04-2025"},    {"delidate", "04-04-2025"},
            {"whatsappNo", "9876543210"}, {"clthname", "Shirt"},
            {"worktype", "Express"},    {"clthqty", "007"},
            {"clthrat", QString::fromUtf8(c.rate)}, {"clthtotamt", QString::fromUtf8(c.amount)},
        };
        EXPECT_EQ(lastFields(c.path), expected);
        EXPECT_EQ(lastNotice().message, QStringLiteral("Cloth Added successfully!"));
        EXPECT_EQ(lastNotice().kind, NoticeKind::success);
        // The line starts afresh, with the kind's work type and the focus on the cloth tile.
        EXPECT_EQ(s->clothValue()->text(), QStringLiteral("Select Cloth"));
        EXPECT_EQ(s->workTypeValue()->text(), QString::fromUtf8(c.typeAfter));
        EXPECT_EQ(s->quantityField()->text(), QString());
        EXPECT_EQ(s->rateField()->text(), QString());
        EXPECT_EQ(s->amountField()->text(), QString());
        EXPECT_TRUE(testsupport::focusedIn(s->clothTile()));
        nav()->pop();
        server.clear();
    }
}

// An answered refusal is final: one failure notice, no search among the bill's lines, and the
// typed line stays as it was.
TEST_F(BillItems, LineFailuresKeepTheLine) {
    const QString path = app::BillKinds::of(BillKind::Washing).addLinePath();
    // An HTTP 500 is a failure even if its body says success. The status is compared with regard
    // to case, so "Success" is not a success and its message is shown. Technical text, here about
    // SQL, is replaced by a general sentence.
    const struct {
        Answer answer;
        const char* notice;
        NoticeKind kind;
    } cases[] = {
        {Answer::json(R"({"status":"success"})", 500), "Failed to add cloth. Please try again.", NoticeKind::failure},
        {Answer::json(R"({"status":"error"})"), "Failed to add cloth", NoticeKind::failure},
        {Answer::json(R"({"status":"Success","message":"Bill is already delivered"})"), "Bill is already delivered",
         NoticeKind::failure},
        {Answer::json(R"({"status":"error","message":"SQLSTATE exception at line 4"})"),
         "Unable to complete the request. Please try again.", NoticeKind::failure},
    };
    auto* s = open(BillKind::Washing);
    // The typed 12.5 replaces the server's 40, so 3 times 12.5 gives the 37.50 checked after every
    // refusal.
    fillLine(s, QStringLiteral("3"), QStringLiteral("12.5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        server.on(path, c.answer);
        const int before = noticeCount();
        testsupport::run(s->state()->_addCloth());
        ASSERT_EQ(noticeCount(), before + 1);
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind);
        EXPECT_EQ(s->clothValue()->text(), QStringLiteral("Shirt"));
        EXPECT_EQ(s->workTypeValue()->text(), QStringLiteral("Normal Wash"));
        EXPECT_EQ(s->quantityField()->text(), QStringLiteral("3"));
        EXPECT_EQ(s->rateField()->text(), QStringLiteral("12.5"));
        EXPECT_EQ(s->amountField()->text(), QStringLiteral("37.50"));
    }
    // A refused line may be sent again at once.
    EXPECT_FALSE(s->offlineBanner()->isOffline());
    EXPECT_TRUE(s->addButton()->isActive());
    EXPECT_TRUE(s->viewBillButton()->isActive());
}

// A line whose answer is lost (late, cut, unreadable) is looked for among the
// bill's lines before anything else: found, the line starts afresh as after
// success; absent, it stays and may be sent again; the look-up failing too,
// the screen says it cannot tell. Add does nothing while it looks.
// A lost line is looked for among the bill's lines: one line like it more than
// the read made just before the send is this one; none more is "not saved";
// another copy of the program adding the same line can make more, and then
// nothing is claimed.
TEST_F(BillItems, ALostAnswerLooksAtTheBillsLines) {
    const QString add = app::BillKinds::of(BillKind::Washing).addLinePath();
    const QString view = app::BillKinds::of(BillKind::Washing).viewItemsPath();
    // The four lines agree in cloth, quantity and amount with the one the test adds, 3 at 12.5,
    // and differ only in their number. Telling them apart therefore rests on the numbers and on
    // how many there are.
    const QByteArray shirt4 = R"({"bill_item_no":"4","cloth_name":"Shirt","qty":"3","amount":"37.50"})";
    const QByteArray shirt7 = R"({"bill_item_no":"7","cloth_name":"Shirt","qty":"3","amount":"37.50"})";
    const QByteArray shirt9 = R"({"bill_item_no":"9","cloth_name":"Shirt","qty":"3","amount":"37.50"})";
    const QByteArray shirt10 = R"({"bill_item_no":"10","cloth_name":"Shirt","qty":"3","amount":"37.50"})";
    const auto lines = [](std::initializer_list<QByteArray> items) {
        QByteArrayList all(items);
        return QByteArray(R"({"status":"success","items":[)") + all.join(',') + "]}";
    };
    const QByteArray before = lines({shirt4});
    const QByteArray after = lines({shirt4, shirt9});
    const struct {
        const char* name;
        Answer answer;
        QByteArray linesAfter;  // empty: the look-up fails
        QString outcome;
        NoticeKind kind;
        bool cleared;
        // The lines as the Add is pressed, when another copy added one since the screen opened.
        QByteArray linesAtPress = {};
    } cases[] = {
        {"cut, stored", Answer::closed(), after, "Cloth Added successfully!", NoticeKind::success, true},
        {"silent, stored", Answer::silent(), after, "Cloth Added successfully!", NoticeKind::success, true},
        {"unreadable, stored", Answer::json(R"({"status":"succ)"), after, "Cloth Added successfully!", NoticeKind::success, true},
        // The same line stored before this one is not taken for it.
        {"cut, absent", Answer::closed(), before, "It was not saved. You can send it again.", NoticeKind::warning, false},
        {"cut, look-up fails", Answer::closed(), QByteArray(),
         "Could not find out whether it was saved. Look before sending it again.", NoticeKind::failure, false},
        // Another copy added the same line after the screen opened and before
        // the press: the read just before the send has it, so it is not this one.
        {"cut, another copy's line came before the send", Answer::closed(), lines({shirt4, shirt7}),
         "It was not saved. You can send it again.", NoticeKind::warning, false, lines({shirt4, shirt7})},
        // Two lines like it more: this one's and another copy's, or two of another's.
        {"cut, another copy's line came too", Answer::closed(), lines({shirt4, shirt9, shirt10}),
         app::BillItemsScreenState::kLookAlikeLineText, NoticeKind::warning, false},
        // One like it is gone and two came: the numbers tell this one is among them, not which.
        {"cut, lines removed and added", Answer::closed(), lines({shirt9, shirt10}),
         app::BillItemsScreenState::kLookAlikeLineText, NoticeKind::warning, false},
    };
    // Keeps the pause between repeated reads short, so that the rows run quickly.
    app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(10));
    // The write's time is past at once: "not saved" comes with the first agreeing reads.
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No line of an earlier case is in doubt: each case stands for a bill of its own.
        app::WriteGate::clearForTesting();
        app::BillItemsScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : std::chrono::milliseconds(0));
        // The bill's lines: those before the line until it was sent (with another
        // copy's line once the press comes, where the case has one), then those after.
        // The first look-up after the loss is held until the second Add was
        // pressed, so that the check is surely still running then.
        int lookUps = 0;
        bool pressed = false;
        // The handler refers to this round's variables, so it serves this round only; the next
        // round installs its own before it opens a screen.
        server.onRequest(view, [&](const RecordedRequest&) {
            // Until the add has reached the server, the bill shows its old lines. The pressed flag
            // separates a read made on opening from the one made just before sending.
            if (server.count(add) == 0) return Answer::json(pressed && !c.linesAtPress.isEmpty() ? c.linesAtPress : before);
            const Answer a = c.linesAfter.isEmpty() ? Answer::json("{}", 500) : Answer::json(c.linesAfter);
            // Only reads after the add are counted, and the first of them waits for release()
            // below.
            return ++lookUps == 1 ? a.heldBack() : a;
        });
        server.on(add, c.answer);
        auto* s = open(BillKind::Washing);
        fillLine(s, QStringLiteral("3"), QStringLiteral("12.5"));
        // The number of notices so far is also the index of the next one, which must be the text
        // saying that the screen is checking.
        const int first = noticeCount();
        // Set before the key is pressed, since the read that precedes the send may follow at once.
        pressed = true;
        s->clothTile()->setFocus();
        testsupport::keyClick(s->clothTile(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > first; }, std::chrono::seconds(5)));
        EXPECT_EQ(noticeTexts().value(first), app::WriteCheck::kCheckingText);
        // A second Add while it looks sends nothing.
        testsupport::keyClick(s->clothTile(), Qt::Key_A, Qt::ControlModifier);
        // Repeated until something was released, because the look-up may not have reached the
        // server yet when the second key press is done.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.release(view) > 0; }, std::chrono::seconds(10)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isAdding; }, std::chrono::seconds(10)));
        // Covers the second key press and the check itself: neither may send the line again.
        EXPECT_EQ(server.count(add), 1);
        EXPECT_EQ(lastNotice().message, c.outcome);
        EXPECT_EQ(lastNotice().kind, c.kind);
        EXPECT_EQ(s->quantityField()->text(), c.cleared ? QString() : QStringLiteral("3"));
        // A lost answer alone is not taken as being offline.
        EXPECT_FALSE(s->offlineBanner()->isOffline());
        if (!c.cleared) {
            // Nothing is claimed: the line stays typed for the user to add or leave.
            EXPECT_FALSE(noticeTexts().mid(first).contains(QStringLiteral("Cloth Added successfully!")));
        }
        nav()->pop();
        // The count of adds must be back at zero before the next round, as the handler takes zero
        // to mean that nothing has been sent yet.
        server.clear();
    }
}

// The first broken rule decides the text. With several values missing, the cloth is named before
// the type, the type before the quantity and the quantity before the rate.
TEST_F(BillItems, ValidationRulesInOrder) {
    // The quantity must be a whole number, so 5.0 passes and 2.5 does not; the rate may be 0. Nine
    // digits pass where 1000000000 fails, and six decimals pass where seven fail. 100000 times
    // 1000000 is exactly the largest amount; with a rate of 1000000.000001 it is 0.1 more and
    // refused. A blank quantity counts as missing, but a type of one space is accepted.
    const struct {
        const char* cloth;  // empty: none chosen
        const char* type;
        const char* quantity;
        const char* rate;
        const char* text;   // empty: complete
    } cases[] = {
        {"", "Normal DC", "", "", "Please select a cloth."},
        {"Shirt", "", "", "", "Please select a Dry Clean type."},
        {"Shirt", "Normal DC", "", "", "Please enter quantity."},
        {"Shirt", "Normal DC", "  ", "10", "Please enter quantity."},
        {"Shirt", "Normal DC", "2", "", "Please enter rate."},
        {"Shirt", "Normal DC", "0", "10", "Enter valid quantity (> 0)"},
        {"Shirt", "Normal DC", "2.5", "10", "Enter valid quantity (> 0)"},
        {"Shirt", "Normal DC", "1.2.3", "10", "Enter valid quantity (> 0)"},
        {"Shirt", "Normal DC", "2", "1.2.3", "Enter valid rate (>= 0)"},
        // What the server would refuse is refused before it is sent, with its text.
        {"Shirt", "Normal DC", "1000000000", "1", "Enter valid quantity (> 0)"},
        {"Shirt", "Normal DC", "2", "1000000000", "Enter valid rate (>= 0)"},
        {"Shirt", "Normal DC", "2", "0.1234567", "Enter valid rate (>= 0)"},
        {"Shirt", "Normal DC", "999999999", "999999999", "Amount must not exceed 100000000000.00."},
        {"Shirt", "Normal DC", "100000", "1000000.000001", "Amount must not exceed 100000000000.00."},
        {"Shirt", "Normal DC", "100000", "1000000", ""},  // exactly the largest amount
        {"Shirt", "Normal DC", "2", "0", ""},
        {"Shirt", "Normal DC", "5.0", "10", ""},
        {"Shirt", " ", "2", "10", ""},
    };
    auto* s = open(BillKind::DryClean);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        s->state()->resetFields();
        // The cloth goes first, because its look-up fills in a rate that the row's own rate must
        // then replace.
        if (*c.cloth) testsupport::run(s->state()->chooseCloth(QString::fromUtf8(c.cloth)));
        s->state()->chooseWorkType(QString::fromUtf8(c.type));
        s->quantityField()->setText(QString::fromUtf8(c.quantity));
        s->rateField()->setText(QString::fromUtf8(c.rate));
        const auto problem = s->state()->_validateClothFields();
        EXPECT_EQ(problem.value_or(QString()), QString::fromUtf8(c.text));
        // The hint follows the rules and not mere presence: it also stays for a quantity that is
        // filled in but not valid.
        EXPECT_EQ(s->requiredHint()->isVisible(), *c.text != 0);
        // Add Clothes stays disabled and its shortcut does nothing on an incomplete line.
        if (*c.text) {
            const int before = noticeCount();
            // The focus goes to a tile, because a text field would use Control+A to select its
            // text and the check would prove nothing.
            s->clothTile()->setFocus();
            testsupport::keyClick(s->clothTile(), Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(noticeCount(), before);
            EXPECT_FALSE(s->addButton()->isActive());
        }
    }
    // Adding an incomplete line directly shows the rule and puts the focus on the cloth tile.
    s->state()->resetFields();
    // Starts away from the cloth tile, so that the move of the focus can be seen.
    s->quantityField()->setFocus();
    testsupport::run(s->state()->_addCloth());
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please select a cloth."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    EXPECT_TRUE(testsupport::focusedIn(s->clothTile()));
    // Counts over the whole test, so it also covers the shortcut presses on the incomplete rows.
    EXPECT_EQ(server.count(app::BillKinds::of(BillKind::DryClean).addLinePath()), 0);
}

// The shortcuts act only where their buttons would, and a focused text field keeps the keys for
// editing.
TEST_F(BillItems, ShortcutsFollowTheButtonsAndLeaveTextFieldsAlone) {
    const QString path = app::BillKinds::of(BillKind::Press).addLinePath();
    Answer slowCloths = Answer::json(kClothBody);
    slowCloths.delayMs = 300;
    server.queue(kCloths, slowCloths);
    // Built by hand and not with open(), which would wait until the list is loaded and so miss the
    // time when View Bill is disabled.
    app::BillRoute r{"1001", "BR01", "Owner", "Owner", "77", "P/9", "01-04-2025", "04-04-2025", "Asha Rao", "9876543210", {}};
    auto* s = app::makeBillItemsScreen(BillKind::Press, r);
    nav()->push(s);
    // Key presses need the focus inside the new screen; otherwise the first check would pass for
    // the wrong reason.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s); }));
    // Control+V does nothing while View Bill is disabled (the cloth list loads).
    testsupport::keyClick(s, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(nav()->top(), s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoadingClothes; }));

    // In a text field the keys select and paste only.
    fillLine(s, QStringLiteral("2"));
    // The line must be ready to add, or the zero requests counted below would say nothing about
    // the shortcut.
    ASSERT_TRUE(s->addButton()->isActive());
    s->quantityField()->setFocus();
    s->quantityField()->deselect();
    testsupport::keyClick(s->quantityField(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s->quantityField()->selectedText(), QStringLiteral("2"));
    // Puts the cursor at the end and drops the selection, so the paste turns 2 into 25; with the
    // text still selected it would become 5.
    s->quantityField()->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("5"));
    testsupport::keyClick(s->quantityField(), Qt::Key_V, Qt::ControlModifier);  // pastes
    EXPECT_EQ(s->quantityField()->text(), QStringLiteral("25"));
    s->amountField()->setFocus();
    testsupport::keyClick(s->amountField(), Qt::Key_V, Qt::ControlModifier);
    testsupport::pump(30);
    // No request means that Control+A did not add the line, and the unchanged top screen means
    // that Control+V did not open the summary.
    EXPECT_EQ(server.count(path), 0);
    EXPECT_EQ(nav()->top(), s);

    // Elsewhere on the screen Control+A stores the line, once while it is being stored.
    Answer slow = Answer::json(R"({"status":"success"})");
    slow.delayMs = 200;
    server.queue(path, slow);
    s->workTypeTile()->setFocus();
    testsupport::keyClick(s->workTypeTile(), Qt::Key_A, Qt::ControlModifier);
    // The add is under way as soon as the key press returns. The 200 ms delay of the answer keeps
    // it so while the second shortcut, the click and the Enter key are tried.
    ASSERT_TRUE(s->state()->isAdding);
    testsupport::keyClick(s->workTypeTile(), Qt::Key_A, Qt::ControlModifier);
    testsupport::mouseClick(s->addButton(), Qt::LeftButton);
    s->addButton()->setFocus();
    testsupport::keyClick(s->addButton(), Qt::Key_Return);  // consumed, nothing more
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isAdding; }));
    EXPECT_EQ(server.count(path), 1);

    // Control+V opens the kind's summary with the ten values.
    s->clothTile()->setFocus();
    testsupport::keyClick(s->clothTile(), Qt::Key_V, Qt::ControlModifier);
    auto* summary = qobject_cast<app::BillSummaryScreen*>(nav()->top());
    ASSERT_TRUE(summary);
    // The class name is checked because the cast above succeeds for any kind's summary.
    EXPECT_STREQ(summary->metaObject()->className(), "app::PressBillingSummaryScreen");
    const app::BillSummaryRoute& v = summary->state()->route();
    // The values must arrive unchanged and each in its own field; Owner stands twice, as login
    // type and user type.
    EXPECT_EQ((QStringList{v.userId, v.branchCode, v.loginType, v.userType, v.billId, v.billNo, v.bdate, v.delidate,
                           v.clientName, v.whatsappNo}),
              (QStringList{"1001", "BR01", "Owner", "Owner", "77", "P/9", "01-04-2025", "04-04-2025", "Asha Rao",
                           "9876543210"}));
    nav()->pop();
    // Enter on the focused View Bill button opens it too.
    s->viewBillButton()->setFocus();
    testsupport::keyClick(s->viewBillButton(), Qt::Key_Return);
    // The summary was popped just before, so a different top screen can only come from this key
    // press.
    EXPECT_NE(nav()->top(), s);
}

TEST_F(BillItems, HeaderHintAndPlaceholders) {
    // A booking of spaces only counts as none. Any other is shown untrimmed, so " BK9" leaves two
    // spaces after the colon.
    const struct {
        std::optional<QString> booking;
        const char* subtitle;
    } cases[] = {
        {std::nullopt, "Add cloth items and view bill summary."},
        {QStringLiteral("  "), "Add cloth items and view bill summary."},
        {QStringLiteral(" BK9"), "Booking:  BK9"},
    };
    for (const auto& c : cases) {
        auto* s = open(BillKind::Other, c.booking);
        EXPECT_EQ(s->headerSubtitle()->text(), QString::fromUtf8(c.subtitle));
        nav()->pop();
    }
    auto* s = open(BillKind::Other);
    fillLine(s, QStringLiteral("2.5"));  // accepted by the filter, refused by the rules
    EXPECT_TRUE(s->requiredHint()->isVisible());
    EXPECT_EQ(s->requiredHint()->text(), QStringLiteral("Required: Cloth, Other Type, Quantity, Rate"));
    EXPECT_FALSE(s->addButton()->isActive());
    // "Preselected" is treated as no real choice and drawn as a placeholder, although it arrives
    // the same way as a type.
    s->state()->chooseWorkType(QStringLiteral("Preselected"));
    EXPECT_TRUE(s->workTypeValue()->property("placeholder").toBool());
    s->state()->chooseWorkType(QStringLiteral("Rafoo"));
    EXPECT_FALSE(s->workTypeValue()->property("placeholder").toBool());
    s->quantityField()->setFocus();
    testsupport::pump(10);
    // Typing starts at the end, so x and the minus sign are dropped and the 4 turns 2.5 into 2.54.
    s->quantityField()->end(false);
    QTest::keyClicks(s->quantityField(), QStringLiteral("x-4"));  // only digits and points pass
    EXPECT_EQ(s->quantityField()->text(), QStringLiteral("2.54"));
}

// A rate answer of 50 MB is cut off as it arrives and ends in the failure
// notice; the screen never reads or lays out the rest.
TEST_F(BillItems, AHugeRateAnswerEndsInAFailureNotice) {
    auto* s = open(BillKind::DryClean);
    s->quantityField()->setText(QStringLiteral("2"));
    s->rateField()->setText(QStringLiteral("55"));
    // Well-formed JSON with status "error": read to its end it would be an ordinary refusal, which
    // is a warning. The failure expected below therefore shows that it was cut off.
    const QByteArray huge = R"({"status":"error","message":")" + QByteArray(50 * 1024 * 1024, 'x') + R"("})";
    // The bound must hold whether the size is announced beforehand or becomes known only as the
    // data arrives.
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "with Content-Length" : "without Content-Length");
        Answer a = Answer::json(huge);
        a.noLength = !declared;
        server.on(kRate, a);
        const int before = noticeCount();
        testsupport::run(s->state()->chooseCloth(QStringLiteral("Saree")));
        ASSERT_EQ(noticeCount(), before + 1);
        EXPECT_EQ(lastNotice().message, QStringLiteral("Unable to get rate. Please try again."));
        EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
        EXPECT_EQ(s->rateField()->text(), QStringLiteral("0"));
        EXPECT_FALSE(s->state()->isFetchingRate);
    }
}

// A line the server would refuse as too large shows no amount and is never sent.
TEST_F(BillItems, AnAmountPastTheBoundIsRefusedBeforeItIsSent) {
    auto* s = open(BillKind::Press);
    // Each value is valid alone with its nine digits, but the product is close to 10 to the 18th,
    // far past the bound of 10 to the 11th.
    fillLine(s, QStringLiteral("999999999"), QStringLiteral("999999999"));
    EXPECT_EQ(s->amountField()->text(), QString());  // never a wrapped figure
    EXPECT_FALSE(s->addButton()->isActive());
    // Called directly, since the disabled button would not let the line through to the rule.
    testsupport::run(s->state()->_addCloth());
    EXPECT_EQ(lastNotice().message, QStringLiteral("Amount must not exceed 100000000000.00."));
    EXPECT_EQ(server.count(app::BillKinds::of(BillKind::Press).addLinePath()), 0);
    // The preview is the server's exact product, not one of a rounded rate.
    s->quantityField()->setText(QStringLiteral("50"));
    // 50 times 0.90505 is 45.2525, shown as 45.25. A rate rounded to 0.91 first would give 45.50.
    s->rateField()->setText(QStringLiteral("0.90505"));
    EXPECT_EQ(s->amountField()->text(), QStringLiteral("45.25"));
}

}  // namespace TEST_FILE_SCOPE
