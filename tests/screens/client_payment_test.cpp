// The pending dues and advance tabs against a scripted server, as one table
// over both: the look-up's fields and card, the derived amount, the checks,
// the payment's fields and date-time texts, and the outcomes; a failed
// look-up leaves nothing to pay; one payment at a time.
#include "billing_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>

#include "payments/client_payment_tab.h"
#include "payments/payments_page.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;

namespace {

// One row carries one tab through the whole of the first test. Amounts are kept as the exact texts
// the fields show, so "500.00" and "500" would be different results.
struct TabCase {
    const char* name;
    int tab;  // in the hub
    const app::ClientPaymentSpec& spec;
    QByteArray answer;
    QStringList card;  // name, date, current, paid, derived after the look-up
    const char* typed;
    // Follows from the looked-up amount and `typed`: dues subtract, 1500 - 1000 = 500.00 left,
    // while an advance adds, 200 + 300 = 500.00 in total.
    const char* derived;
    // Values only, in the order they go out. The dues payment sends both the typed amount and the
    // remainder; the advance sends the new total of 500.00 and not the 300 that was typed.
    QStringList sent;  // the payment's fields after date and time
    const char* saved;
};

class ClientPayments : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        app::ClientPaymentTab::setReadyDelayForTesting(0);
    }
    void TearDown() override {
        // The limit is static, so it outlives the tab. The refusals test ends on a silent answer
        // and leaves the short limit set; without this reset a later test would start with it.
        app::ClientPaymentState::setRequestLimitForTesting(std::nullopt);
        BillFrame::TearDown();
    }
    // Returns once the number field has the focus, so a caller can send keys straight away. The
    // checks are EXPECT because gtest's ASSERT macros work only in functions returning void.
    app::ClientPaymentTab* open(int index) {
        nav()->push(new app::PaymentsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")));
        auto* page = top<app::PaymentsPage>();
        page->selectTab(index);
        app::ClientPaymentTab* tab = nullptr;
        // The cast gives null until the hub's current page is a payment tab, so the same
        // expression both ends the wait and sets `tab`.
        EXPECT_TRUE(testsupport::waitUntil([&] { return (tab = qobject_cast<app::ClientPaymentTab*>(page->currentPage())) != nullptr; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->numberField()); }));
        return tab;
    }
    // Replaces the field's text through key events, as a user would, instead of setText(), which
    // does not emit QLineEdit's textEdited. Select all and Backspace come first, or the new text
    // would be added to an amount already there.
    static void typeInto(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    // The answer has to be scripted with server.on() before this call. The wait reads `loading`
    // right after the key click, so it relies on Return having started the look-up by then.
    void lookUp(app::ClientPaymentTab* tab, const QString& number) {
        typeInto(tab->numberField(), number);
        testsupport::keyClick(tab->numberField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }, 20s));
    }
    // A short request limit only for an answer that never comes: this server answers on the
    // test's thread, which a loaded machine can keep from turning for longer than any short limit.
    static void limitFor(const Answer& answer) {
        // The other branch matters too: it lifts the short limit that a silent case before this
        // one has set.
        app::ClientPaymentState::setRequestLimitForTesting(answer.never ? std::optional<std::chrono::milliseconds>(testsupport::kSilenceLimit) : std::nullopt);
    }
    // Picks a payment mode by keyboard alone. The sheet's buttons are found by object name, so
    // `mode` has to match that name. On return the sheet is gone and the pay button has the focus.
    void chooseMode(app::ClientPaymentTab* tab, const QString& mode) {
        tab->modeTile()->setFocus();
        testsupport::keyClick(tab->modeTile(), Qt::Key_Return);
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        EXPECT_EQ(sheet->findChildren<QPushButton*>().size() >= 4, true);
        // "Mix" is not among the modes offered for these payments.
        EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("Mix")), nullptr);
        testsupport::keyClick(sheet->findChild<QPushButton*>(mode), Qt::Key_Return);
        // findChild() also finds hidden widgets, so this waits until the sheet is no longer a
        // child of the frame, not just out of sight. A second call could otherwise pick up the old
        // sheet.
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame->findChild<app::SelectorSheet*>() == nullptr; }));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->paidButton()); }));
    }
    // The order has to stay that of TabCase::card, since the two lists are compared whole.
    QStringList card(app::ClientPaymentTab* tab) {
        return {tab->nameField()->text(), tab->dateField()->text(), tab->currentField()->text(), tab->paidField()->text(),
                tab->derivedField()->text()};
    }
    // Looks for the text anywhere among the notices, not just in the last one. Where only a new
    // notice counts, the tests take noticeCount() beforehand.
    bool noticeSeen(const QString& text) { return testsupport::waitUntil([&] { return noticeTexts().contains(text); }); }
};

}  // namespace

TEST_F(ClientPayments, BothTabsLookUpDeriveAndPay) {
    // The rows also differ in the form of the JSON: success as the text "True" or a boolean, the
    // client code and amount as numbers or as texts, and the date under "pendDate" or "date". Both
    // forms have to fill the card.
    const TabCase cases[] = {
        {"dues", 1, app::ClientPaymentSpec::pendingDues(),
         R"({"success":"True","data":{"c_code":7,"pendDate":"2025-01-15","client_name":"Arjun Mehta","pendamt":1500}})",
         {"Arjun Mehta", "2025-01-15", "1500", "1500", "0"}, "1000", "500.00", {"7", "1000", "500.00", "Cash"},
         "Pending Amount Paid Successfully!"},
        {"advance", 2, app::ClientPaymentSpec::advance(),
         R"({"success":true,"data":{"c_code":"9","date":"2025-02-01","client_name":"Farah Khan","adv_amt":"200"}})",
         {"Farah Khan", "2025-02-01", "200", "0", "200"}, "300", "500.00", {"9", "500.00", "Cash"},
         "Advance Amount Saved Successfully!"},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tab = open(c.tab);
        server.on(c.spec.lookupPath, Answer::json(c.answer));
        // The spaces around the number are deliberate: the request below has to carry it trimmed.
        lookUp(tab, QStringLiteral("  9123456780 "));
        EXPECT_EQ(lastFields(c.spec.lookupPath), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"whatsAppNo", "9123456780"}}));
        ASSERT_EQ(tab->panel()->currentWidget(), tab->paidButton()->parentWidget());
        EXPECT_EQ(card(tab), c.card);
        // The proposed amount is selected whole, so the first key typed replaces it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->paidField()) && tab->paidField()->selectedText() == tab->paidField()->text(); }));
        // Without a mode nothing goes.
        testsupport::keyClick(tab->paidField(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(noticeSeen(QStringLiteral("Please select Mode of Payment.")));
        typeInto(tab->paidField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(tab->derivedField()->text(), QString::fromUtf8(c.derived));
        testsupport::keyClick(tab->paidField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->modeTile()); }));
        chooseMode(tab, QStringLiteral("Cash"));
        // The payment answers late: a second Ctrl+P meanwhile sends nothing.
        Answer late = Answer::json(R"({"success":true})");
        // The delay keeps the first payment under way while the second Ctrl+P is pressed. The wait
        // for the request makes sure the first one has already reached the server by then.
        late.delayMs = 150;
        server.on(c.spec.payPath, late);
        testsupport::keyClick(tab->paidButton(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(waitForRequests(c.spec.payPath));
        testsupport::keyClick(tab->paidButton(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(noticeSeen(QString::fromUtf8(c.saved)));
        EXPECT_EQ(server.count(c.spec.payPath), 1);
        const auto fields = lastFields(c.spec.payPath);
        QStringList names, after;
        for (const auto& f : fields) names << f.first;
        // The first four fields are the same on both tabs and are checked by name; from index 4
        // on, the values are compared with the row's `sent`.
        for (int i = 4; i < fields.size(); ++i) after << fields[i].second;
        EXPECT_EQ(names.mid(0, 4), (QStringList{"userId", "branch_code", "date", "time"}));
        EXPECT_EQ(after, c.sent);
        // Both "date" and "time" carry a full date and time, with three or six digits after the
        // seconds.
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?$"));
        EXPECT_TRUE(stamp.match(fields[2].second).hasMatch()) << fields[2].second.toStdString();
        EXPECT_TRUE(stamp.match(fields[3].second).hasMatch()) << fields[3].second.toStdString();
        if (c.spec.adds) EXPECT_EQ(fields[2].second, fields[3].second);
        // Cleared, the number focused.
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->numberField()) && tab->numberField()->text().isEmpty(); }));
        EXPECT_NE(tab->panel()->currentWidget(), tab->paidButton()->parentWidget());
        // Another Ctrl+P there has nothing to pay and says nothing ("Please select Mode of Payment." would
        // read as if the payment had not gone).
        const int notices = noticeCount();
        testsupport::keyClick(tab->numberField(), Qt::Key_P, Qt::ControlModifier);
        // Gives a wrong notice or a second request time to turn up before their absence is
        // checked.
        testsupport::pump(50);
        EXPECT_EQ(noticeTexts().mid(notices), QStringList());
        EXPECT_EQ(server.count(c.spec.payPath), 1);
        // Takes the hub off again, so the next row opens its tab in a new page.
        nav()->pop();
    }
}

TEST_F(ClientPayments, RefusalsAndFailuresLeaveNothingToPay) {
    // A lost payment is found absent as soon as its checks agree.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    auto* tab = open(1);
    const QString look = app::ClientPaymentSpec::pendingDues().lookupPath;
    const QString pay = app::ClientPaymentSpec::pendingDues().payPath;
    server.on(look, Answer::json(R"({"success":true,"data":{"c_code":7,"pendDate":"","client_name":"A","pendamt":"100"}})"));
    lookUp(tab, QStringLiteral("9123456780"));
    // With a client loaded and a mode chosen, a payment could go out from here. The failed
    // look-ups below therefore have to take the amount away themselves; a missing mode cannot be
    // what stops Ctrl+P.
    chooseMode(tab, QStringLiteral("Online"));
    // A failed look-up of another number: Ctrl+P then sends nothing.
    struct Fail {
        // The rows cover no answer, an error status, a wrong JSON form and refusals. A server
        // message is shown trimmed, a technical one such as "at x.php" is replaced by a general
        // text, and an answer with neither message nor data gets the tab's own text.
        const char* name;
        Answer answer;
        const char* error;
    } fails[] = {
        {"silent", Answer::silent(), "Request timed out. Please try again."},
        {"closed", Answer::offline(), "No internet connection. Please check your network and try again."},
        {"500", Answer::json("{}", 500), "Server is not responding right now. Please try again later."},
        {"list", Answer::json("[]"), "Invalid server response. Please try again later."},
        {"refused", Answer::json(R"({"success":false,"message":" Client not found "})"), "Client not found"},
        {"technical", Answer::json(R"({"success":false,"message":"at x.php"})"), "Unable to complete the request. Please try again."},
        {"no message", Answer::json(R"({"success":1})"), "No pending amount found."},
    };
    for (const Fail& f : fails) {
        SCOPED_TRACE(f.name);
        limitFor(f.answer);
        server.on(look, f.answer);
        lookUp(tab, QStringLiteral("9000000001"));
        EXPECT_EQ(tab->errorText()->text(), QString::fromUtf8(f.error));
        testsupport::keyClick(tab->numberField(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(noticeSeen(QStringLiteral("Enter a valid Paid Amount")));
        EXPECT_EQ(server.count(pay), 0);
    }
    // Paying more than the dues is refused; the payment's own failures.
    limitFor(Answer());
    // This answer stays in place for the rest of the test, so the look-up that follows an
    // unreadable payment answer finds the same 100 due.
    server.on(look, Answer::json(R"({"success":true,"data":{"c_code":7,"pendDate":"","client_name":"A","pendamt":"100"}})"));
    lookUp(tab, QStringLiteral("9123456780"));
    typeInto(tab->paidField(), QStringLiteral("150"));
    // 100 - 150 = -50.00: the negative remainder is shown, and only the attempt to pay is refused.
    // The 40 typed next is within the dues.
    EXPECT_EQ(tab->derivedField()->text(), QStringLiteral("-50.00"));
    testsupport::keyClick(tab->paidField(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Enter a valid Paid Amount")));
    typeInto(tab->paidField(), QStringLiteral("40"));
    struct Out {
        const char* name;
        Answer answer;
        const char* text;
        // A clear refusal or server error is a failure; an outcome that had to be checked by a new
        // look-up is a warning.
        NoticeKind kind;
    } outs[] = {
        {"500", Answer::json("{}", 500), "Server is not responding right now. Please try again later.", NoticeKind::failure},
        {"refused", Answer::json(R"({"success":"no","message":"Dues changed"})"), "Dues changed", NoticeKind::failure},
        // No readable answer: the dues, looked up again, are as they were, so it was not stored.
        {"no JSON", Answer::json("<x>"), "It was not saved. You can send it again.", NoticeKind::warning},
        {"closed", Answer::closed(), "It was not saved. You can send it again.", NoticeKind::warning},
        {"silent", Answer::silent(), "It was not saved. You can send it again.", NoticeKind::warning},
    };
    for (const Out& o : outs) {
        SCOPED_TRACE(o.name);
        limitFor(o.answer);
        server.on(pay, o.answer);
        // The last three rows expect the same text, so only a higher count shows that this row's
        // notice has come. Waiting for `paying` to clear as well lets the next row send its own
        // payment.
        const int before = noticeCount();
        testsupport::mouseClick(tab->paidButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before && !tab->state()->paying; }, 20s));
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(o.text));
        EXPECT_EQ(lastNotice().kind, o.kind);
        EXPECT_EQ(tab->paidField()->text(), QStringLiteral("40"));  // kept for another try
    }
}

// On the advance tab an unknown number still opens the card, with empty texts and zero amounts,
// and the total is derived as usual: 0 + 150 = 150.00. The payment is stopped only when it is
// sent, because the look-up gave no client.
TEST_F(ClientPayments, AnAdvanceForAnUnknownNumberNeedsAClient) {
    auto* tab = open(2);
    const auto& spec = app::ClientPaymentSpec::advance();
    server.on(spec.lookupPath, Answer::json(R"({"success":false})"));
    lookUp(tab, QStringLiteral("9000000009"));
    EXPECT_TRUE(noticeSeen(QStringLiteral("No Advance amount found for this number.")));
    EXPECT_EQ(card(tab), (QStringList{"", "", "0", "0", "0"}));
    typeInto(tab->paidField(), QStringLiteral("150"));
    EXPECT_EQ(tab->derivedField()->text(), QStringLiteral("150.00"));
    // The mode is set so that the missing client is the one thing left to refuse.
    chooseMode(tab, QStringLiteral("Card"));
    testsupport::mouseClick(tab->paidButton(), Qt::LeftButton);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Client not found")));
    EXPECT_EQ(server.count(spec.payPath), 0);
}

}  // namespace TEST_FILE_SCOPE
