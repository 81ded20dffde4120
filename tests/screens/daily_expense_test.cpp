// The daily expenses tab of the payments hub against a scripted server: the
// two loads at start with the table, its dates and the total; the picker,
// the save and the removal by keyboard; the field rules, the hint and the
// save button; the offline start with one warning and Retry; the refusals.
#include "billing_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "payments/daily_expense_tab.h"
#include "press_again.h"
#include "shell/write_check.h"
#include "payments/payments_page.h"
#include "ui/modal_overlay.h"
#include "ui/offline_banner.h"
#include "ui/row_table.h"
#include "ui/searchable_list_dialog.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using State = app::DailyExpenseTabState;

namespace {

// The four requests of the tab: the expense names and the day's entries are read, a save and a
// removal are written.
const QString kNames = State::kNamesPath;
const QString kDay = State::kDayPath;
const QString kSave = State::kSavePath;
const QString kRemove = State::kRemovePath;

// Two names contain "tea", which the picker's filter relies on, and "Selection fee" begins like
// the placeholder "Select Expense", which must not stop it from being saved.
const QByteArray kNamesAnswer = R"({"status":"success","data":[{"exp_name":"Tea & Snacks"},{"exp_name":"Transport"},{"exp_name":"Green tea"},{"exp_name":"Selection fee"}]})";
// The first entry is complete, the second has its date in another form and lacks time and
// description, and the third has a blank date, no name and an amount that is no number. Together
// they cover the table's substitutes and a total of 200.50.
const QByteArray kDayAnswer = R"({"status":"success","dailyexp":[
 {"exp_no":"11","date":"2024-05-03","time":"09:10:00","exp_nam":"Tea & Snacks","exp_descrp":"Morning","exp_amt":"120","user_name":"Asha"},
 {"exp_no":"12","date":"03/05/2024","exp_nam":"Transport","exp_amt":"80.5","user_name":"Ravi"},
 {"exp_no":"13","date":" ","exp_amt":"n/a"}]})";

// Opens the tab through the payments page, as a user would reach it, and works it by keyboard and
// mouse. The tab's state sends the requests and holds the names and the loading and saving flags.
// The tests wait on those flags, then compare the table, the notices and the fields the server
// received. Clock, delays and request limit are static hooks that TearDown puts back.
class DailyExpenses : public billtest::BillFrame {
protected:
    // The base fixture is set up before this class sets its own hooks.
    void SetUp() override {
        BillFrame::SetUp();
        // Stands still two seconds before midnight, so the date and time sent with a save are
        // known exactly and stay on the same day however long the test takes.
        State::setClockForTesting([] { return QDateTime(QDate(2025, 6, 1), QTime(23, 59, 58)); });
        app::DailyExpenseTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setFocusDelayForTesting(0);
    }
    // Puts back the working values, as these hooks outlast the test; the request limit is reset
    // here because single tests shorten it. The base class comes last, in the reverse order of
    // SetUp.
    void TearDown() override {
        State::setRequestLimitForTesting(std::nullopt);
        State::setClockForTesting({});
        app::DailyExpenseTab::setReadyDelayForTesting(250);
        app::DailyExpenseTab::setFocusDelayForTesting(80);
        BillFrame::TearDown();
    }
    // Returns null if the tab never appears, with the failure already recorded.
    app::DailyExpenseTab* open() {
        nav()->push(new app::PaymentsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")));
        auto* page = top<app::PaymentsPage>();
        page->selectTab(3);
        app::DailyExpenseTab* tab = nullptr;
        // Assigns inside the condition: the pointer stays null until the current page really is
        // the expense tab.
        EXPECT_TRUE(testsupport::waitUntil([&] { return (tab = qobject_cast<app::DailyExpenseTab*>(page->currentPage())) != nullptr; }));
        return tab;
    }
    // The usual start for a test that needs a filled tab. It may be called again after
    // server.clear(), since it scripts both answers anew.
    app::DailyExpenseTab* loaded() {
        server.on(kNames, Answer::json(kNamesAnswer));
        server.on(kDay, Answer::json(kDayAnswer));
        auto* tab = open();
        // Both answers taken in, not only both requests received.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return server.count(kDay) >= 1 && server.count(kNames) >= 1 && !tab->state()->loading &&
                   !tab->state()->names.isEmpty();
        }));
        return tab;
    }
    // Searches for a visible dialog, so one that is closed but not yet destroyed is passed over.
    // It waits for one to open and gives null if none does, which the caller has to check.
    app::SearchableListDialog* picker(app::DailyExpenseTab* tab) {
        app::SearchableListDialog* found = nullptr;
        testsupport::waitUntil([&] {
            for (auto* d : tab->findChildren<app::SearchableListDialog*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    // The seven columns are serial number, date, time, expense, description, amount and user.
    QStringList row(app::DailyExpenseTab* tab, int r) {
        QStringList out;
        for (int c = 0; c < 7; ++c) out << tab->table()->text(r, c);
        return out;
    }
    // Goes through key presses and not setText, so the field's own input rules apply. Old text is
    // selected and deleted first; an empty text therefore just clears the field.
    static void typeInto(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    // Picks `query`'s first match by keyboard from the focused tile.
    void pick(app::DailyExpenseTab* tab, const QString& query) {
        testsupport::inLoop([tab] { tab->expenseTile()->setFocus(Qt::OtherFocusReason); });
        testsupport::keyClick(tab->expenseTile(), Qt::Key_Return);
        // A guarded pointer, because the dialog may be destroyed once it closes; the wait below
        // accepts either a hidden or a destroyed one.
        const QPointer<app::SearchableListDialog> d = picker(tab);
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(d->searchField(), query);
        testsupport::keyClick(d->searchField(), Qt::Key_Return);
        // Ends when it closes (picker() would wait for one to open).
        ASSERT_TRUE(testsupport::waitUntil([&] { return !d || !d->isVisible(); }, 2s));
        // The picker is a window of its own, so the tab's window has to be active again before the
        // test types into its fields.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Adds up the comparison results as 0 or 1 over the frame's whole notice history.
    int warnings() const {
        int n = 0;
        for (const auto& x : frame->notices()->history()) n += x.kind == NoticeKind::warning;
        return n;
    }
};

TEST_F(DailyExpenses, StartLoadsBothListsTheTableAndTheTotal) {
    auto* tab = loaded();
    // The names are asked for by user, the day's entries by branch and date.
    EXPECT_EQ(lastFields(kNames), (QList<QPair<QString, QString>>{{"userId", "1001"}}));
    EXPECT_EQ(lastFields(kDay), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"date", "2025-06-01"}}));
    EXPECT_EQ(server.requestsTo(kDay).last().headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("ExpenseToday"))->text(), QStringLiteral("Today: 01-06-2025"));
    ASSERT_EQ(tab->table()->rowCount(), 3);
    // An ISO date is turned round for display: 2024-05-03 becomes 03-05-2024.
    EXPECT_EQ(row(tab, 0), (QStringList{"1", "03-05-2024", "09:10:00", "Tea & Snacks", "Morning", "120", "Asha"}));
    // A date in any other form is shown as it came, and a missing time or description becomes a
    // dash.
    EXPECT_EQ(row(tab, 1), (QStringList{"2", "03/05/2024", "-", "Transport", "-", "80.5", "Ravi"}));
    // A blank date reads N/A and not a dash, and an amount that is no number is shown as sent.
    EXPECT_EQ(row(tab, 2), (QStringList{"3", "N/A", "-", "-", "-", "n/a", "-"}));
    // 120 + 80.5, with "n/a" adding nothing; the total always shows two decimals here, while the
    // rows keep the server's own text.
    EXPECT_EQ(tab->totalLine()->text(), QStringLiteral("Exp Amt: ₹200.50"));
    EXPECT_EQ(tab->state()->names, (QStringList{"Tea & Snacks", "Transport", "Green tea", "Selection fee"}));
    EXPECT_EQ(tab->selectedName()->text(), QStringLiteral("Select Expense"));
    // Nothing is chosen or typed yet, so Save is off and the hint names both missing fields.
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_TRUE(tab->hint()->isVisible());
    EXPECT_EQ(tab->hint()->text(), QStringLiteral("Required: Expense Type, Expense Amount"));
}

// The two lists are read side by side: the screen loads until both have
// come, whichever comes first.
TEST_F(DailyExpenses, LoadsUntilTheLaterOfTheTwoListsHasCome) {
    // Runs both orders; in each, one answer is held back by the server until the test releases it.
    for (const bool dayFirst : {false, true}) {
        SCOPED_TRACE(dayFirst ? "day first" : "names first");
        server.on(kNames, dayFirst ? Answer::json(kNamesAnswer).heldBack() : Answer::json(kNamesAnswer));
        server.on(kDay, dayFirst ? Answer::json(kDayAnswer) : Answer::json(kDayAnswer).heldBack());
        auto* tab = open();
        const QString held = dayFirst ? kNames : kDay;
        // Waits until the other list is already on the screen and the held request has reached the
        // server. Without the second condition there might be nothing to release.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return server.count(held) >= 1 && (dayFirst ? tab->table()->rowCount() == 3 : !tab->state()->names.isEmpty());
        }));
        EXPECT_TRUE(tab->state()->loading);
        // The result is the number of answers let go, so this also proves that just one request
        // was waiting.
        ASSERT_EQ(server.release(held), 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }));
        EXPECT_EQ(tab->table()->rowCount(), 3);
        EXPECT_EQ(tab->state()->names.size(), 4);
        // Leaves the page, so the second order starts with a new tab and empty lists.
        nav()->pop();
    }
}

// One long run through the tab without resetting it: choose, save twice, remove an entry and
// cancel a removal. Later steps build on the request counts and rows that earlier ones leave
// behind.
TEST_F(DailyExpenses, PickerSaveAndRemovalByKeyboard) {
    auto* tab = loaded();
    // The picker: filter, arrows stopping at the ends, Enter.
    testsupport::inLoop([tab] { tab->expenseTile()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(tab->expenseTile(), Qt::Key_Return);
    auto* d = picker(tab);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->searchField()->placeholderText(), QStringLiteral("Search Expense"));
    // Blanks around the search and its case do not matter: " TEA " finds both names with "tea" in
    // them, in the server's order.
    QTest::keyClicks(d->searchField(), QStringLiteral(" TEA "));
    EXPECT_EQ(d->shownEntries(), (QStringList{"Tea & Snacks", "Green tea"}));
    // The highlight is on the first entry already, so Up must not wrap round to the last.
    testsupport::keyClick(d->searchField(), Qt::Key_Up);
    EXPECT_EQ(d->highlighted(), 0);
    testsupport::keyClick(d->searchField(), Qt::Key_Down);
    // The second Down has nowhere to go: with two entries the highlight stays on index 1.
    testsupport::keyClick(d->searchField(), Qt::Key_Down);
    EXPECT_EQ(d->highlighted(), 1);
    testsupport::keyClick(d->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->isVisible(); }));
    // The list was a window of its own: the tab's window takes the keyboard back by itself.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60000));
    EXPECT_EQ(tab->selectedName()->text(), QStringLiteral("Green tea"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->descriptionField()); }));

    // Enter in the description goes to the amount; Enter in the amount saves with the default description.
    testsupport::keyClick(tab->descriptionField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(tab->amountField()));
    // The letter and the minus are dropped while typing and the rest is kept, which gives 45.50.
    QTest::keyClicks(tab->amountField(), QStringLiteral("4a5.5-0"));
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("45.50"));
    EXPECT_TRUE(tab->saveButton()->isEnabled());
    // Scripted before the Enter below, which sends the save at once.
    server.on(kSave, Answer::json(R"({"status":"success"})"));
    // Noted before the save, because the start has already read both lists; only the increase
    // belongs to the save.
    const int namesBefore = server.count(kNames), dayBefore = server.count(kDay);
    testsupport::keyClick(tab->amountField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Expense Saved Successfully!"); }));
    // The order of the fields is compared too. The description was left empty, so Enter in the
    // amount put "No Description" in its place.
    EXPECT_EQ(lastFields(kSave), (QList<QPair<QString, QString>>{{"userid", "1001"}, {"branch_code", "BR01"}, {"date", "2025-06-01"},
                                                                 {"time", "23:59:58"}, {"expname", "Green tea"},
                                                                 {"expdesp", "No Description"}, {"expamt", "45.50"}}));
    // Both lists were reloaded, in order, before the notice.
    EXPECT_EQ(server.count(kNames), namesBefore + 1);
    EXPECT_EQ(server.count(kDay), dayBefore + 1);
    // The day's entries are read after the names, so theirs is the last request the server saw.
    EXPECT_EQ(server.requests().last().path, kDay);
    EXPECT_EQ(tab->descriptionField()->text(), QString());
    EXPECT_EQ(tab->amountField()->text(), QString());
    EXPECT_EQ(tab->selectedName()->text(), QStringLiteral("Select Expense"));
    // The focus returns to the first field of the form, ready for the next entry.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->expenseTile()); }));

    // Enter on the focused save button sends the description as typed (blanks stay blanks).
    pick(tab, QStringLiteral("trans"));
    // Filling in the default belongs to Enter in the amount field. Save pressed by its button
    // sends even two blanks as they are.
    typeInto(tab->descriptionField(), QStringLiteral("  "));
    typeInto(tab->amountField(), QStringLiteral(".5"));
    testsupport::inLoop([tab] { tab->saveButton()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(tab->saveButton(), Qt::Key_Return);
    // Waits for the end of the save as well as for its request, so that its reloads do not run
    // into the removal below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kSave) == 2 && !tab->state()->saving; }));
    EXPECT_EQ(billtest::field(lastFields(kSave), "expdesp"), QStringLiteral("  "));
    // The amount goes out as typed, without a leading zero or a second decimal.
    EXPECT_EQ(billtest::field(lastFields(kSave), "expamt"), QStringLiteral(".5"));

    // Removal: Delete on a row, the confirmation, the entry dropped by its number.
    server.on(kRemove, Answer::json(R"({"success":"TRUE"})"));
    // An empty list that arrives 300 ms late leaves a gap in which the table can only show what
    // the tab removed by itself.
    Answer slowDay = Answer::json(R"({"status":"success","dailyexp":[]})");
    slowDay.delayMs = 300;
    server.on(kDay, slowDay);
    testsupport::inLoop([tab] {
        tab->table()->setFocus(Qt::OtherFocusReason);
        // Row 1 is Transport, entry number 12, which the request must name.
        tab->table()->setCurrentIndex(tab->table()->rows()->index(1, 0));
    });
    testsupport::keyClick(tab->table(), Qt::Key_Delete);
    app::ModalOverlay* ask = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(tab)) != nullptr; }));
    EXPECT_EQ(ask->objectName(), QStringLiteral("RemoveExpenseDialog"));
    QStringList asked;
    // Collects the text of every label in the dialog, so the check does not depend on which one
    // holds the question. All of them are printed if it fails.
    for (QLabel* l : ask->findChildren<QLabel*>()) asked << l->text();
    EXPECT_TRUE(asked.contains(QStringLiteral("Remove Transport, ₹80.50?"))) << asked.join(" | ").toStdString();
    testsupport::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RemoveExpenseConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitForRequests(kRemove));
    // The entry is named by the server's number, not by its row or serial number.
    EXPECT_EQ(lastFields(kRemove), (QList<QPair<QString, QString>>{{"expno", "12"}, {"branch_code", "BR01"}}));
    // Dropped at once, before the reload answers.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->table()->rowCount() == 2; }));
    // The nameless third entry has moved up into the removed row, so it was the right one that
    // went.
    EXPECT_EQ(tab->table()->text(1, 3), QStringLiteral("-"));
    EXPECT_EQ(tab->table()->text(0, 3), QStringLiteral("Tea & Snacks"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Expense removed"); }));
    // The notice comes after the reload, so by now the server's empty list has replaced the two
    // remaining rows.
    EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("ExpenseNoEntries"))->isVisible(), true);
    EXPECT_EQ(tab->totalLine()->text(), QStringLiteral("Exp Amt: ₹0.00"));

    // Cancel sends nothing.
    server.on(kDay, Answer::json(kDayAnswer));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }));
    // Reads the day directly from the state to get the three rows back, after any reload still
    // running has ended.
    tab->state()->fetchDay();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->table()->rowCount() == 3; }));
    testsupport::inLoop([tab] { tab->table()->setFocus(Qt::OtherFocusReason); tab->table()->setCurrentIndex(tab->table()->rows()->index(0, 0)); });
    testsupport::keyClick(tab->table(), Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(tab)) != nullptr; }));
    testsupport::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RemoveExpenseCancel")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(tab) == nullptr; }));
    // Leaves time for a request sent by mistake to arrive; the count of 1 is the earlier,
    // confirmed removal.
    testsupport::pump(100);
    EXPECT_EQ(server.count(kRemove), 1);
}

TEST_F(DailyExpenses, FieldRulesHintAndSaveButton) {
    auto* tab = loaded();
    // No name: Enter in the amount fills the description, then names the first broken rule.
    typeInto(tab->amountField(), QStringLiteral("10"));
    testsupport::keyClick(tab->amountField(), Qt::Key_Return);
    // The default description is filled in before the rules are checked, so it stays in the field
    // even though nothing is saved.
    EXPECT_EQ(tab->descriptionField()->text(), QStringLiteral("No Description"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please select an expense type."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // A name that holds "select" is greyed like the placeholder but saves.
    pick(tab, QStringLiteral("selection"));
    EXPECT_EQ(tab->selectedName()->text(), QStringLiteral("Selection fee"));
    // With the expense chosen, only the amount is left to decide. "." and "1.2.3" consist of
    // characters the field lets through but are no numbers; "5." counts as 5 and 0.01 is enough to
    // be positive.
    struct Case {
        const char* amount;
        const char* text;  // "" when it may be saved
    } cases[] = {
        {"", "Please enter the expense amount."},  {"0", "Please enter a valid positive amount."},
        {"0.00", "Please enter a valid positive amount."}, {".", "Please enter a valid positive amount."},
        {"1.2.3", "Please enter a valid positive amount."}, {"5.", ""}, {"0.01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        typeInto(tab->amountField(), QString::fromLatin1(c.amount));
        const bool ok = !*c.text;
        EXPECT_EQ(tab->saveButton()->isEnabled(), ok);
        EXPECT_EQ(tab->hint()->isVisible(), !ok);
        // Enter is pressed only for amounts that are refused. With a valid one it would save, and
        // the count below must stay 0.
        if (!ok) {
            testsupport::keyClick(tab->amountField(), Qt::Key_Return);
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(server.count(kSave), 0);

    // A refused save reloads both lists, then shows the filtered message; the fields stay.
    server.on(kSave, Answer::json(R"({"status":"error","message":"Warning: in /x.php"})"));
    const int names = server.count(kNames);
    // The last case left 0.01 in the amount, so the form may be saved at this point.
    click(tab->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kSave) == 1 && !tab->state()->saving; }));
    // Even a refused save reads the lists again.
    EXPECT_EQ(server.count(kNames), names + 1);
    EXPECT_EQ(lastNotice().message, QStringLiteral("Unable to complete the request. Please try again."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
    // What was typed is kept, so the user can try again without entering it anew.
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("0.01"));
    EXPECT_EQ(tab->selectedName()->text(), QStringLiteral("Selection fee"));
}

// Both reads fail here, yet the user should get one warning and not one for each list.
TEST_F(DailyExpenses, AnOfflineStartWarnsOnceAndRetryClearsIt) {
    server.on(kNames, Answer::offline());
    server.on(kDay, Answer::offline());
    auto* tab = open();
    // Each read is sent once more when its connection closed: two requests each.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kDay) == 2 && server.count(kNames) == 2 && !tab->state()->loading; }));
    // Time for a second warning to turn up, if there were one, before they are counted.
    testsupport::pump(100);
    // The error text's parent is the page of the stack that is shown in place of the table.
    EXPECT_EQ(tab->body()->currentWidget(), tab->errorText()->parentWidget());
    EXPECT_EQ(tab->errorText()->text(), QStringLiteral("No internet connection. Please check your network and try again."));
    EXPECT_TRUE(tab->banner()->isOffline());
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(lastNotice().message, QStringLiteral("No internet connection. Please check your network and try again."));
    // While the error page is up, Save is off and the hint about missing fields is hidden too.
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_FALSE(tab->hint()->isVisible());

    server.on(kNames, Answer::json(kNamesAnswer));
    server.on(kDay, Answer::json(kDayAnswer));
    click(tab->retryButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->table()->rowCount() == 3 && !tab->state()->loading; }));
    EXPECT_FALSE(tab->banner()->isOffline());
    EXPECT_NE(tab->body()->currentWidget(), tab->errorText()->parentWidget());
    // The count stays at 1: loading successfully after Retry adds no warning.
    EXPECT_EQ(warnings(), 1);
}

TEST_F(DailyExpenses, LoadRefusals) {
    // The two lists fail differently. A 500 for the names brings up the error page without a
    // notice, while a 500 for the day's entries gives only a notice. A body that is no object
    // brings up the page, and entries that are no objects bring both. A refusal is a warning with
    // the server's trimmed message or, without one, a fixed text.
    struct Case {
        const char* name;
        Answer names, day;
        const char* error;   // the error panel ("" none)
        const char* notice;  // the last notice ("" none)
        NoticeKind kind;
    } cases[] = {
        {"names status 500", Answer::json("{}", 500), Answer::json(kDayAnswer),
         "Server is not responding right now. Please try again later.", "", NoticeKind::warning},
        {"names no list", Answer::json(R"({"success":true,"data":{}})"), Answer::json(kDayAnswer), "", "No expense list found.",
         NoticeKind::warning},
        {"names refused", Answer::json(R"({"status":"error","message":" Closed today "})"), Answer::json(kDayAnswer), "",
         "Closed today", NoticeKind::warning},
        {"day status 500", Answer::json(kNamesAnswer), Answer::json("{}", 500), "", "Server error. Try again.", NoticeKind::failure},
        {"day refused", Answer::json(kNamesAnswer), Answer::json(R"({"status":"error"})"), "", "No records found.", NoticeKind::warning},
        {"day no object", Answer::json(kNamesAnswer), Answer::json("[1]"), "Invalid server response. Please try again later.", "",
         NoticeKind::warning},
        {"day entries not objects", Answer::json(kNamesAnswer), Answer::json(R"({"status":"success","dailyexp":[1]})"),
         "Something went wrong. Please try again.", "Something went wrong. Please try again.", NoticeKind::failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also sets the request counts back, so every case can wait for exactly one request of
        // each kind. One is enough here, since an answer with status 500 is not asked for again.
        server.clear();
        server.on(kNames, c.names);
        server.on(kDay, c.day);
        auto* tab = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kDay) == 1 && server.count(kNames) == 1 && !tab->state()->loading; }));
        testsupport::pump(50);
        // The kind is compared only where a notice text is given; in the other rows it just fills
        // the field.
        if (*c.error) {
            EXPECT_EQ(tab->body()->currentWidget(), tab->errorText()->parentWidget());
            EXPECT_EQ(tab->errorText()->text(), QString::fromUtf8(c.error));
        }
        if (*c.notice) {
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, c.kind);
        }
        nav()->pop();
    }
}

}  // namespace

// A save whose answer is lost reloads the day's list and looks for the entry
// by the moment it was sent: found, the form clears as after success; absent,
// the form stays for another try. Save does nothing while it looks.
TEST_F(DailyExpenses, ALostSaveIsLookedForInTheDaysList) {
    // The entry as the server lists it once stored: the clock's moment, name and amount.
    const QByteArray stored = R"({"status":"success","dailyexp":[
 {"exp_no":"31","date":"2025-06-01","time":"23:59:58","exp_nam":"Transport","exp_descrp":"Auto","exp_amt":"65.00","user_name":"Asha"}]})";
    // The same entry but for its number and its time of 10:00:00, hours before the clock's
    // 23:59:58. Name, description and amount agree, so only the moment can show that it is not the
    // lost save.
    const QByteArray storedEarlier = R"({"status":"success","dailyexp":[
 {"exp_no":"30","date":"2025-06-01","time":"10:00:00","exp_nam":"Transport","exp_descrp":"Auto","exp_amt":"65.00","user_name":"Asha"}]})";
    // Repeated checks follow each other after 10 ms, which keeps the four cases short.
    app::WriteCheck::setSpacingForTesting(10ms);
    // A lost save is found absent as soon as its checks agree.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    // A cut connection, no answer and an unreadable answer all leave open whether the server
    // stored the entry, so each has to be looked up and none counts as refused. The server lists
    // 65.00 for the typed 65, so amounts must match as numbers and not as text.
    const struct {
        const char* name;
        Answer answer;
        QByteArray dayAfter;
        const char* outcome;
        bool cleared;
    } cases[] = {
        {"cut, stored", Answer::closed(), stored, "Expense Saved Successfully!", true},
        {"silent, stored", Answer::silent(), stored, "Expense Saved Successfully!", true},
        {"unreadable, stored", Answer::json("<b>"), stored, "Expense Saved Successfully!", true},
        {"cut, an earlier one only", Answer::closed(), storedEarlier, "It was not saved. You can send it again.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Short only for the silent answer.
        State::setRequestLimitForTesting(c.answer.never ? std::optional(testsupport::kSilenceLimit) : std::nullopt);
        // Starts each case with no requests counted, so the single save below belongs to this
        // case.
        server.clear();
        auto* tab = loaded();
        pick(tab, QStringLiteral("transp"));
        typeInto(tab->descriptionField(), QStringLiteral("Auto"));
        typeInto(tab->amountField(), QStringLiteral("65"));
        // Set only after the tab has loaded, so the first load still shows the usual three entries
        // and the later reads get the changed list.
        server.on(kSave, c.answer);
        server.on(kDay, Answer::json(c.dayAfter));
        // The position of the first notice this save will add; the history also holds those of
        // earlier cases.
        const int first = noticeCount();
        // A second Save while it looks sends nothing: pressed the moment the
        // checking notice is posted, when the look is surely still running.
        {
            // Lives only in this block: it presses Save again when a notice is posted and is gone
            // before the outcome is checked.
            const testsupport::PressAgainOn again(frame->notices(), [&] { click(tab->saveButton()); });
            click(tab->saveButton());
            ASSERT_TRUE(testsupport::waitUntil([&] { return again.pressed(); }, 5s));
        }
        EXPECT_EQ(noticeTexts().value(first), app::WriteCheck::kCheckingText);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->saving; }, 5s));
        // The second press and the lookup have sent no further save, which could have stored the
        // expense twice.
        EXPECT_EQ(server.count(kSave), 1);
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.outcome));
        EXPECT_EQ(tab->amountField()->text(), c.cleared ? QString() : QStringLiteral("65"));
        // A lost save alone does not count as being offline, since the list could be read
        // afterwards.
        EXPECT_FALSE(tab->banner()->isOffline());
        EXPECT_EQ(tab->table()->rowCount(), 1);  // the day's list as the server has it now
        // Found, the form is empty and Save is off; not found, the fields are still valid and Save
        // can be pressed again.
        EXPECT_EQ(tab->saveButton()->isEnabled(), !c.cleared);
        nav()->pop();
    }
}

// An offline spell ends by itself: F5 reloads both lists, and their answer leaves it.
// The day's list never loaded and its read before the send fails too: nothing
// could tell a lost save from an older entry alike, so nothing is sent and the
// screen says so, quietly, the entry kept as typed and Save free.
TEST_F(DailyExpenses, ASaveWithNoReadOfTheDayIsNotSent) {
    server.on(kNames, Answer::json(kNamesAnswer));
    // The names load but the day's entries do not, so the form can be filled in while there is no
    // list to compare with.
    server.on(kDay, Answer::json("{}", 500));
    auto* tab = open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.count(kDay) >= 1 && !tab->state()->loading && !tab->state()->names.isEmpty(); }));
    pick(tab, QStringLiteral("transp"));
    typeInto(tab->descriptionField(), QStringLiteral("Auto"));
    typeInto(tab->amountField(), QStringLiteral("65"));
    // From here on the read made before the send fails as well. The save path is scripted too, so
    // a save sent by mistake would be counted like any other request.
    server.on(kDay, Answer::closed());
    server.on(kSave, Answer::closed());
    const int days = server.count(kDay);
    const int first = noticeCount();
    click(tab->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->saving; }, 5s));
    EXPECT_EQ(server.count(kSave), 0);
    // The read before the send (a read that meets a closed connection is sent twice), and nothing after it.
    EXPECT_EQ(server.count(kDay), days + testsupport::ScriptedServer::sendsOfRead(Answer::closed()));
    const QStringList said = noticeTexts().mid(first);
    // Compares the whole list, so neither a connection warning nor a checking notice may stand
    // beside it.
    EXPECT_EQ(said, QStringList{app::WriteCheck::kNotSentText});
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("65"));
    EXPECT_FALSE(tab->banner()->isOffline());
    EXPECT_TRUE(tab->saveButton()->isEnabled());
}

TEST_F(DailyExpenses, F5LeavesAnOfflineSpell) {
    auto* tab = loaded();
    server.on(kDay, Answer::offline());
    server.on(kNames, Answer::offline());
    testsupport::inLoop([tab] { tab->amountField()->setFocus(Qt::OtherFocusReason); });
    // The key is pressed inside a text field, so the reload must work wherever the focus is in the
    // tab.
    testsupport::keyClick(tab->amountField(), Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->banner()->isOffline() && !tab->state()->loading; }, 5s));
    server.on(kDay, Answer::json(kDayAnswer));
    server.on(kNames, Answer::json(kNamesAnswer));
    // Counted after the offline reads have ended, so any rise comes from the second F5.
    const int days = server.count(kDay);
    ASSERT_TRUE(tab->retryButton()->isVisible());
    // This time F5 comes from the error page's button, as the form's fields may not be in reach
    // during an offline spell.
    testsupport::inLoop([tab] { tab->retryButton()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(tab->retryButton(), Qt::Key_F5);
    // Waits for a new request as well, because loading is false already before the key takes
    // effect.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kDay) > days && !tab->state()->loading; }, 5s));
    EXPECT_FALSE(tab->banner()->isOffline());
    EXPECT_EQ(tab->table()->rowCount(), 3);
}

}  // namespace TEST_FILE_SCOPE
