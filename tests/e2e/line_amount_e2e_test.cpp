// One table of bill lines, from the items screen to the stand-in server's stored line: the
// amount the screen shows before adding is the amount the server stores, and a line the
// server would refuse is refused on the screen with the server's own text, never sent and
// never shown as a wrapped figure.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "standin_fixture.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::ApiClient;
using app::BillKind;
using app::RawJson;

namespace {

// One row of input and its expected outcome. The numbers are kept as text so that both sides
// receive the digits, commas and exponents exactly as written. In each row either amount or
// refusal is empty, and expected() picks between them by looking at refusal.
struct Case {
    const char* what;
    const char* quantity;
    const char* rate;
    const char* amount;   // the figure on both sides; empty when refused
    const char* refusal;  // the text of both sides' refusal
    // Rows marked false skip the screen test, which types the keys, but still go through the rule
    // and the server in the first test.
    bool typed = true;    // the items screen's fields accept these keys
};

// Written out here so that the program's own Money::tooLargeText() is held against a fixed text.
const char* const kTooLarge = "Amount must not exceed 100000000000.00.";
const char* const kBadQuantity = "Enter valid quantity (> 0)";
const char* const kBadRate = "Enter valid rate (>= 0)";

const Case kCases[] = {
    {"exact half of a paisa", "1", "0.005", "0.01", ""},
    {"half after the product", "3", "1.005", "3.02", ""},
    {"a rate of five decimals", "50", "0.90505", "45.25", ""},
    {"six decimals", "3", "0.123456", "0.37", ""},
    {"below half", "7", "33.333", "233.33", ""},
    {"a trailing point", "4", "12.", "48.00", ""},
    {"the largest amount", "100000", "1000000", "100000000000.00", ""},
    {"huge quantity and rate", "999999999", "999999999", "", kTooLarge},
    {"just past the bound", "100000", "1000000.000001", "", kTooLarge},
    {"a 15-digit rate", "1", "100000000000000", "", kBadRate},
    {"a quantity of ten digits", "1000000000", "1", "", kBadQuantity},
    {"seven decimals", "3", "0.1234567", "", kBadRate},
    {"a part of a piece", "2.5", "10", "", kBadQuantity},
    {"negative rate", "2", "-5", "", kBadRate, false},
    {"grouped digits", "1,000", "1,500.5", "1500500.00", "", false},
    {"grouped, past the bound", "10,000", "1,50,00,000", "", kTooLarge, false},
    {"an exponent", "1e1", "1.05E-1", "1.05", "", false},
    {"a rate with a no-break space", "1", "5\u00a0", "", kBadRate, false},
};

class LineAmountE2E : public e2e::StandinFixture {
protected:
    // The display time and delays are set before start(), and the blank first widget gives the
    // screen test a bottom page to return to after each case.
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        start([] { return new QWidget; });
    }

    // Runs the request to its end. A body that does not parse becomes an empty RawJson, so the
    // caller's own checks on its fields then fail.
    RawJson post(const QString& path, const app::FormFields& fields) {
        const app::ApiResult r = testsupport::run(ApiClient::instance().postForm(path, fields, 60s));
        EXPECT_TRUE(r.answered()) << r.errorText.toStdString();
        return RawJson::parse(r.body).value_or(RawJson());
    }

    // A new bill of the demo shop's owner; its route as the entry screen hands it on.
    app::BillRoute newBill(BillKind kind) {
        const auto& k = app::BillKinds::of(kind);
        const RawJson made = post(QStringLiteral("/applications/varorivova/billing/") + k.folder + QStringLiteral("/create_bill.php"),
                                  {{"bill_type", k.billType}, {"client_name", "Meera Iyer"}, {"whatsapp_no", "9876543210"},
                                   {"user_id", "1001"}, {"branch_code", "BR01"}, {"bill_time", "10:00:00"},
                                   {"bill_date", "15-01-2025"}, {"deliv_date", "18-01-2025"}});
        EXPECT_TRUE(made[u"status"].isText(u"success")) << made.toJson().toStdString();
        // The bill's id and number come from the server's answer; the dates, client and phone
        // repeat what was just posted, so the route describes the stored bill.
        return app::BillRoute{"1001", "BR01", "Owner", "Owner", made[u"bill_id"].text(), made[u"bill_no"].text(),
                              "15-01-2025", "18-01-2025", "Meera Iyer", "9876543210", std::nullopt};
    }

    // The line posted straight to the server, as the screen would post it: the stored amount
    // of the bill's last line, or the refusal's message.
    QString serverVerdict(BillKind kind, const app::BillRoute& r, const Case& c) {
        const auto& k = app::BillKinds::of(kind);
        // The total is posted as 0.00 for every case, so a correct stored amount such as 3.02 must
        // be the server's own calculation and not an echo of the request.
        const RawJson a = post(k.addLinePath(), {{"bill_id", r.billId}, {"billno", r.billNo}, {"userid", r.userId},
                                                 {"branch_code", r.branchCode}, {"bdate", r.bdate}, {"delidate", r.delidate},
                                                 {"whatsappNo", r.whatsappNo}, {"clthname", "Shirt"},
                                                 {"worktype", k.defaultWorkType}, {"clthqty", QString::fromUtf8(c.quantity)},
                                                 {"clthrat", QString::fromUtf8(c.rate)}, {"clthtotamt", "0.00"}});
        if (!a[u"status"].isText(u"success")) return QStringLiteral("refused: ") + a[u"message"].text();
        return lastStoredAmount(kind, r);
    }

    // Reads the bill back from the server. A bill without lines gives "no line", which cannot be
    // mistaken for an amount and is what the screen test expects after a refusal.
    QString lastStoredAmount(BillKind kind, const app::BillRoute& r) {
        const RawJson view = post(app::BillKinds::of(kind).viewItemsPath(),
                                  {{"userId", r.userId}, {"branch_code", r.branchCode}, {"bill_id", r.billId}, {"billNo", r.billNo}});
        const auto items = view[u"items"].elements();
        return items.empty() ? QStringLiteral("no line") : items.back()[u"amount"].text();
    }
};

// Uses the same "refused: " prefix as serverVerdict(), so a refusal and an amount never compare
// equal.
QString expected(const Case& c) {
    return *c.refusal ? QStringLiteral("refused: ") + QString::fromUtf8(c.refusal) : QString::fromUtf8(c.amount);
}

}  // namespace

// Runs each case through Money::lineAmount() and through the server separately, comparing both
// with the table, so a failure shows which side moved.
TEST_F(LineAmountE2E, TheProgramsRuleIsTheServers) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const app::BillRoute route = newBill(BillKind::Washing);  // a bill per line: each total starts at zero
        const app::Money::Line mine = app::Money::lineAmount(QString::fromUtf8(c.quantity), QString::fromUtf8(c.rate));
        // Turns the verdict into the same form as expected(); a failed verdict other than a bad
        // quantity or bad rate is reported as too large.
        const QString mineText = mine.ok() ? app::Money::format(mine.paise)
                                 : QStringLiteral("refused: ") +
                                       (mine.verdict == app::Money::Line::Verdict::BadQuantity ? QString::fromUtf8(kBadQuantity)
                                        : mine.verdict == app::Money::Line::Verdict::BadRate   ? QString::fromUtf8(kBadRate)
                                                                                                : app::Money::tooLargeText());
        EXPECT_EQ(mineText, expected(c));
        EXPECT_EQ(serverVerdict(BillKind::Washing, route, c), expected(c));
    }
}

// Types each case into the real screen, checks the preview, then adds the line. A refused case has
// two previews: 999999999 x 999999999 leaves the field empty, while a quantity of 2.5 shows 0.00.
TEST_F(LineAmountE2E, TheScreenShowsWhatTheServerStores) {
    for (const Case& c : kCases) {
        if (!c.typed) continue;
        SCOPED_TRACE(c.what);
        const app::BillRoute route = newBill(BillKind::DryClean);
        frame->navigator()->push(app::makeBillItemsScreen(BillKind::DryClean, route));
        auto* items = waitFor<app::BillItemsScreen>();
        ASSERT_NE(items, nullptr);
        // Both conditions are needed before a cloth can be chosen: the content is on show and the
        // clothes have finished loading.
        ASSERT_TRUE(testsupport::waitUntil([&] { return items->state()->showContent && !items->state()->isLoadingClothes; }));
        testsupport::run(items->state()->chooseCloth(QStringLiteral("Shirt")));
        // Real key presses are used instead of setText() so that the fields' own input rules
        // apply; whatever the field held is selected and erased first.
        for (auto [field, text] : {std::pair{items->quantityField(), c.quantity}, std::pair{items->rateField(), c.rate}}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromUtf8(text));
            // A key the field turned away would leave a different number, and the amount checks
            // below would then test the wrong case.
            ASSERT_EQ(field->text(), QString::fromUtf8(text));
        }
        // The preview: the server's figure, or nothing rather than a wrapped one.
        EXPECT_EQ(items->amountField()->text(), *c.refusal == 0 ? QString::fromUtf8(c.amount)
                                                : QString::fromUtf8(c.refusal) == kTooLarge ? QString()
                                                                                          : QStringLiteral("0.00"));
        // Both counts are taken before the add, so notices and requests from earlier cases do not
        // affect the comparisons.
        const int before = int(frame->notices()->history().size());
        const int sent = requestsTo(app::BillKinds::of(BillKind::DryClean).addLinePath().toStdString());
        // Focus leaves the number fields first, because a line edit takes Ctrl+A as "select all".
        items->clothTile()->setFocus();
        QTest::keyClick(items->clothTile(), Qt::Key_A, Qt::ControlModifier);  // Add Clothes
        if (*c.refusal) {
            // Refused here with the server's text, before anything is sent.
            testsupport::run(items->state()->_addCloth());
            // Compared with "greater than", since the key press and the direct call may each add a
            // notice.
            ASSERT_GT(frame->notices()->history().size(), before);
            EXPECT_EQ(frame->notices()->history().last().message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(requestsTo(app::BillKinds::of(BillKind::DryClean).addLinePath().toStdString()), sent);
            EXPECT_EQ(lastStoredAmount(BillKind::DryClean, route), QStringLiteral("no line"));
        } else {
            // An accepted line needs a round trip to the server, so its notice is waited for
            // before the stored amount is read.
            ASSERT_TRUE(testsupport::waitUntil([&] { return int(frame->notices()->history().size()) > before; }));
            EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success)
                << frame->notices()->history().last().message.toStdString();
            EXPECT_EQ(lastStoredAmount(BillKind::DryClean, route), QString::fromUtf8(c.amount));
        }
        while (frame->navigator()->depth() > 1) frame->navigator()->pop();
    }
}

}  // namespace TEST_FILE_SCOPE
