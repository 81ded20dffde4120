// The support tickets tab and the ticket detail page against a scripted
// server: requests and their fields, counters and filters, the create
// sheet, the conversation's sides, reply and close, and every failure text.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "support/support_ticket.h"
#include "support/ticket_detail_page.h"
#include "support/ticket_detail_page_state.h"
#include "support/tickets_tab.h"
#include "support/tickets_tab_state.h"
#include "shell/write_check.h"
#include "shell/json_text.h"
#include "support_fixture.h"
#include "ui/offline_banner.h"

namespace TEST_FILE_SCOPE {

using namespace supporttest;
using app::NoticeKind;
using app::SupportTicket;
using testsupport::Answer;

namespace {

namespace paths = app::support;

// Exercises the tickets tab and the ticket detail page through their widgets, with JSON bodies
// built by small helpers and scripted for each request path. Both harnesses script the first
// answers before they push the screen, because the screens load as they open, and then wait on
// request counts together with the loading flag. Several tests cut the answer to a write; the app
// then reads the list or the ticket back to find out whether the write took place, so the number
// of requests is checked along with the notices. The timing of those checks is global, so tests
// that need another timing set it themselves.
QByteArray ticketJson(int id, const QByteArray& status, const QByteArray& subject = "Printer jam") {
    // The id is put after a fixed prefix, so id 7 gives the number TKT-000007.
    QByteArray t = R"({"ticket_id":)" + QByteArray::number(id) + R"(,"ticket_no":"TKT-00000)" + QByteArray::number(id) +
                   R"(","subject":")" + subject + R"(","message":"Details","priority":"High","created_at":"2026-12-01 10:00:00")";
    // An empty status leaves the key out of the object, which gives a ticket with no status
    // instead of one with a blank status.
    if (!status.isEmpty()) t += R"(,"status":")" + status + '"';
    return t + '}';
}

// The elements are joined as raw text, so a test can slip in one that is no ticket, such as a bare
// 42. An empty list gives an empty array.
QByteArray listJson(const QList<QByteArray>& tickets) {
    return R"({"status":"success","tickets":[)" + tickets.join(',') + "]}";
}

// Scripts the server further before the screen opens.
using Script = std::function<void(testsupport::ScriptedServer&)>;

struct TicketsHarness : Harness {
    QPointer<app::TicketsTab> tab;
    // The order matters: the base harness scripts the user lookup, then the list and the caller's
    // script are set, and the tab is pushed last so that its first requests meet them. An empty
    // list leaves that path for the test to script.
    explicit TicketsHarness(QByteArray list = listJson({}), QByteArray detail = userDetail(), const Script& script = {})
        : Harness(std::move(detail)) {
        if (!list.isEmpty()) server.on(paths::kListTicketsPath, Answer::json(list));
        // Runs after the list answer is set, so the script can replace that answer or queue others
        // ahead of it.
        if (script) script(server);
        tab = push(new app::TicketsTab(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                       QStringLiteral("Owner")));
    }
    app::TicketsTabState* state() const { return tab->state(); }
    // Takes the total number of list requests since the harness was made, the opening load
    // included. Both conditions are needed: the count alone would pass while the answer is still
    // on its way, and the flag alone could pass before a reload has started.
    bool settled(int lists = 1) {
        return testsupport::waitUntil([&] { return server.count(paths::kListTicketsPath) >= lists && !state()->loading(); });
    }
    // Hands back whatever sheet the tab holds after the wait, which is null if none opened.
    app::CreateTicketSheet* openSheet() {
        click(tab->createButton());
        testsupport::waitUntil([&] { return tab->sheet() && tab->sheet()->isVisible(); });
        return tab->sheet();
    }
};

// Its number is TKT-7 while the server's JSON for the same id says TKT-000007, so a test can tell
// whether the page shows the ticket it was given or the one it loaded.
SupportTicket ticket(int id, const QString& status = QStringLiteral("New")) {
    SupportTicket t;
    t.ticketId = id;
    t.ticketNo = QStringLiteral("TKT-%1").arg(id);
    t.subject = QStringLiteral("Printer jam");
    t.status = status;
    return t;
}

// The id is fixed at 7 to match the ticket the detail harness hands over. The notes go in as raw
// JSON, so entries that are no notes can be included.
QByteArray detailJson(const QByteArray& status, const QByteArray& notes) {
    return R"({"status":"success","ticket":)" + ticketJson(7, status) + R"(,"notes":)" + notes + "}";
}

struct DetailHarness : Harness {
    QPointer<app::TicketDetailPage> page;
    // Scripts the ticket answer, lets the caller's script change it, opens the page and waits for
    // the first load to end. A load that fails also counts as ended, so a test can start from a
    // page that has no ticket data from the server.
    explicit DetailHarness(QByteArray detail, const QString& name = QStringLiteral("Asha Quenby"),
                           SupportTicket given = ticket(7), const Script& script = {}) {
        server.on(paths::kDetailTicketPath, Answer::json(detail));
        if (script) script(server);
        push(new QWidget);  // the contact screen below
        page = push(new app::TicketDetailPage(given, QStringLiteral("shop"), QStringLiteral("1001"),
                                              QStringLiteral("BR01"), name, paths::kDetailTicketPath,
                                              paths::kAddNotePath, paths::kCloseTicketPath));
        EXPECT_TRUE(loaded());
    }
    app::TicketDetailPageState* state() const { return page->state(); }
    // Like the tab's settled(), this wants the total number of ticket requests and an idle page
    // together.
    bool loaded(int count = 1) {
        return testsupport::waitUntil([&] { return server.count(paths::kDetailTicketPath) >= count && !state()->loading(); });
    }
    // Gives one "author:side" text for each bubble in display order, so one list comparison checks
    // the order, the author shown and the side.
    QStringList sides() const {
        QStringList out;
        for (QWidget* b : page->bubbles())
            out << b->findChild<QLabel*>(QStringLiteral("TicketNoteAuthor"))->text() +
                       (b->property("fromSupport").toBool() ? QStringLiteral(":support") : QStringLiteral(":own"));
        return out;
    }
};

}  // namespace

// The id accepts digits in a text, but "12a", 12.0 and null all become 0. A numeric ticket number
// is kept as text, and a missing or null status or priority falls back to "New" and "Medium".
TEST(SupportTicketRecord, ReadsTextFormsAndDefaults) {
    struct Case {
        QByteArray json;
        qint64 id;
        QString status, priority, number;
    } cases[] = {
        {R"({"ticket_id":"12","ticket_no":55,"status":"Closed","priority":"Low"})", 12, "Closed", "Low", "55"},
        {R"({"ticket_id":null,"status":null})", 0, "New", "Medium", ""},
        {R"({"ticket_id":"12a"})", 0, "New", "Medium", ""},
        {R"({"ticket_id":12.0})", 0, "New", "Medium", ""},
    };
    for (const Case& c : cases) {
        const SupportTicket t = SupportTicket::fromJson(*app::RawJson::parse(c.json));
        EXPECT_EQ(t.ticketId, c.id) << c.json.constData();
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.priority, c.priority);
        EXPECT_EQ(t.ticketNo, c.number);
    }
    // A note is internal for 1 as a number or as a text; the text "true" and the number 2 leave it
    // visible.
    for (const auto& [json, internal] : {std::pair{R"({"is_internal":1})", true}, {R"({"is_internal":"1"})", true},
                                         {R"({"is_internal":"true"})", false}, {R"({"is_internal":2})", false}}) {
        EXPECT_EQ(app::SupportTicketNote::fromJson(*app::RawJson::parse(json)).internal(), internal) << json;
    }
}

TEST(TicketsTab, CountersAndFiltersFollowTheExactStatusWords) {
    // Seven entries, six of them tickets. The lower-case words and the missing status are there to
    // show that the counters match whole words with their capitals.
    TicketsHarness h(listJson({ticketJson(1, "New"), ticketJson(2, "In Progress"), ticketJson(3, "Closed"),
                               ticketJson(4, "open"), ticketJson(5, ""), ticketJson(6, "closed"), "42"}));
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.sent(paths::kUserDetailPath).value(0), (Fields{{"userid", "1001"}, {"branch_code", "BR01"}}));
    EXPECT_EQ(h.sent(paths::kListTicketsPath).value(0),
              (Fields{{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"}, {"user_branch_code", "BR01"},
                      {"limit", "50"}, {"offset", "0"}}));
    EXPECT_EQ(h.tab->greeting()->toolTip(), QStringLiteral("Hi, Asha Quenby"));
    // The missing status reads "New"; "open" and "closed" count nowhere; the 42 is skipped.
    EXPECT_EQ(h.state()->tickets().size(), 6);
    // Tickets 1 and 5 count as new and ticket 2 is in progress, which makes 3 open. The ticket
    // whose status is the word "open" adds nothing to it.
    EXPECT_EQ(h.tab->counter("Open")->text(), QStringLiteral("3"));
    EXPECT_EQ(h.tab->counter("New")->text(), QStringLiteral("2"));
    EXPECT_EQ(h.tab->counter("Closed")->text(), QStringLiteral("1"));
    EXPECT_EQ(h.tab->newBadge()->text(), QStringLiteral("New: 2"));
    EXPECT_EQ(h.tab->progressBadge()->text(), QStringLiteral("Progress: 1"));
    EXPECT_EQ(h.tab->list()->model()->rowCount(), 6);
    // The first three filters show 2 + 1 + 1 = 4 of the 6 tickets. The two with lower-case words
    // appear under "All" alone.
    for (const auto& [word, rows] : {std::pair{"New", 2}, {"In Progress", 1}, {"Closed", 1}, {"All", 6}}) {
        Harness::click(h.tab->filterChip(word));
        EXPECT_EQ(h.tab->list()->model()->rowCount(), rows) << word;
        EXPECT_TRUE(h.tab->filterChip(word)->isChecked());
        Harness::click(h.tab->filterChip(word));  // a tap on the chosen chip keeps it
        EXPECT_TRUE(h.tab->filterChip(word)->isChecked());
        EXPECT_EQ(h.tab->counter("Open")->text(), QStringLiteral("3"));  // counters cover the whole list
    }
}

TEST(TicketsTab, EmptyListTextsByFilter) {
    TicketsHarness h;
    ASSERT_TRUE(h.settled());
    EXPECT_TRUE(h.tab->emptyHint()->isVisible());
    EXPECT_EQ(h.tab->emptyHint()->text(), QStringLiteral("Create a ticket using the button below."));
    // The list is just as empty as before, but with a filter chosen the hint speaks of the filter
    // instead of inviting a new ticket.
    Harness::click(h.tab->filterChip("In Progress"));
    EXPECT_EQ(h.tab->emptyHint()->text(), QStringLiteral("Try changing the filter to see other tickets."));
}

// Failed reloads must leave the loaded ticket on screen. A blank server message gives way to the
// tab's own text, while one with words is shown with its spaces. A success whose tickets are an
// object instead of an array counts as a failure.
TEST(TicketsTab, ListFailuresKeepTheListAndShowTheirTexts) {
    TicketsHarness h(listJson({ticketJson(1, "New")}));
    ASSERT_TRUE(h.settled());
    struct Case {
        Answer answer;
        QString text;
    } cases[] = {
        {Answer::json("{}", 500), QStringLiteral("Server error. Please try again.")},
        {Answer::json(R"({"status":"error","message":"  "})"), QStringLiteral("Unable to load tickets.")},
        {Answer::json(R"({"status":"error","message":" No access "})"), QStringLiteral(" No access ")},
        {Answer::json(R"({"status":"success","tickets":{}})"), QStringLiteral("Unable to load tickets.")},
        {Answer::json("<html>"), app::SafeNet::kOtherText},
    };
    // Starts at 1 for the opening load. The first row raises it to 2 and waits for 2 list requests
    // and 1 notice, so the notices stay one behind the requests.
    int lists = 1;
    for (const Case& c : cases) {
        h.server.queue(paths::kListTicketsPath, c.answer);
        Harness::click(h.tab->refreshButton());
        ASSERT_TRUE(h.settled(++lists));
        ASSERT_TRUE(h.waitNotices(lists - 1));
        EXPECT_EQ(h.lastNotice().message, c.text);
        EXPECT_EQ(h.lastNotice().kind, NoticeKind::failure);
        EXPECT_EQ(h.state()->tickets().size(), 1);
    }
}

TEST(TicketsTab, ANameFailureShowsUserWarnsOnceAndSendsUnknown) {
    // Neither the list nor the user lookup is scripted by the harness, so the offline answers
    // below are the first ones set for them.
    TicketsHarness h{QByteArray(), QByteArray()};
    h.server.on(paths::kUserDetailPath, Answer::offline());
    h.server.queue(paths::kListTicketsPath, Answer::offline());
    h.server.queue(paths::kListTicketsPath, Answer::offline());  // the read is sent once more
    ASSERT_TRUE(h.settled());
    // The state keeps the label "Offline" in place of a name, while the greeting turns it into
    // "User".
    EXPECT_EQ(h.state()->displayName(), QStringLiteral("Offline"));
    EXPECT_EQ(h.tab->greeting()->toolTip(), QStringLiteral("Hi, User"));
    EXPECT_TRUE(h.tab->offlinePill()->isVisible());
    EXPECT_TRUE(h.tab->offlineBanner()->isOffline());
    // Both the lookup and the list failed, so time is given for a second warning before the exact
    // count is checked.
    testsupport::pump(50);
    ASSERT_EQ(h.notices().size(), 1);  // the list's failure does not warn again
    EXPECT_EQ(h.lastNotice().message, app::SafeNet::kNetworkText);
    EXPECT_EQ(h.lastNotice().kind, NoticeKind::warning);

    // The list and the create work from here on, while the user lookup is left as it failed. That
    // lets the ticket be sent without a name.
    h.server.on(paths::kListTicketsPath, Answer::json(listJson({})));
    h.server.on(paths::kCreateTicketPath, Answer::json(R"({"status":"success"})"));
    auto* sheet = h.openSheet();
    ASSERT_NE(sheet, nullptr);
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral("Help"));
        sheet->messageField()->setPlainText(QStringLiteral("Please"));
    });
    Harness::click(sheet->submitButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(paths::kCreateTicketPath) == 1; }));
    // The "Offline" label is no name: the ticket goes with "Unknown".
    EXPECT_EQ(h.sent(paths::kCreateTicketPath).value(0).value(2), (QPair<QString, QString>("ticket_source_name", "Unknown")));
}

TEST(TicketsTab, CreateSendsTheFieldsClosesTheSheetAndFetchesAgain) {
    TicketsHarness h;
    ASSERT_TRUE(h.settled());
    h.server.on(paths::kCreateTicketPath, Answer::json(R"({"status":"success","message":"Ticket created successfully."})"));
    auto* sheet = h.openSheet();
    ASSERT_NE(sheet, nullptr);
    // Blank subject first, then blank message.
    testsupport::inLoop([&] { sheet->messageField()->setPlainText(QStringLiteral("  Details  ")); });
    testsupport::inLoop([&] { sheet->subjectField()->setText(QStringLiteral("   ")); });
    Harness::click(sheet->submitButton());
    ASSERT_TRUE(h.waitNotices(1));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Please enter subject."));
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral(" Printer jam "));
        sheet->messageField()->setPlainText(QStringLiteral(" "));
    });
    Harness::click(sheet->submitButton());
    ASSERT_TRUE(h.waitNotices(2));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Please enter message."));
    // Both refusals came from the sheet itself; nothing may reach the server before the fields are
    // filled in.
    EXPECT_EQ(h.server.count(paths::kCreateTicketPath), 0);

    // The close button keeps the typed text for the next opening.
    testsupport::inLoop([&] { sheet->messageField()->setPlainText(QStringLiteral("It jams")); });
    Harness::click(sheet->closeButton());
    // The tab holds no sheet once it has closed, so the next opening gives another sheet, filled
    // from the text the tab kept.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.tab->sheet(); }));
    sheet = h.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->subjectField()->text(), QStringLiteral(" Printer jam "));
    EXPECT_EQ(sheet->messageField()->toPlainText(), QStringLiteral("It jams"));
    // Index 2 is "High", as the sent fields confirm.
    testsupport::inLoop([&] { sheet->priorityField()->setCurrentIndex(2); });

    Harness::click(sheet->submitButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.tab->sheet(); }));
    // The second list request is the reload after the create.
    ASSERT_TRUE(h.settled(2));
    // The subject was kept as " Printer jam " in the sheet and is trimmed for the request alone.
    EXPECT_EQ(h.sent(paths::kCreateTicketPath).value(0),
              (Fields{{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"}, {"ticket_source_name", "Asha Quenby"},
                      {"user_branch_code", "BR01"}, {"subject", "Printer jam"}, {"message", "It jams"}, {"priority", "High"}}));
    // Two notices came from the blank fields, so the third one, at index 2, is the answer to the
    // create.
    EXPECT_EQ(h.noticeTexts().value(2), QStringLiteral("Ticket created successfully."));
    EXPECT_EQ(h.notices().value(2).kind, NoticeKind::success);
    EXPECT_TRUE(h.state()->subject().isEmpty());
    EXPECT_EQ(h.state()->chosenPriority(), QStringLiteral("High"));  // the choice stays
    sheet = h.openSheet();
    EXPECT_TRUE(sheet->subjectField()->text().isEmpty());
    EXPECT_EQ(sheet->priorityField()->currentData().toString(), QStringLiteral("High"));
}

// The same sheet is submitted five times and must survive each failure. A missing message gives
// the tab's own text, while an empty one is shown empty. A status of "success" does not save an
// answer with code 500: it still counts as a failure.
TEST(TicketsTab, CreateFailuresKeepTheSheetAndItsText) {
    TicketsHarness h;
    ASSERT_TRUE(h.settled());
    struct Case {
        Answer answer;
        QString text;
        NoticeKind kind = NoticeKind::failure;
    } cases[] = {
        {Answer::json(R"({"status":"error","message":"Subject too long"})"), QStringLiteral("Subject too long")},
        {Answer::json(R"({"status":"error"})"), QStringLiteral("Unable to create ticket.")},
        {Answer::json(R"({"status":"success","message":""})", 500), QString()},
        {Answer::json(R"({"status":"error","message":""})"), QString()},
        // An unreadable answer: the list, read again, holds no such ticket.
        {Answer::json("oops"), app::WriteCheck::kNotSavedText, NoticeKind::warning},
    };
    auto* sheet = h.openSheet();
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral("S"));
        sheet->messageField()->setPlainText(QStringLiteral("M"));
    });
    int n = 0;
    for (const Case& c : cases) {
        h.server.queue(paths::kCreateTicketPath, c.answer);
        Harness::click(sheet->submitButton());
        ASSERT_TRUE(h.waitNotices(++n));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->creating(); }));
        // Waiting for one more notice sets a minimum. An unreadable answer starts a check that can
        // post more than one, so the counter is set to the real number before the next row.
        n = int(h.notices().size());
        EXPECT_EQ(h.lastNotice().message, c.text);
        EXPECT_EQ(h.lastNotice().kind, c.kind);
        // Comparing the pointers shows that the sheet stayed open and was not closed and opened
        // again.
        EXPECT_EQ(h.tab->sheet(), sheet);
        EXPECT_EQ(sheet->subjectField()->text(), QStringLiteral("S"));
    }
}

// A ticket whose answer is lost is found by its id: the list holds 50 and drops its oldest for the new
// one, and the oldest has the same subject and message, so counting such tickets would find none more.
TEST(TicketsTab, ALostCreateIsFoundByANewIdInAListCutAtFifty) {
    // Builds 50 tickets with falling ids. list(50) holds 50 down to 1 and list(51) holds 51 down
    // to 2; ids 1 and 51 share subject and message, so each list has exactly one such ticket.
    const auto list = [](int newest) {
        QList<QByteArray> tickets;
        for (int id = newest; id > newest - 50; --id)
            tickets << ticketJson(id, "New", id == 1 || id == 51 ? QByteArray("Login slow") : QByteArray("Other"))
                           .replace(R"("message":"Details")", id == 1 || id == 51 ? R"("message":"Takes a minute")" : R"("message":"x")");
        return listJson(tickets);
    };
    TicketsHarness h(list(50));
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.state()->tickets().size(), 50);
    // Changed after the first load and before the submit, so the tab knows ids up to 50 and the
    // check then meets 51.
    h.server.on(paths::kListTicketsPath, Answer::json(list(51)));
    h.server.on(paths::kCreateTicketPath, Answer::closed());
    auto* sheet = h.openSheet();
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral("Login slow"));
        sheet->messageField()->setPlainText(QStringLiteral("Takes a minute"));
    });
    Harness::click(sheet->submitButton());
    // Looks through all notices instead of the last one, because the check posts others around it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(QStringLiteral("Ticket created.")); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.tab->sheet() && !h.state()->creating(); }));
    EXPECT_FALSE(h.noticeTexts().contains(app::WriteCheck::kNotSavedText));
    // The ticket was found by reading, so the create must not have been sent a second time.
    EXPECT_EQ(h.server.count(paths::kCreateTicketPath), 1);
}

// A lost create is compared only with a list read in full before it. Here the list failed to load and an
// older ticket alike stands on the server: the list is read before the send, and the older ticket is never
// taken for the new one ("not saved" once its time is past); when that read fails too, nothing could tell
// them apart, so nothing is sent and the screen says so. Either way the sheet keeps the text.
TEST(TicketsTab, ALostCreateIsComparedOnlyWithAListReadInFull) {
    // Same subject and message as the ticket typed below, so the content alone could not tell the
    // two apart.
    QByteArray older = ticketJson(5, "New", "Login slow");
    older.replace(R"("message":"Details")", R"("message":"Takes a minute")");
    struct Case {
        const char* name;
        bool readBefore;  // the read before the send gets the list
        QString said;
        int listSends;  // the load (cut: sent twice), the read before the send, the check's reads
        int sent;
    } const cases[] = {
        {"read before the send", true, app::WriteCheck::kNotSavedText, 2 + 1 + app::WriteCheck::kAgreeingReads, 1},
        {"every read fails", false, app::WriteCheck::kNotSentText, 2 + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no waiting time, "not saved" can be said as soon as enough reads agree that the
        // ticket is absent.
        app::WriteCheck::setUnsettledWindowForTesting(0ms);
        // In the first case the list is scripted and one failed read is queued ahead of it, so
        // just the opening load fails. In the second the list stays unscripted and each read of it
        // is cut.
        TicketsHarness h(c.readBefore ? listJson({older}) : QByteArray(), userDetail(),
                         [&c](testsupport::ScriptedServer& server) {
                             if (c.readBefore)
                                 server.queueRead(paths::kListTicketsPath, Answer::closed());
                             else
                                 server.on(paths::kListTicketsPath, Answer::closed());
                             server.on(paths::kCreateTicketPath, Answer::closed());
                         });
        ASSERT_TRUE(h.settled());
        // Confirms the starting point of both cases: the opening load failed, so the tab knows
        // nothing of the older ticket.
        ASSERT_TRUE(h.state()->tickets().isEmpty());
        auto* sheet = h.openSheet();
        testsupport::inLoop([&] {
            sheet->subjectField()->setText(QStringLiteral("Login slow"));
            sheet->messageField()->setPlainText(QStringLiteral("Takes a minute"));
        });
        Harness::click(sheet->submitButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(c.said); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->creating(); }));
        EXPECT_FALSE(h.noticeTexts().contains(QStringLiteral("Ticket created.")));
        EXPECT_EQ(h.tab->sheet(), sheet);
        EXPECT_EQ(sheet->subjectField()->text(), QStringLiteral("Login slow"));
        EXPECT_EQ(h.server.count(paths::kCreateTicketPath), c.sent);
        // In the second case the load and the read before the send are each cut and sent twice,
        // which makes 4 list requests and no create.
        EXPECT_EQ(h.server.count(paths::kListTicketsPath), c.listSends);
        // The gate is global and the next case submits the same text, so it is cleared to keep
        // this case's write from carrying over.
        app::WriteGate::clearForTesting();
    }
}

// The reads of a check are its own: while they fail the tab neither goes offline nor reloads, says
// nothing of the network and keeps the sheet as typed; the read that gets through finds the ticket.
TEST(TicketsTab, ACheckSaysNothingOfItsFailedReads) {
    TicketsHarness h(listJson({ticketJson(5, "New", "Other")}));
    ASSERT_TRUE(h.settled());
    h.server.on(paths::kCreateTicketPath, Answer::closed());
    // Two whole reads fail, each with its repeated request, before the scripted list gets through.
    for (int i = 0; i < 2; ++i) h.server.queueRead(paths::kListTicketsPath, Answer::closed());
    QByteArray made = ticketJson(6, "New", "Login slow");
    made.replace(R"("message":"Details")", R"("message":"Takes a minute")");
    h.server.on(paths::kListTicketsPath, Answer::json(listJson({made, ticketJson(5, "New", "Other")})));
    // A guarded pointer, because the sheet is deleted when the create succeeds and the checks
    // below still ask about it.
    QPointer<app::CreateTicketSheet> sheet = h.openSheet();
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral("Login slow"));
        sheet->messageField()->setPlainText(QStringLiteral("Takes a minute"));
    });
    // How the tab looks at each change and notice while the create runs.
    bool looked = false;
    // Looks at the tab just while the create runs, since closing the sheet and reloading are right
    // once it is over. A bad sight is remembered: one moment of offline, loading or an emptied
    // subject fails the test even if it passes at once.
    const auto look = [&] {
        if (!h.state()->creating()) return;
        looked = looked || h.state()->offline() || h.state()->loading() || h.tab->offlineBanner()->isVisible() ||
                 !sheet || sheet->subjectField()->text().isEmpty();
    };
    // Both the state's changes and the posted notices trigger a look, so a short flicker between
    // two waits is seen as well.
    QObject::connect(h.state(), &app::TicketsTabState::changed, h.tab, look);
    QObject::connect(h.frame.notices(), &app::NoticeHost::posted, h.tab, look);
    Harness::click(sheet->submitButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(QStringLiteral("Ticket created.")); }));
    // Two tickets in the state mean that the list with the new id 6 beside the old id 5 has been
    // taken over.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !sheet && !h.state()->creating() && h.state()->tickets().size() == 2; }));
    EXPECT_FALSE(looked);
    EXPECT_FALSE(h.state()->offline());
    EXPECT_FALSE(h.noticeTexts().contains(app::SafeNet::kNetworkText));
    EXPECT_FALSE(h.noticeTexts().contains(app::WriteCheck::kNoInternetText));
    EXPECT_EQ(h.server.count(paths::kCreateTicketPath), 1);
}

TEST(TicketsTab, OneSubmitAtATime) {
    TicketsHarness h;
    ASSERT_TRUE(h.settled());
    Answer late = Answer::json(R"({"status":"error","message":"no"})");
    // Holds the first request open long enough for the second click to land during it.
    late.delayMs = 150;
    h.server.on(paths::kCreateTicketPath, late);
    auto* sheet = h.openSheet();
    testsupport::inLoop([&] {
        sheet->subjectField()->setText(QStringLiteral("S"));
        sheet->messageField()->setPlainText(QStringLiteral("M"));
    });
    Harness::click(sheet->submitButton());
    Harness::click(sheet->submitButton());
    ASSERT_TRUE(h.waitNotices(1));
    // Leaves time for a wrongly sent second create to arrive before the count is read.
    testsupport::pump(80);
    EXPECT_EQ(h.server.count(paths::kCreateTicketPath), 1);
}

TEST(TicketsTab, KeyboardRoadThroughTheCreateSheet) {
    TicketsHarness h;
    ASSERT_TRUE(h.settled());
    h.server.on(paths::kCreateTicketPath, Answer::json(R"({"status":"success"})"));
    testsupport::inLoop([&] { h.tab->createButton()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(h.tab->createButton(), Qt::Key_Return);
    // The sheet has to put the focus in the subject field by itself; the test does not set it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.tab->sheet() && testsupport::focusedIn(h.tab->sheet()->subjectField()); }));
    auto* sheet = h.tab->sheet();
    testsupport::inLoop([&] { QTest::keyClicks(sheet->subjectField(), QStringLiteral("Login slow")); });
    testsupport::keyClick(sheet->subjectField(), Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(sheet->messageField()));
    testsupport::inLoop([&] { QTest::keyClicks(sheet->messageField(), QStringLiteral("Takes a minute")); });
    // As in the suggestion form, Tab must move on from the multi-line field and not be typed into
    // it.
    testsupport::keyClick(sheet->messageField(), Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(sheet->priorityField()));
    testsupport::keyClick(sheet->priorityField(), Qt::Key_Up);  // Medium to Low
    testsupport::keyClick(sheet->priorityField(), Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(sheet->submitButton()));
    testsupport::keyClick(sheet->submitButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(paths::kCreateTicketPath) == 1; }));
    // In the order sent, index 4 is the subject, 5 the message and 6 the priority.
    const Fields sent = h.sent(paths::kCreateTicketPath).value(0);
    EXPECT_EQ(sent.value(4).second, QStringLiteral("Login slow"));
    EXPECT_EQ(sent.value(5).second, QStringLiteral("Takes a minute"));
    EXPECT_EQ(sent.value(6).second, QStringLiteral("Low"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.tab->sheet(); }));
}

TEST(TicketsTab, ACardOpensTheDetailAndComingBackFetchesAgain) {
    TicketsHarness h(listJson({ticketJson(7, "New")}));
    h.server.on(paths::kDetailTicketPath, Answer::json(detailJson("New", "[]")));
    ASSERT_TRUE(h.settled());
    QListView* list = h.tab->list();
    // The cards are rows of an item view, so the click goes to the viewport at the middle of the
    // first row.
    testsupport::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    app::TicketDetailPage* page = nullptr;
    // The condition also stores the page, so the pointer is set as soon as the wait succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (page = h.frame.navigator()->topAs<app::TicketDetailPage>()); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(paths::kDetailTicketPath) == 1; }));
    EXPECT_EQ(h.sent(paths::kDetailTicketPath).value(0),
              (Fields{{"ticket_id", "7"}, {"ticket_source_type", "shop"}, {"ticket_source_id", "1001"}}));
    // Alt with the left arrow is the keyboard's way back from the page.
    testsupport::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.frame.navigator()->top() == h.tab.data(); }));
    // Coming back to the tab is the one thing that can cause the second list request here.
    ASSERT_TRUE(h.settled(2));
}

TEST(TicketDetailPage, ConversationSidesAndInternalNotesDropped) {
    // Six entries, of which four are shown: the internal note and the bare 7 are left out. A note
    // is the user's own when its author matches the user's name, without regard to capitals and
    // outer spaces. A blank author reads "Support".
    DetailHarness h(detailJson("In Progress", R"([
        {"note":"We are on it","is_internal":0,"created_by":"Support Team","created_at":"t1"},
        {"note":"Thanks","is_internal":"0","created_by":"  asha quenby ","created_at":"t2"},
        {"note":"hidden","is_internal":1,"created_by":"Support Team","created_at":"t3"},
        {"note":"blank author","created_by":"  ","created_at":"t4"},
        {"note":"admin","created_by":"Admin","created_at":"t5"},
        7])"));
    EXPECT_EQ(h.sides(), (QStringList{"Support Team:support", "asha quenby:own", "Support:support", "Admin:support"}));
    EXPECT_EQ(h.page->numberLabel()->text(), QStringLiteral("TKT-000007"));
    EXPECT_EQ(h.page->statusPill()->text(), QStringLiteral("Status: In Progress"));
    EXPECT_TRUE(h.page->closeTicketButton()->isVisible());
    EXPECT_TRUE(h.page->composer()->isVisible());
    EXPECT_FALSE(h.page->lockBar()->isVisible());
    // A user named "Support" still sees support's notes on the support side.
    DetailHarness named(detailJson("New", R"([{"note":"x","created_by":"support"}])"), QStringLiteral("Support"));
    EXPECT_EQ(named.sides(), (QStringList{"support:support"}));
}

// Each row fails in another way and must leave the one loaded reply in place. An error status or a
// code of 500 gives the page's own loading text and not the server's, while an answer of the wrong
// shape or a cut connection gives the network text.
TEST(TicketDetailPage, LoadFailuresKeepWhatWasShown) {
    DetailHarness h(detailJson("New", R"([{"note":"first","created_by":"Support"}])"));
    ASSERT_EQ(h.page->bubbles().size(), 1);
    struct Case {
        Answer answer;
        QString text;
    } cases[] = {
        {Answer::json(R"({"status":"error","message":"Ticket not found."})"), QStringLiteral("Unable to load ticket detail.")},
        {Answer::json(detailJson("New", "[]"), 500), QStringLiteral("Unable to load ticket detail.")},
        {Answer::json(R"({"status":"success","notes":[]})"), app::TicketDetailPageState::kNetworkError},
        {Answer::json(R"({"status":"success","ticket":{},"notes":{}})"), app::TicketDetailPageState::kNetworkError},
        {Answer::json("<html>"), app::TicketDetailPageState::kNetworkError},
        {Answer::closed(), app::TicketDetailPageState::kNetworkError},
    };
    // Counts the opening load as well, so each F5 waits for one more request, and the notices stay
    // one behind.
    int loads = 1;
    for (const Case& c : cases) {
        h.server.queueRead(paths::kDetailTicketPath, c.answer);
        testsupport::keyClick(h.page, Qt::Key_F5);
        ASSERT_TRUE(h.loaded(++loads));
        ASSERT_TRUE(h.waitNotices(loads - 1));
        EXPECT_EQ(h.lastNotice().message, c.text);
        EXPECT_EQ(h.page->bubbles().size(), 1);
    }
    // Notes that are missing altogether are accepted and give an empty conversation, unlike the
    // row above where they are an object.
    DetailHarness empty(R"({"status":"success","ticket":)" + ticketJson(7, "New") + "}");
    EXPECT_TRUE(empty.page->findChild<QLabel*>(QStringLiteral("TicketDetailNoReplies"))->isVisible());
}

TEST(TicketDetailPage, ReplySendsTrimmedTextReloadsThenTellsSuccess) {
    // "Not saved" once three reads found it absent, with no wait for a slow server.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    DetailHarness h(detailJson("New", "[]"), QStringLiteral("Offline"));
    // Spaces alone count as an empty reply and are refused with a warning.
    testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("   ")); });
    Harness::click(h.page->sendButton());
    ASSERT_TRUE(h.waitNotices(1));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Please type your message."));
    EXPECT_EQ(h.lastNotice().kind, NoticeKind::warning);

    // The three answers are used in this order by the three sends that reach the server: a
    // refusal, a lost answer and a success.
    h.server.queue(paths::kAddNotePath, Answer::json(R"({"status":"error"})"));
    h.server.queue(paths::kAddNotePath, Answer::closed());
    h.server.queue(paths::kAddNotePath, Answer::json(R"({"status":"success"})"));
    testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("  Still broken  ")); });
    // A cut connection: the ticket, read again, does not hold the reply.
    for (const QString& text : {QStringLiteral("Unable to send reply."), app::WriteCheck::kNotSavedText}) {
        const int before = int(h.notices().size());
        Harness::click(h.page->sendButton());
        ASSERT_TRUE(h.waitNotices(before + 1));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.page->state()->replying(); }));
        EXPECT_EQ(h.lastNotice().message, text);
        // The field keeps the reply exactly as typed, outer spaces included; the trimming applies
        // to what is sent.
        EXPECT_EQ(h.page->replyField()->toPlainText(), QStringLiteral("  Still broken  "));
    }
    // Sent again after "not saved": read once more first (still absent), then sent and reloaded.
    h.server.queue(paths::kDetailTicketPath, Answer::json(detailJson("New", "[]")));
    h.server.on(paths::kDetailTicketPath,
                Answer::json(detailJson("New", R"([{"note":"Still broken","created_by":"Asha Quenby"}])")));
    const int before = int(h.notices().size());
    Harness::click(h.page->sendButton());
    ASSERT_TRUE(h.waitNotices(before + 1));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Sent."));
    // The load, the check's three reads, the read before sending again, the reload; the notice follows the last.
    EXPECT_EQ(h.server.count(paths::kDetailTicketPath), 6);
    EXPECT_EQ(h.page->bubbles().size(), 1);
    EXPECT_TRUE(h.page->replyField()->toPlainText().isEmpty());
    // The label "Offline" is no name: the note goes with "Unknown".
    EXPECT_EQ(h.sent(paths::kAddNotePath).value(2),
              (Fields{{"ticket_id", "7"}, {"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                      {"note", "Still broken"}, {"is_internal", "0"}, {"created_by", "Unknown"}}));
}

// F5 reloads the ticket wherever the focus is left after a reply went out,
// the window itself included (the page is the top screen and reads F5 itself).
TEST(TicketDetailPage, F5ReloadsAfterAReplyWasSent) {
    DetailHarness h(detailJson("New", "[]"));
    h.server.queue(paths::kAddNotePath, Answer::json(R"({"status":"success"})"));
    testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("Still broken")); });
    const int before = int(h.notices().size());
    Harness::click(h.page->sendButton());
    ASSERT_TRUE(h.waitNotices(before + 1));
    ASSERT_EQ(h.lastNotice().message, QStringLiteral("Sent."));
    // The reload after the reply has to end first, or it would be mixed up with the one F5 starts
    // below.
    ASSERT_TRUE(h.loaded(2));
    // The first round presses F5 wherever the focus was left; the second clears it first.
    for (const bool focusLost : {false, true}) {
        // With nothing focused (the sent reply's field cleared and left) the window gets the key.
        if (focusLost) testsupport::inLoop([] {
            if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        });
        QWidget* focus = QApplication::focusWidget();
        // Taken right before the key press, so exactly one more request proves that F5 caused a
        // reload.
        const int reads = h.server.count(paths::kDetailTicketPath);
        testsupport::keyClick(focus ? focus : h.page->window(), Qt::Key_F5);
        EXPECT_TRUE(testsupport::waitUntil([&] { return h.server.count(paths::kDetailTicketPath) == reads + 1; }))
            << (focusLost ? "with nothing focused" : "from the focus");
        // Lets this reload end before the next round takes its own count.
        ASSERT_TRUE(h.loaded(reads + 1));
    }
}

TEST(TicketDetailPage, CloseReloadsAndTheClosedTicketShowsTheLockBar) {
    DetailHarness h(detailJson("closed", "[]"));
    // "closed" in lower case is not closed.
    EXPECT_TRUE(h.page->closeTicketButton()->isVisible());
    // Queued for the first click alone; the success set further down answers the second.
    h.server.queue(paths::kCloseTicketPath, Answer::json(R"({"status":"error","message":"Not your ticket"})"));
    Harness::click(h.page->closeTicketButton());
    ASSERT_TRUE(h.waitNotices(1));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Not your ticket"));

    h.server.on(paths::kCloseTicketPath, Answer::json(R"({"status":"success","message":"Ticket closed."})"));
    // The ticket changes on the server together with the close, so the lock bar below shows that
    // the page read it again.
    h.server.on(paths::kDetailTicketPath, Answer::json(detailJson("Closed", "[]")));
    Harness::click(h.page->closeTicketButton());
    ASSERT_TRUE(h.waitNotices(2));
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Ticket closed."));
    // Index 1 is the second close request, since the refused one was sent too.
    EXPECT_EQ(h.sent(paths::kCloseTicketPath).value(1),
              (Fields{{"ticket_id", "7"}, {"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                      {"closed_by", "Asha Quenby"}}));
    EXPECT_TRUE(h.page->lockBar()->isVisible());
    EXPECT_FALSE(h.page->composer()->isVisible());
    EXPECT_FALSE(h.page->closeTicketButton()->isVisible());
}

// A refusal that says the ticket is closed already is a close that is done: the page shows it closed,
// as after its own close, whether or not the reload that follows gets through.
TEST(TicketDetailPage, AnAlreadyClosedRefusalShowsTheTicketClosed) {
    // The second round makes the reload unreadable, so there the closed look can come from the
    // refusal alone and not from the ticket on the server.
    for (const bool reloads : {true, false}) {
        SCOPED_TRACE(reloads ? "reloaded" : "reload failed");
        DetailHarness h(detailJson("New", "[]"));
        ASSERT_TRUE(h.page->closeTicketButton()->isVisible());
        h.server.on(paths::kCloseTicketPath, Answer::json(R"({"status":"error","message":"This ticket is already closed."})"));
        // Set after the harness has loaded the ticket, so it applies to the reload and not to the
        // opening load.
        h.server.on(paths::kDetailTicketPath, reloads ? Answer::json(detailJson("Closed", "[]")) : Answer::json("<html>"));
        Harness::click(h.page->closeTicketButton());
        // Two requests are the opening load and the reload after the refusal.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(paths::kDetailTicketPath) == 2 && !h.state()->closing(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.lastNotice().message == QStringLiteral("Closed."); }));
        EXPECT_EQ(h.lastNotice().kind, NoticeKind::success);
        EXPECT_TRUE(h.page->lockBar()->isVisible());
        EXPECT_FALSE(h.page->closeTicketButton()->isVisible());
        EXPECT_FALSE(h.page->composer()->isVisible());
        // The close counts as done, so the server's wording of the refusal must not be shown
        // beside "Closed.".
        EXPECT_FALSE(h.noticeTexts().contains(QStringLiteral("This ticket is already closed.")));
    }
}

// A close whose answer is lost is checked by reloading the ticket: reloads that fail say nothing of their
// own (the check says it could not find out), and Close pressed again checks first: found closed, it is
// done and nothing is sent again.
TEST(TicketDetailPage, ACloseLeftUnknownIsCheckedBeforeItIsSentAgain) {
    DetailHarness h(detailJson("New", "[]"));
    h.server.on(paths::kCloseTicketPath, Answer::closed());
    // Each read of the check fails as well, so the page has no way to learn whether the close went
    // through.
    h.server.on(paths::kDetailTicketPath, Answer::closed());
    Harness::click(h.page->closeTicketButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(app::WriteCheck::kStillUnknownText); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->closing(); }));
    // The exact list shows that the failed reloads posted nothing of their own: there is the start
    // of the check and its outcome.
    EXPECT_EQ(h.noticeTexts(), (QStringList{app::WriteCheck::kCheckingText, app::WriteCheck::kStillUnknownText}));
    EXPECT_TRUE(h.page->closeTicketButton()->isVisible());

    // The server now shows the ticket closed, as if the first request had gone through and just
    // its answer had been lost.
    h.server.on(paths::kDetailTicketPath, Answer::json(detailJson("Closed", "[]")));
    Harness::click(h.page->closeTicketButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.lastNotice().message == QStringLiteral("Closed."); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->closing(); }));
    // Still one close request: the second press read the ticket, found it closed and stopped
    // there.
    EXPECT_EQ(h.server.count(paths::kCloseTicketPath), 1);
    EXPECT_TRUE(h.page->lockBar()->isVisible());
    EXPECT_FALSE(h.noticeTexts().contains(app::TicketDetailPageState::kNetworkError));
}

// A lost reply is compared only with the ticket read in full before it. Here the ticket failed to load
// and an older note alike stands on it: the ticket is read before the send, and the older note is never
// taken for the reply; when that read fails too, nothing is sent and the page says so. The reply stays typed.
TEST(TicketDetailPage, ALostReplyIsComparedOnlyWithATicketReadInFull) {
    struct Case {
        const char* name;
        bool readBefore;  // the read before the send gets the ticket
        QString said;
        int detailSends;  // the load (cut: sent twice), the read before the send, the check's reads
        int sent;
    } const cases[] = {
        {"read before the send", true, app::WriteCheck::kNotSavedText, 2 + 1 + app::WriteCheck::kAgreeingReads, 1},
        {"every read fails", false, app::WriteCheck::kNotSentText, 2 + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::WriteCheck::setUnsettledWindowForTesting(0ms);
        // The scripted ticket already holds a note with the same text and author as the reply, so
        // taking that note for the reply would wrongly report "Sent.".
        DetailHarness h(detailJson("New", R"([{"note":"Still broken","created_by":"Asha Quenby"}])"),
                        QStringLiteral("Asha Quenby"), ticket(7), [&c](testsupport::ScriptedServer& server) {
                            // The first case queues one failed read ahead of the scripted ticket,
                            // so the opening load fails and the read before the send gets through.
                            // The second replaces the ticket's answer, so no read succeeds.
                            if (c.readBefore)
                                server.queueRead(paths::kDetailTicketPath, Answer::closed());
                            else
                                server.on(paths::kDetailTicketPath, Answer::closed());
                            server.on(paths::kAddNotePath, Answer::closed());
                        });
        // The failed load left the page with no notes, so it cannot know of the older one before
        // the send.
        ASSERT_TRUE(h.state()->notes().isEmpty());
        testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("Still broken")); });
        Harness::click(h.page->sendButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(c.said); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->replying(); }));
        EXPECT_FALSE(h.noticeTexts().contains(QStringLiteral("Sent.")));
        EXPECT_EQ(h.page->replyField()->toPlainText(), QStringLiteral("Still broken"));
        EXPECT_EQ(h.server.count(paths::kAddNotePath), c.sent);
        // In the second case this is 2 requests for the load and 2 for the read before the send,
        // with no note sent.
        EXPECT_EQ(h.server.count(paths::kDetailTicketPath), c.detailSends);
        // Both cases send the same reply on the same ticket, so the global gate is emptied between
        // them.
        app::WriteGate::clearForTesting();
    }
}

// While a check's reads of the ticket fail, the page shows the ticket as it was: no loading look, the
// close button and the typed reply stay; the read that gets through finds the reply.
TEST(TicketDetailPage, ACheckSaysNothingOfItsFailedReads) {
    DetailHarness h(detailJson("New", "[]"));
    h.server.on(paths::kAddNotePath, Answer::closed());
    // The first two reads of the check are cut; the third meets the ticket that holds the reply.
    for (int i = 0; i < 2; ++i) h.server.queueRead(paths::kDetailTicketPath, Answer::closed());
    h.server.on(paths::kDetailTicketPath,
                Answer::json(detailJson("New", R"([{"note":"Still broken","created_by":"Asha Quenby"}])")));
    testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("Still broken")); });
    bool looked = false;
    // Looks just while the reply is being settled, since the reload and the emptied field are
    // right afterwards. One wrong moment is enough to fail the test, because the flag is not
    // reset.
    const auto look = [&] {
        if (!h.state()->replying()) return;
        looked = looked || h.state()->loading() || !h.page->closeTicketButton()->isVisible() ||
                 h.page->replyField()->toPlainText().isEmpty();
    };
    QObject::connect(h.state(), &app::TicketDetailPageState::changed, h.page, look);
    QObject::connect(h.frame.notices(), &app::NoticeHost::posted, h.page, look);
    Harness::click(h.page->sendButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.noticeTexts().contains(QStringLiteral("Sent.")); }));
    // Waits for the loading to end too, so the bubbles are counted on the finished page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->replying() && !h.state()->loading(); }));
    EXPECT_FALSE(looked);
    EXPECT_FALSE(h.noticeTexts().contains(app::TicketDetailPageState::kNetworkError));
    // The reply was found by reading, so the lost request must not have been repeated.
    EXPECT_EQ(h.server.count(paths::kAddNotePath), 1);
    EXPECT_EQ(h.page->bubbles().size(), 1);
    EXPECT_TRUE(h.page->replyField()->toPlainText().isEmpty());
}

TEST(TicketDetailPage, OneCloseAndOneReplyAtATime) {
    DetailHarness h(detailJson("New", "[]"));
    Answer late = Answer::json(R"({"status":"error","message":"no"})");
    // Keeps both writes open while the repeated clicks come in.
    late.delayMs = 150;
    h.server.on(paths::kCloseTicketPath, late);
    h.server.on(paths::kAddNotePath, late);
    testsupport::inLoop([&] { h.page->replyField()->setPlainText(QStringLiteral("Hi")); });
    Harness::click(h.page->closeTicketButton());
    Harness::click(h.page->closeTicketButton());
    // The reply is sent while the close is still running: each action holds back its own repeats
    // but not the other, so two notices are expected.
    Harness::click(h.page->sendButton());
    Harness::click(h.page->sendButton());
    ASSERT_TRUE(h.waitNotices(2));
    // Leaves time for a wrongly repeated close or reply to reach the server before the counts are
    // read.
    testsupport::pump(80);
    EXPECT_EQ(h.server.count(paths::kCloseTicketPath), 1);
    EXPECT_EQ(h.server.count(paths::kAddNotePath), 1);
}

}  // namespace TEST_FILE_SCOPE
