// Suggestions, support tickets and the manual, over loopback.
#include "server_fixture.h"

namespace {

// Suggestions and tickets live under different application roots, so a path is always taken whole
// from these constants.
constexpr const char *kSuggestionPath = "/applications/revudavedaraz/settings/save_user_suggestion.php";
constexpr const char *kListPath = "/applications/varorivova/support/list_tickets.php";
constexpr const char *kCreatePath = "/applications/varorivova/support/create_ticket.php";
constexpr const char *kDetailPath = "/applications/varorivova/support/get_ticket_detail.php";
constexpr const char *kNotePath = "/applications/varorivova/support/add_ticket_note.php";
constexpr const char *kClosePath = "/applications/varorivova/support/close_ticket.php";
constexpr const char *kManualPath = "/web_assets/manuals/quenbys_user_manual_lumo.pdf";

// Sends fixed, matching details for user 1001, so a refusal can only come from the subject or the
// text. user_id has to stay the first field: the limits test overwrites element 0 to send an
// unknown user.
Fields suggestion(const std::string &subject, const std::string &text) {
    return {{"user_id", "1001"}, {"user_name", "Asha Quenby"}, {"subject", subject}, {"priority", "Medium"}, {"suges", text}};
}

}  // namespace

// The tests read the tables directly as well as the answers, so a refusal is checked both as a
// reply and as an absence of change. The row counts and the SELECTs without a WHERE rely on the
// suggestion and ticket tables starting empty in each test.
class ServerSupport : public FileDbServerTest {
protected:
    // User and branch have to belong together or the ticket is refused, so a caller that changes
    // one normally changes the other. The source name is sent as "Support" whoever the user is;
    // the conversation test checks that the server stores the user's own name instead.
    Answer create(const std::string &subject, const std::string &user = "1001", const std::string &branch = "BR01") {
        return post(kCreatePath, {{"ticket_source_type", "shop"}, {"ticket_source_id", user}, {"ticket_source_name", "Support"},
                                  {"user_branch_code", branch}, {"subject", subject}, {"message", "Details"}, {"priority", "High"}});
    }
    // Sends the three fields that identify a ticket and its source, then whatever the endpoint
    // needs besides. The source type is fixed to "shop", so a test of another type has to build
    // its own post.
    Answer onTicket(const char *path, const std::string &id, const std::string &user, Fields more = {}) {
        Fields f{{"ticket_id", id}, {"ticket_source_type", "shop"}, {"ticket_source_id", user}};
        f.insert(f.end(), more.begin(), more.end());
        return post(path, f);
    }
    // Makes 2001 a real, active owner of a real branch. Without these rows a refusal of 2001 would
    // only show that the user is unknown, not that shops are kept apart.
    void addSecondShop() {
        exec("INSERT INTO shops (branch_code, shop_name, created_at) VALUES ('BR02', 'Second Shop', '2025-01-01')");
        exec("INSERT INTO users (user_id, login_name, password_hash, branch_code, user_type, status, user_name, regis_date) "
             "VALUES ('2001', 'owner2', 'x', 'BR02', 'Owner', 'active', 'Other Owner', '2025-01-01')");
    }
};

TEST_F(ServerSupport, SuggestionLimitsAreCharactersAtAndPastTheMaximum) {
    const std::string word150(150, 's'), word500(500, 'x');
    // "é" is two bytes and one character: 150 of them are still 150 characters.
    std::string accented;
    // The string ends at 300 bytes, so a limit of 150 counted in bytes would refuse it.
    for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";
    // Each limit is tried exactly at its maximum and one past it: 150 and 151 for the subject, 500
    // and 501 for the text. Spaces or a line break alone count as empty.
    struct Case { std::string subject, text, status; } cases[] = {
        {word150, word500, "success"},     {accented, "ok", "success"},
        {word150 + "s", "ok", "error"},    {"Subject", word500 + "x", "error"},
        {"  ", "text", "error"},           {"Subject", " \n ", "error"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(post(kSuggestionPath, suggestion(c.subject, c.text)).text("status"), c.status) << c.subject.size();
    // Only the first two cases succeed, so a count of 2 also shows that the four refused ones left
    // no row behind.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM suggestions")[0][0], "2");
    Fields unknownUser = suggestion("Subject", "text");
    // Element 0 is user_id, by the field order in suggestion().
    unknownUser[0].second = "9999";
    EXPECT_EQ(post(kSuggestionPath, unknownUser).text("status"), "error");
    EXPECT_EQ(rows("SELECT user_name, priority FROM suggestions ORDER BY id LIMIT 1")[0],
              (std::vector<std::string>{"Asha Quenby", "Medium"}));
}

TEST_F(ServerSupport, ATicketAnswersOnlyToItsOwnSourceAndBranch) {
    addSecondShop();
    const Answer mine = create("Printer jam");
    ASSERT_EQ(mine.text("status"), "success") << mine.body;
    const std::string id = mine.at("/ticket_id");
    // rfind with start position 0 can match only at the beginning, which makes this a prefix
    // check.
    EXPECT_EQ(mine.text("ticket_no").rfind("TKT-", 0), 0u);
    // The second shop's ticket has to exist before the list is read; otherwise a list of one would
    // prove nothing about filtering.
    ASSERT_EQ(create("Other shop's", "2001", "BR02").text("status"), "success");
    // A user id sent with a branch it does not belong to is refused.
    EXPECT_EQ(create("Spoofed", "1001", "BR02").text("status"), "error");

    const Answer list = post(kListPath, {{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                                         {"user_branch_code", "BR01"}, {"limit", "50"}, {"offset", "0"}});
    // Asserted rather than expected, because the next checks read element 0.
    ASSERT_EQ(list.size("/tickets"), 1u) << list.body;
    EXPECT_EQ(list.at("/tickets/0/status"), "New");
    EXPECT_EQ(list.at("/tickets/0/priority"), "High");

    // Another shop's user, the other user of this shop, another source type: all refused.
    for (const auto &[user, type] : {std::pair{"2001", "shop"}, {"1002", "shop"}, {"1001", "customer"}}) {
        // The type varies here, so these posts are written out instead of going through
        // onTicket().
        const Answer a = post(kDetailPath, {{"ticket_id", id}, {"ticket_source_type", type}, {"ticket_source_id", user}});
        EXPECT_EQ(a.text("status"), "error") << user << type;
        EXPECT_EQ(post(kNotePath, {{"ticket_id", id}, {"ticket_source_type", type}, {"ticket_source_id", user},
                                   {"note", "x"}, {"is_internal", "0"}, {"created_by", "x"}}).text("status"), "error");
        EXPECT_EQ(post(kClosePath, {{"ticket_id", id}, {"ticket_source_type", type}, {"ticket_source_id", user},
                                    {"closed_by", "x"}}).text("status"), "error");
    }
    // An empty id, a word, a negative number and a number beyond a signed 64-bit integer each get
    // an ordinary error answer.
    for (const char *bad : {"", "abc", "-1", "99999999999999999999"})
        EXPECT_EQ(onTicket(kDetailPath, bad, "1001").text("status"), "error") << bad;
    // Read after every refused close and note: the ticket is still New, and rows() gives an SQL
    // NULL as the text "NULL".
    EXPECT_EQ(rows("SELECT status, closed_at FROM support_tickets WHERE ticket_id = " + id)[0],
              (std::vector<std::string>{"New", "NULL"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM support_ticket_notes")[0][0], "0");
}

// A ticket of 5,000 Devanagari characters (15,000 bytes, 45,000 once url-encoded) is stored whole;
// one character more is refused by the ticket's rule, not by the body's size.
TEST_F(ServerSupport, ALongDevanagariTicketIsStoredWhole) {
    std::string message;
    for (int i = 0; i < 5000; ++i) message += "\xE0\xA4\x95";  // "क"
    // create() always sends "Details" as the message, so this test needs its own sender.
    const auto send = [this](const std::string &text) {
        return post(kCreatePath, {{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                                  {"ticket_source_name", "Support"}, {"user_branch_code", "BR01"},
                                  {"subject", "लंबा संदेश"}, {"message", text}, {"priority", "High"}});
    };
    const Answer made = send(message);
    ASSERT_EQ(made.text("status"), "success") << made.body;
    // Comparing the full text with what was sent catches a cut at any length, as well as a change
    // of encoding.
    EXPECT_EQ(rows("SELECT message FROM support_tickets WHERE ticket_id = " + made.at("/ticket_id"))[0][0], message);
    const Answer tooLong = send(message + "\xE0\xA4\x95");
    // Status 200 together with the exact message identifies the ticket rule as what refused the
    // text.
    EXPECT_EQ(tooLong.status, 200);
    EXPECT_EQ(tooLong.text("message"), "Ticket text too long.");
}

TEST_F(ServerSupport, ConversationHidesInternalNotesAndNamesAuthorsByTheirOwnName) {
    const std::string id = create("Bill total wrong").at("/ticket_id");
    // The source name is the user's own, not the "Support" the request claimed.
    EXPECT_EQ(rows("SELECT source_name FROM support_tickets")[0][0], "Asha Quenby");
    // This test path plays the support side, which has no shop user of its own in the request.
    ASSERT_EQ(post("/__test/support_answer", {{"ticket_id", id}, {"note", "Looking into it"}}).text("status"), "success");
    ASSERT_EQ(post("/__test/support_answer", {{"ticket_id", id}, {"note", "internal only"}, {"is_internal", "1"}}).text("status"),
              "success");
    // A shop user who marks a note as internal is refused outright; the note is not quietly stored
    // as a public one.
    EXPECT_EQ(onTicket(kNotePath, id, "1001", {{"note", "Thanks"}, {"is_internal", "1"}, {"created_by", "admin"}}).text("status"),
              "error");
    // The same note passes once it is public. It also carries surrounding spaces and a false
    // author, both checked in the detail below.
    ASSERT_EQ(onTicket(kNotePath, id, "1001", {{"note", " Thanks "}, {"is_internal", "0"}, {"created_by", "admin"}}).text("status"),
              "success");

    const Answer detail = onTicket(kDetailPath, id, "1001");
    ASSERT_EQ(detail.text("status"), "success") << detail.body;
    // A new ticket starts as New, so the exchange so far has moved it on.
    EXPECT_EQ(detail.at("/ticket/status"), "In Progress");
    // Three notes were accepted, two from support and one from the user; the internal one is left
    // out, which leaves two.
    ASSERT_EQ(detail.size("/notes"), 2u) << detail.body;
    EXPECT_EQ(detail.at("/notes/0/created_by"), "Support");
    EXPECT_EQ(detail.at("/notes/1/note"), "Thanks");
    EXPECT_EQ(detail.at("/notes/1/created_by"), "Asha Quenby");
    EXPECT_EQ(detail.at("/notes/1/is_internal"), "0");

    // closed_by claims "Support", but the row read next holds the name of the user who closed it.
    const Answer closed = onTicket(kClosePath, id, "1001", {{"closed_by", "Support"}});
    EXPECT_EQ(closed.text("status"), "success");
    EXPECT_EQ(rows("SELECT status, closed_by FROM support_tickets")[0], (std::vector<std::string>{"Closed", "Asha Quenby"}));
    // A closed ticket takes no further note and no second close; the support side cannot reopen it.
    EXPECT_EQ(onTicket(kNotePath, id, "1001", {{"note", "more"}, {"is_internal", "0"}, {"created_by", "x"}}).text("status"), "error");
    EXPECT_EQ(onTicket(kClosePath, id, "1001", {{"closed_by", "x"}}).text("status"), "error");
    // This answer is not checked; the status read next shows that the late note left the ticket
    // closed. It also shows that a closed ticket can still be read.
    post("/__test/support_answer", {{"ticket_id", id}, {"note", "late"}});
    EXPECT_EQ(onTicket(kDetailPath, id, "1001").at("/ticket/status"), "Closed");
}

TEST_F(ServerSupport, TheManualIsAPdfOnTheWebPath) {
    const Answer manual = get(kManualPath);
    ASSERT_EQ(manual.status, 200);
    EXPECT_EQ(manual.contentType, "application/pdf");
    // The PDF signature has to stand at the very start of the body, so an error page sent under
    // the PDF content type would fail here.
    EXPECT_EQ(manual.body.rfind("%PDF-", 0), 0u);
}
