// Support and help against the stand-in server, through widgets and keys:
// a suggestion stored; a ticket raised, answered by the support side,
// replied to and closed; the manual downloaded and searched.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "engine/engine.h"
#include "pdf_viewer/pdf_viewer_plugin.h"
#include "scripted_server.h"
#include "shell/api_client.h"
#include "support/contact_us_page.h"
#include "support/manual_screen.h"
#include "support/support_requests.h"
#include "support/manual_screen_state.h"
#include "support/suggestion_tab.h"
#include "support/suggestion_tab_state.h"
#include "support/ticket_detail_page.h"
#include "support/tickets_tab.h"
#include "support/tickets_tab_state.h"
#include "standin_fixture.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;

namespace {

using Fields = QList<QPair<QString, QString>>;

// The contact page has a frame of its own inside the program's frame, with its own navigator and
// notices. The helpers here read that inner frame, while nav() and noticeTexts() of the fixture
// read the outer one.
class SupportE2E : public e2e::StandinFixture {
protected:
    app::ContactUsPage* openContactPage() {
        start([] {
            return new app::ContactUsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                          QStringLiteral("Owner"));
        });
        // The page is the first one of the program, so it is read from the top of the outer
        // navigator without waiting.
        auto* page = qobject_cast<app::ContactUsPage*>(nav()->top());
        return page;
    }
    static app::ContactUsScreen* screenOf(app::ContactUsPage* page) {
        return qobject_cast<app::ContactUsScreen*>(page->frame()->navigator()->top());
    }
    static QString lastNotice(app::ContactUsPage* page) {
        const auto& h = page->frame()->notices()->history();
        // Calling last() on an empty list is not allowed, so a page without notices gives an empty
        // string.
        return h.isEmpty() ? QString() : h.last().message;
    }
    static bool waitNotices(app::ContactUsPage* page, int n) {
        // Counts the whole history of the page and not just new notices, so a test waiting for its
        // second notice passes 2.
        return testsupport::waitUntil([&] { return page->frame()->notices()->history().size() >= n; }, 10s);
    }
    Fields lastFields(const std::string& suffix) const {
        // The auto variable holds a copy, so both reverse iterators belong to one container and
        // requests logged meanwhile don't disturb the walk.
        const auto log = server->requestLog();
        // Walks from the newest request back, so the first match is the latest one. The size is
        // compared first because the unsigned subtraction would wrap on a path shorter than the
        // suffix.
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->path.size() >= suffix.size() && it->path.compare(it->path.size() - suffix.size(), suffix.size(), suffix) == 0)
                return testsupport::ScriptedServer::formFields(QByteArray::fromStdString(it->body));
        // No matching request gives an empty list, which then fails the caller's comparison.
        return {};
    }
};

}  // namespace

TEST_F(SupportE2E, ASuggestionIsStoredByKeyboard) {
    auto* page = openContactPage();
    ASSERT_NE(page, nullptr);
    auto* tab = qobject_cast<app::SuggestionTab*>(screenOf(page)->currentPage());
    ASSERT_NE(tab, nullptr);
    // The name arrives from the server after the page opens, and both the greeting and the
    // user_name field of the request depend on it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->nameLoaded(); }, 10s));
    EXPECT_EQ(tab->greeting()->text(), QStringLiteral("Hello Asha Quenby\nYour suggestions are valuable for us."));
    type(tab->subjectField(), QStringLiteral("Receipts"));
    testsupport::keyClick(tab->subjectField(), Qt::Key_Tab);
    // One step down from the preset priority gives the "High" expected in the request below.
    testsupport::keyClick(tab->priorityField(), Qt::Key_Down);
    testsupport::keyClick(tab->priorityField(), Qt::Key_Tab);
    testsupport::inLoop([&] { QTest::keyClicks(tab->suggestionField(), QStringLiteral("Print the logo")); });
    testsupport::keyClick(tab->suggestionField(), Qt::Key_Tab);
    // Shows that Tab leads from the suggestion text to the button, and so that the form can be
    // sent without a mouse.
    ASSERT_TRUE(testsupport::focusedIn(tab->sendButton()));
    testsupport::keyClick(tab->sendButton(), Qt::Key_Return);
    ASSERT_TRUE(waitNotices(page, 1));
    EXPECT_EQ(lastNotice(page), QStringLiteral("Thank you! Your suggestion has been sent."));
    // Comparing two lists of pairs checks the order of the fields too, and that no further field
    // is sent.
    EXPECT_EQ(lastFields("save_user_suggestion.php"),
              (Fields{{"user_id", "1001"}, {"user_name", "Asha Quenby"}, {"subject", "Receipts"}, {"priority", "High"},
                      {"suges", "Print the logo"}}));
    // After sending, the subject goes back to its preset text and is not left empty.
    EXPECT_EQ(tab->subjectField()->text(), QStringLiteral("Suggestion"));
}

TEST_F(SupportE2E, ATicketIsRaisedAnsweredRepliedToAndClosed) {
    auto* page = openContactPage();
    ASSERT_NE(page, nullptr);
    app::ContactUsScreen* screen = screenOf(page);
    testsupport::mouseClick(screen->tabBar(), Qt::LeftButton, {}, screen->tabBar()->tabRect(1).center());
    auto* tab = qobject_cast<app::TicketsTab*>(screen->currentPage());
    ASSERT_NE(tab, nullptr);
    // The request count is needed beside loading(), which could also be false before the first
    // load has begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("list_tickets.php") == 1 && !tab->state()->loading(); }, 10s));
    EXPECT_TRUE(tab->emptyHint()->isVisible());

    // Raise it through the sheet, by keyboard.
    testsupport::inLoop([&] { tab->createButton()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(tab->createButton(), Qt::Key_Return);
    // The sheet is tested for null before its field is used, and the focus is awaited so that the
    // typing below reaches an open sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->sheet() && testsupport::focusedIn(tab->sheet()->subjectField()); }));
    auto* sheet = tab->sheet();
    testsupport::inLoop([&] { QTest::keyClicks(sheet->subjectField(), QStringLiteral("Printer jams")); });
    testsupport::keyClick(sheet->subjectField(), Qt::Key_Tab);
    testsupport::inLoop([&] { QTest::keyClicks(sheet->messageField(), QStringLiteral("Every third bill")); });
    testsupport::keyClick(sheet->messageField(), Qt::Key_Tab);
    // Tab passes over the priority without changing it, so the ticket is raised with the preset
    // one.
    testsupport::keyClick(sheet->priorityField(), Qt::Key_Tab);
    testsupport::keyClick(sheet->submitButton(), Qt::Key_Return);
    // Success means both that the ticket is listed and that the sheet is gone; the sheet pointer
    // taken above must not be used after this.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->tickets().size() == 1 && !tab->sheet(); }, 10s));
    // A copy, because the refresh below can replace the list while the ticket's id is still needed
    // for the support answer.
    const app::SupportTicket raised = tab->state()->tickets().first();
    EXPECT_EQ(raised.status, QStringLiteral("New"));
    EXPECT_EQ(tab->counter("New")->text(), QStringLiteral("1"));

    // The support side answers (the test control), and F5 shows it in progress.
    control(QStringLiteral("/__test/support_answer"),
            {{QStringLiteral("ticket_id"), QString::number(raised.ticketId)}, {QStringLiteral("note"), QStringLiteral("Cleaning the head helps")}});
    // The ASSERT macros inside control() end that function alone, so the test has to ask for
    // itself whether the answer was really posted.
    ASSERT_FALSE(HasFatalFailure());
    testsupport::keyClick(tab, Qt::Key_F5);
    // An answered ticket moves from New to the Open counter, where the state counts it as in
    // progress.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->counter("Open")->text() == "1" && tab->state()->_countProgress() == 1; }, 10s));

    // Open it: the support note on the support side.
    QListView* list = tab->list();
    // visualRect is in viewport coordinates, so the click is sent to the viewport of the list.
    testsupport::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    app::TicketDetailPage* detail = nullptr;
    // The assignment inside the condition keeps the page that was found, and the value returned is
    // non-null once the detail page is on top.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (detail = page->frame()->navigator()->topAs<app::TicketDetailPage>()); }));
    // One bubble, the support note: the ticket's own opening message is not among the bubbles.
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail->bubbles().size() == 1; }, 10s));
    EXPECT_TRUE(detail->bubbles()[0]->property("fromSupport").toBool());

    // Reply with Control+Enter; the reload brings our own note.
    testsupport::inLoop([&] {
        // Focus and typing share one call into the event loop, so the keys go to a field that
        // already has the focus.
        detail->replyField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(detail->replyField(), QStringLiteral("Thanks, that works"));
    });
    testsupport::keyClick(detail->replyField(), Qt::Key_Return, Qt::ControlModifier);
    // The second bubble appears after the reply has been stored and the ticket fetched again, so
    // this wait covers both steps.
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail->bubbles().size() == 2; }, 10s));
    EXPECT_FALSE(detail->bubbles()[1]->property("fromSupport").toBool());
    EXPECT_TRUE(detail->replyField()->toPlainText().isEmpty());

    // Close it: the lock bar replaces the composer.
    click(detail->closeTicketButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail->lockBar()->isVisible(); }, 10s));
    EXPECT_FALSE(detail->composer()->isVisible());
    // Field 3 is the fourth one sent. value() gives an empty pair when the list is shorter, so a
    // missing field fails the check and doesn't crash the test.
    EXPECT_EQ(lastFields("close_ticket.php").value(3), (QPair<QString, QString>("closed_by", "Asha Quenby")));

    // Back on the list, fetched again: one closed ticket.
    click(detail->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->counter("Closed")->text() == "1"; }, 10s));
    // The ticket must have left the Open counter, and not merely have been added to Closed.
    EXPECT_EQ(tab->counter("Open")->text(), QStringLiteral("0"));
}

// A ticket of 5,000 Devanagari characters, pasted into the sheet, is raised whole: its form is
// 45,000 bytes once encoded, past the 8 KiB that the stand-in's HTTP library takes by itself.
TEST_F(SupportE2E, ALongDevanagariTicketIsRaisedWhole) {
    auto* page = openContactPage();
    ASSERT_NE(page, nullptr);
    app::ContactUsScreen* screen = screenOf(page);
    testsupport::mouseClick(screen->tabBar(), Qt::LeftButton, {}, screen->tabBar()->tabRect(1).center());
    auto* tab = qobject_cast<app::TicketsTab*>(screen->currentPage());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return requestsTo("list_tickets.php") == 1 && !tab->state()->loading(); }, 10s));
    testsupport::inLoop([&] { tab->createButton()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(tab->createButton(), Qt::Key_Return);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return tab->sheet() && testsupport::focusedIn(tab->sheet()->subjectField()); }));
    auto* sheet = tab->sheet();
    testsupport::inLoop([&] { QTest::keyClicks(sheet->subjectField(), QStringLiteral("Long message")); });
    testsupport::keyClick(sheet->subjectField(), Qt::Key_Tab);
    // This character takes three bytes in UTF-8 and each byte three characters once
    // percent-encoded, as in %E0%A4%95: 5000 times 9 makes the 45,000.
    const QString message(5000, QChar(0x0915));  // "क"
    QGuiApplication::clipboard()->setText(message);
    testsupport::keyClick(sheet->messageField(), Qt::Key_V, Qt::ControlModifier);
    // Checked before sending, so a message cut short by the field is told apart from one cut short
    // on its way to the server.
    ASSERT_EQ(sheet->messageField()->toPlainText(), message);
    testsupport::keyClick(sheet->messageField(), Qt::Key_Tab);
    testsupport::keyClick(sheet->priorityField(), Qt::Key_Tab);
    testsupport::keyClick(sheet->submitButton(), Qt::Key_Return);
    // On a timeout the last notice is printed, which is where the page reports a refusal.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->tickets().size() == 1 && !tab->sheet(); }, 10s))
        << lastNotice(page).toStdString();
    EXPECT_EQ(tab->state()->tickets().first().message, message);
    // The long form must go through at the first attempt, without being sent again.
    EXPECT_EQ(requestsTo("create_ticket.php"), 1);
}

TEST_F(SupportE2E, AnotherShopsTicketIsRefused) {
    auto* page = openContactPage();
    ASSERT_NE(page, nullptr);
    // A ticket of the owner, opened as the employee's: the server answers nothing of it.
    const app::ApiResult created = testsupport::run(app::ApiClient::instance().postForm(
        app::support::kCreateTicketPath,
        {{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"}, {"ticket_source_name", "x"}, {"user_branch_code", "BR01"},
         {"subject", "Mine"}, {"message", "Mine"}, {"priority", "Low"}},
        5s));
    ASSERT_EQ(created.status, 200);
    // Only the id is filled in. It assumes that the ticket just created is the first in this
    // test's own data folder.
    app::SupportTicket foreign;
    foreign.ticketId = 1;
    // The source type and branch match those of the ticket; the user id is 1002 where the owner's
    // is 1001, so the refusal has to come from that difference.
    auto* detail = new app::TicketDetailPage(
        foreign, QStringLiteral("shop"), QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Ravi Kumar"),
        app::support::kDetailTicketPath, app::support::kAddNotePath, app::support::kCloseTicketPath);
    page->frame()->navigator()->push(detail);
    ASSERT_TRUE(waitNotices(page, 1));
    EXPECT_EQ(lastNotice(page), QStringLiteral("Unable to load ticket detail."));
    // Closing is tried even though the detail didn't load: the server has to refuse this request
    // by itself, whatever the page shows.
    click(detail->closeTicketButton());
    ASSERT_TRUE(waitNotices(page, 2));
    EXPECT_EQ(lastNotice(page), QStringLiteral("Ticket not found."));
}

TEST_F(SupportE2E, TheManualOpensAndFindsAWord) {
    // The real viewer has to be registered before the screen is created, since the manual is
    // opened through it.
    testsupport::useRealPlugin(QStringLiteral("pdf_viewer"), PdfViewerPluginRegister);
    start([] { return new app::ManualScreen; });
    auto* manual = qobject_cast<app::ManualScreen*>(nav()->top());
    ASSERT_NE(manual, nullptr);
    // An end to loading would also follow a failed download, so the pages are required as well.
    // The longer limit covers both fetching and opening the document.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manual->state()->loading() && !manual->pages().isEmpty(); }, 20s));
    testsupport::keyClick(manual, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::focusedIn(manual->searchField()));
    testsupport::inLoop([&] { QTest::keyClicks(manual->searchField(), QStringLiteral("dashboard")); });
    // Return starts the search; the match bar appears once there is a result to show.
    testsupport::keyClick(manual->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return manual->matchBar()->isVisible(); }, 10s));
    // The total depends on the text of the manual, so just the beginning of "1 of N" is fixed, and
    // the state must report more than one match.
    EXPECT_TRUE(manual->counter()->text().startsWith(QStringLiteral("1 of ")));
    EXPECT_GT(manual->state()->count(), 1);
    // Searching works on the document already loaded and must not download it a second time.
    EXPECT_EQ(requestsTo("quenbys_user_manual_lumo.pdf"), 1);
}

}  // namespace TEST_FILE_SCOPE
