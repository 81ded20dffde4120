// The payment split as tables of cases: a bill's figures, what the user
// does (types a paid amount, picks a mode, delivers, waits), and the amounts,
// notices and delivery that result.
#include <gtest/gtest.h>

#include "payments/payment_split.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::PaymentFocus;
using app::PaymentNotice;
using app::PaymentSplit;

namespace {

// One user action in a case. The kind decides how Run::apply reads arg, so the builder functions
// below keep the two in step.
struct Step {
    enum Kind { Paid, Mode, NoMode, Deliver, Wait, Reload } kind;
    QString arg;  // the typed text, the mode, the milliseconds waited, or "grand/pending/advance"
};
Step paid(const char* t) { return {Step::Paid, QString::fromUtf8(t)}; }
Step mode(const char* m) { return {Step::Mode, QString::fromUtf8(m)}; }
Step deliver() { return {Step::Deliver, {}}; }
// Carries the milliseconds as text because all steps share the one arg field; apply turns them
// back into a number.
Step wait(int ms) { return {Step::Wait, QString::number(ms)}; }
Step reload(const char* figures) { return {Step::Reload, QString::fromUtf8(figures)}; }
// The mode sheet closed with nothing picked. It reaches choose() as nullopt, which differs from a
// mode with an empty name.
Step sheetClosed() { return {Step::NoMode, {}}; }

// Taken from the class itself, so the cases check when the hint shows and not how it is worded.
// The other notices are spelled out in the cases.
const QString kCover = PaymentSplit::coverHintText();

// The state after the last step. The cases fill it by position, so the order of the fields must
// not change; sent and focus may be left off at the end and then keep their defaults. paid is the
// field's text as typed, "300" or "1,000", while the other three amounts have two decimals.
struct Expect {
    QString payable, paid, pending, advance;
    std::optional<QString> mode;
    QStringList notices;  // every notice shown, in order
    // The last delivery: the amounts sent, or refused with where the focus went.
    std::optional<QStringList> sent;  // paidAmt, pendingAmt, advanceAmt, mop
    // Stays Unchanged when no mode was chosen and no delivery tried, and also after a refused
    // choice or a delivery that went through.
    PaymentFocus focus = PaymentFocus::Unchanged;  // of the last mode choice or delivery
};

// One scenario: the three figures as the text handed to load(), the steps in order, and the state
// they must lead to.
struct Case {
    const char* name;
    const char* grand;
    const char* pending;
    const char* advance;
    std::vector<Step> steps;
    Expect expect;
};

// Plays one case against its own PaymentSplit and gathers what it answers. The clock passed to the
// split reads now through this, so a Run must stay where it was built: a copy's split would still
// read the first object's time.
struct Run {
    PaymentSplit split;
    // Moves only through Wait steps, so the gap between hints is tested without sleeping.
    qint64 now = 1'000'000;
    QStringList notices;
    std::optional<QStringList> sent;
    PaymentFocus focus = PaymentFocus::Unchanged;
    explicit Run(PaymentSplit::Variant v) : split(v, [this] { return now; }) {}

    // Appends, so notices holds the whole history of the case in order. Only the text is kept; the
    // kind of a notice is not compared in the table cases.
    void take(const QList<PaymentNotice>& list) {
        for (const auto& n : list) notices << n.text;
    }
    void apply(const Step& s) {
        switch (s.kind) {
            case Step::Paid: take(split.setPaid(s.arg)); break;
            case Step::Mode:
            case Step::NoMode: {
                // Both kinds go through the same call, and a closed sheet passes nullopt.
                const auto c = split.choose(s.kind == Step::Mode ? std::optional(s.arg) : std::nullopt);
                take(c.notices);
                // Overwritten at each choice, even by Unchanged. That is how the closed sheet case
                // ends on Unchanged although choosing Cash before it had set the focus to the
                // deliver button.
                focus = c.focus;
                break;
            }
            case Step::Deliver: {
                const auto d = split.checkDelivery();
                take(d.notices);
                focus = d.focus;
                // A refused delivery resets sent to nullopt, so it always tells of the last
                // attempt and amounts from an earlier one cannot linger.
                sent = d.ok ? std::optional(QStringList{d.paidAmt, d.pendingAmt, d.advanceAmt, d.mop}) : std::nullopt;
                break;
            }
            case Step::Wait: now += s.arg.toLongLong(); break;
            case Step::Reload: {
                // Needs all three parts: "300/0/300" is grand 300, no dues and an advance of 300.
                // With fewer, the indexing below would run past the end of the list.
                const QStringList f = s.arg.split(QLatin1Char('/'));
                split.load(f[0], f[1], f[2]);
                // load() is followed by calculate(), as at the start of a case, and focus is left
                // alone. A case that picks Cash and then reloads therefore still expects
                // DeliverButton.
                take(split.calculate());
                break;
            }
        }
    }
};

// Each case gets a new Run, so no mode, clock or hint gap carries over from the one before.
void runCases(const std::vector<Case>& cases, PaymentSplit::Variant variant) {
    for (const Case& c : cases) {
        // Puts the case name into every failure below, which all share the same few lines.
        SCOPED_TRACE(c.name);
        Run r(variant);
        r.split.load(QString::fromUtf8(c.grand), QString::fromUtf8(c.pending), QString::fromUtf8(c.advance));
        r.take(r.split.calculate());  // the second run after the redraw changes nothing
        for (const Step& s : c.steps) r.apply(s);
        const Expect& e = c.expect;
        // These are EXPECT checks, so one run shows every field that is off in a case, and the
        // cases after it still run.
        EXPECT_EQ(r.split.payable, e.payable);
        EXPECT_EQ(r.split.paid, e.paid);
        EXPECT_EQ(r.split.currentPending, e.pending);
        EXPECT_EQ(r.split.currentAdvance, e.advance);
        EXPECT_EQ(r.split.mode, e.mode);
        EXPECT_EQ(r.notices, e.notices);
        EXPECT_EQ(r.sent, e.sent);
        EXPECT_EQ(r.focus, e.focus);
    }
}

// The notice for typing "-5"; the paid field then goes back to "0.00".
const char* kNegative = "Paid amount cannot be negative.";

}  // namespace

// The bill payment tab: negatives count as 0 at delivery, a load clears the mode.
TEST(PaymentSplit, BillTabCases) {
    const QString cash = QStringLiteral("Cash"), fromAdvance = QStringLiteral("From Advance"), mix = QStringLiteral("Mix"),
                  unpaid = QStringLiteral("Unpaid"), online = QStringLiteral("Online");
    // Payable is grand plus dues minus advance: 500 + 100 - 200 = 400. Paying 300 leaves 100
    // pending, and paying 450 leaves 0 pending and an advance of 50. Unpaid does not use the
    // advance, so 250 + 50 stays 300 and the advance of 100 is kept; switching to Cash takes it
    // off again, and with 80 paid 200 - 80 = 120 is pending. A negative advance is not added to
    // the bill: 100 with -20 is still 100.
    const std::vector<Case> cases{
        // Grand 500, dues 100, advance 200: 400 due.
        {"fresh load", "500", "100", "200", {}, {"400.00", "0.00", "400.00", "0.00", std::nullopt, {}, std::nullopt}},
        {"paid 300", "500", "100", "200", {paid("300"), mode("Cash"), deliver()},
         {"400.00", "300", "100.00", "0.00", cash, {}, QStringList{"300.00", "100.00", "0.00", "Cash"}, PaymentFocus::Unchanged}},
        {"paid 450 leaves an advance", "500", "100", "200", {paid("450"), mode("Cash"), deliver()},
         {"400.00", "450", "0.00", "50.00", cash, {}, QStringList{"450.00", "0.00", "50.00", "Cash"}}},
        {"paid exactly the due", "500", "100", "200", {paid("400"), mode("Online"), deliver()},
         {"400.00", "400", "0.00", "0.00", online, {}, QStringList{"400.00", "0.00", "0.00", "Online"}}},
        {"from advance", "500", "100", "200", {mode("From Advance"), deliver()},
         {"400.00", "0.00", "400.00", "0.00", fromAdvance, {}, QStringList{"0.00", "400.00", "0.00", "From Advance"}}},
        // Grand 300, no dues, advance 300: covered.
        {"covered: direct mode refused", "300", "0", "300", {paid("50"), mode("Cash")},
         {"0.00", "50", "0.00", "50.00", std::nullopt, {kCover}, std::nullopt}},
        {"covered: from advance", "300", "0", "300", {mode("From Advance"), deliver()},
         {"0.00", "0.00", "0.00", "0.00", fromAdvance, {}, QStringList{"0.00", "0.00", "0.00", "From Advance"}}},
        {"covered: mix with 50 paid", "300", "0", "300", {mode("Mix"), paid("50"), deliver()},
         {"0.00", "50", "0.00", "50.00", mix, {}, QStringList{"50.00", "0.00", "50.00", "Mix"}}},
        {"covered within a rounding of the advance", "100.00005", "0", "100", {paid("10"), mode("Card")},
         {"0.00", "10", "0.00", "10.00", std::nullopt, {kCover}, std::nullopt}},
        {"covered: unpaid is no advance mode at delivery", "300", "0", "300", {mode("Unpaid"), deliver()},
         {"300.00", "0.00", "300.00", "300.00", unpaid, {kCover}, std::nullopt, PaymentFocus::ModeButton}},
        // Grand 250, dues 50, advance 100, unpaid.
        {"unpaid", "250", "50", "100", {mode("Unpaid"), deliver()},
         {"300.00", "0.00", "300.00", "100.00", unpaid, {}, QStringList{"0.00", "300.00", "100.00", "Unpaid"}}},
        {"unpaid: typing is not split", "250", "50", "100", {mode("Unpaid"), paid("80")},
         {"300.00", "80", "300.00", "100.00", unpaid, {}, std::nullopt, PaymentFocus::DeliverButton}},
        {"unpaid, typed, then cash: the cash split goes", "250", "50", "100", {mode("Unpaid"), paid("80"), mode("Cash"), deliver()},
         {"200.00", "80", "120.00", "0.00", cash, {}, QStringList{"80.00", "120.00", "0.00", "Cash"}}},
        // Choices refused leave everything as it was.
        {"direct mode with nothing paid", "500", "100", "200", {mode("Cheque")},
         {"400.00", "0.00", "400.00", "0.00", std::nullopt, {"Paid amount must be greater than 0 for Cheque payment."}, std::nullopt}},
        {"direct mode with an empty paid field", "500", "100", "200", {paid(""), mode("Cash")},
         {"400.00", "", "400.00", "0.00", std::nullopt, {"Paid amount must be greater than 0 for Cash payment."}, std::nullopt}},
        {"from advance with a paid amount", "500", "100", "200", {paid("20"), mode("From Advance")},
         {"400.00", "20", "380.00", "0.00", std::nullopt, {"You have entered a paid amount. Please use Mix Payment option."}, std::nullopt}},
        {"from advance without an advance", "500", "0", "0", {mode("From Advance")},
         {"500.00", "0.00", "500.00", "0.00", std::nullopt, {"Advance amount does not exist"}, std::nullopt}},
        {"the sheet closed without a choice", "500", "0", "0", {paid("20"), mode("Cash"), sheetClosed()},
         {"500.00", "20", "480.00", "0.00", cash, {}, std::nullopt, PaymentFocus::Unchanged}},
        {"mix takes the focus to the paid field", "500", "0", "100", {mode("Mix")},
         {"400.00", "0.00", "400.00", "0.00", mix, {}, std::nullopt, PaymentFocus::PaidFieldSelected}},
        // Delivery checks.
        {"online with nothing paid at delivery", "500", "0", "0", {paid("10"), mode("Online"), paid("0"), deliver()},
         {"500.00", "0", "500.00", "0.00", online, {"For Online, Paid Amount should be greater than 0."}, std::nullopt, PaymentFocus::PaidField}},
        {"cash with nothing paid at delivery goes", "500", "0", "0", {paid("10"), mode("Cash"), paid(""), deliver()},
         {"500.00", "", "500.00", "0.00", cash, {}, QStringList{"0.00", "500.00", "0.00", "Cash"}}},
        {"mix with nothing paid at delivery", "500", "0", "100", {mode("Mix"), deliver()},
         {"400.00", "0.00", "400.00", "0.00", mix, {"For Mix payment, Current Paid Amount must be greater than 0."}, std::nullopt,
          PaymentFocus::PaidFieldSelected}},
        // Money text.
        {"grouping commas and an empty field", "1,250.50", "", "0", {paid("1,000")},
         {"1250.50", "1,000", "250.50", "0.00", std::nullopt, {}, std::nullopt}},
        {"a negative paid amount", "500", "0", "0", {paid("-5")}, {"500.00", "0.00", "500.00", "0.00", std::nullopt, {kNegative}, std::nullopt}},
        {"half a paisa rounds away from zero", "0.005", "0", "0", {}, {"0.01", "0.00", "0.01", "0.00", std::nullopt, {}, std::nullopt}},
        {"a negative advance counts as 0 at delivery", "100", "0", "-20", {mode("Unpaid"), deliver()},
         {"100.00", "0.00", "100.00", "-20.00", unpaid, {}, QStringList{"0.00", "100.00", "0.00", "Unpaid"}}},
        // A load clears the mode.
        {"a reload clears the mode", "500", "0", "0", {paid("10"), mode("Cash"), reload("300/0/0")},
         {"300.00", "0.00", "300.00", "0.00", std::nullopt, {}, std::nullopt, PaymentFocus::DeliverButton}},
    };
    // The default variant has both rules of the bill tab: the advance of -20 is sent as "0.00",
    // and the reload drops the mode.
    runCases(cases, PaymentSplit::Variant{});
}

// The link screen: amounts sent as they stand, the mode kept over reloads.
TEST(PaymentSplit, LinkScreenCases) {
    const QString cash = QStringLiteral("Cash"), unpaid = QStringLiteral("Unpaid");
    // In the typing case the clock stands at 0, 1000, 1499 and 1500 ms after the reload when the
    // four amounts are typed. The hint shows at 0 and again at 1500, hence two in the list. The
    // reload works because Cash was chosen while 500 was still due and is kept when the new
    // advance of 300 covers the new bill of 300.
    const std::vector<Case> cases{
        {"a negative advance goes as it stands", "100", "0", "-20", {mode("Unpaid"), deliver()},
         {"100.00", "0.00", "100.00", "-20.00", unpaid, {}, QStringList{"0.00", "100.00", "-20.00", "Unpaid"}}},
        {"the mode survives a reload", "500", "0", "0", {paid("10"), mode("Cash"), reload("300/0/0")},
         {"300.00", "0.00", "300.00", "0.00", cash, {}, std::nullopt, PaymentFocus::DeliverButton}},
        // Cash kept over a reload that the advance now covers: typing resets
        // the paid field with the hint, at most once per 1.5 seconds.
        {"typing while covered: one hint per 1.5 s", "500", "0", "0",
         {paid("10"), mode("Cash"), reload("300/0/300"), paid("5"), wait(1000), paid("6"), wait(499), paid("7"), wait(1), paid("8")},
         {"0.00", "0.00", "0.00", "0.00", cash, {kCover, kCover}, std::nullopt, PaymentFocus::DeliverButton}},
        {"delivery while covered in a direct mode", "500", "0", "0", {paid("10"), mode("Cash"), reload("300/0/300"), deliver()},
         {"0.00", "0.00", "0.00", "0.00", cash, {kCover}, std::nullopt, PaymentFocus::ModeButton}},
    };
    // Turns off both rules that the default variant has. The -20 is then sent unchanged, and Cash
    // is still set after the reload.
    runCases(cases, PaymentSplit::Variant{false, false});
}

TEST(PaymentSplit, CoverHintFirstShowsThenWaitsItsGap) {
    // Declared before the split because the clock lambda holds a reference to it and must find it
    // alive for as long as the split exists.
    qint64 now = 0;
    PaymentSplit split(PaymentSplit::Variant{}, [&] { return now; });
    split.load(QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("100"));
    // The first hint after the screen opens always shows, even at time 0.
    EXPECT_EQ(split.coverHint().size(), 1);
    now = 1499;
    // A call held back must not restart the gap. If it did, the next one at 1500 would come 1 ms
    // after it and stay silent.
    EXPECT_TRUE(split.coverHint().isEmpty());
    now = 1500;
    EXPECT_EQ(split.coverHint().size(), 1);
    // The hint shown at 1500 starts a new gap, so a second call in the same millisecond gives
    // nothing.
    EXPECT_EQ(split.coverHint().size(), 0);
    // Without a bill nothing is covered and "From Advance" asks for one.
    PaymentSplit empty;
    // No figures were loaded, so the total and the advance are both missing. That must not count
    // as an advance covering the total.
    EXPECT_FALSE(empty.advanceCoversTotal());
    const auto c = empty.choose(QStringLiteral("From Advance"));
    EXPECT_FALSE(c.accepted);
    // Stops the test here if the list is empty, since the next line indexes into it.
    ASSERT_EQ(c.notices.size(), 1);
    // Compares the whole notice, so the kind is checked here as well as the text.
    EXPECT_EQ(c.notices[0], (PaymentNotice{QStringLiteral("Please load a bill first."), NoticeKind::help}));
}

TEST(PaymentSplit, FiscalLabelSerialAndFileNames) {
    using namespace app::BillNumber;
    // The year turns on 1 April: 31 March 2025 still belongs to 2024-25. The second half is the
    // next year's last two digits, so 2099 is followed by 00.
    EXPECT_EQ(fiscalYearLabel(QDate(2025, 2, 1)), QStringLiteral("2024-25"));
    EXPECT_EQ(fiscalYearLabel(QDate(2025, 3, 31)), QStringLiteral("2024-25"));
    EXPECT_EQ(fiscalYearLabel(QDate(2025, 4, 1)), QStringLiteral("2025-26"));
    EXPECT_EQ(fiscalYearLabel(QDate(2099, 12, 1)), QStringLiteral("2099-00"));
    // Trims, then pads with zeros to four digits. A longer serial is kept whole, not cut.
    EXPECT_EQ(serialPadded(QStringLiteral(" 7 ")), QStringLiteral("0007"));
    EXPECT_EQ(serialPadded(QStringLiteral("12345")), QStringLiteral("12345"));
    EXPECT_EQ(printed(QStringLiteral("BR01"), QStringLiteral("2025-26"), QStringLiteral("7")), QStringLiteral("BR01/2025-26/0007"));
    EXPECT_EQ(sanitizeFileName(QStringLiteral("Dry Clean")), QStringLiteral("Dry_Clean"));
    EXPECT_EQ(sanitizeFileName(QStringLiteral("BR01/2025-26/0007")), QStringLiteral("BR01_2025-26_0007"));
    // Slashes become underscores but dots stay, so the result is one name with no folder part in
    // it.
    EXPECT_EQ(sanitizeFileName(QStringLiteral("../../etc")), QStringLiteral(".._.._etc"));
    EXPECT_EQ(sanitizeFileName(QString()), QStringLiteral("unknown"));
}

TEST(PaymentSplit, DatesAndQuantitiesAsShown) {
    using app::PaymentText::normalizeQtyStr;
    using app::PaymentText::toDdMmYy;
    // Slashed dates are read day first. Days and months beyond the range roll over: February 2025
    // has 28 days, so the 31st lands on 3 March, and month 13 of 2024 is January 2025. A time
    // after the date is dropped, and text that is no date comes back trimmed.
    const std::pair<const char*, const char*> dates[] = {
        {"2025-04-03", "03-04-2025"}, {"3/4/25", "03-04-2025"},       {"2025-01-15 10:30:00", "15-01-2025"},
        {"5/1/25", "05-01-2025"},     {"31/02/2025", "03-03-2025"},   {"1-13-2024", "01-01-2025"},
        {"  ", ""},                    {" not a date ", "not a date"}, {"2025-04-03T10:00:00", "03-04-2025"},
    };
    for (const auto& [in, out] : dates) EXPECT_EQ(toDdMmYy(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // Fractions round to the nearest whole number, with 2.5 going up to 3. In mixed text the first
    // run of digits counts, so "x12y4" is 12, and without digits the result is "0".
    const std::pair<const char*, const char*> qtys[] = {
        {"", "0"}, {" 12 ", "12"}, {"007", "7"}, {"12.6", "13"}, {"2.5", "3"}, {"12.4", "12"}, {"5.0", "5"},
        {"abc", "0"}, {"3 pcs", "3"}, {"x12y4", "12"},
    };
    for (const auto& [in, out] : qtys) EXPECT_EQ(normalizeQtyStr(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace TEST_FILE_SCOPE
