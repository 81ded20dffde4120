// Bill search: all bills of a period with filters and a whitelisted sort; one bill by kind and
// serial (padded or not); the bills of a client's mobile number or of one day; a bill's lines for
// the searches' sheet; and the bill PDFs the sheet prints and shares.
#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Readers test `success` for the JSON value true.
Reply searchRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

// The lambda takes its character as unsigned char because std::tolower is undefined for negative
// values, which a plain char can hold for bytes outside ASCII. The text is passed by value, so the
// caller's copy stays as it was.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// The work status as a filter word: "pending" and "inprocess" are In Process; "26" is Delivered.
std::string statusFilterWord(const std::string &stored) {
    // Trimming and lowercasing come first, so " Pending " and "pending" end up as the same word.
    // Any status not listed below passes through in lower case and can still be matched by its own
    // name.
    const std::string s = lower(trimmed(stored));
    if (s == "pending" || s == "inprocess" || s == "in process")
        return "in process";
    if (s == "26")
        return "delivered";
    return s;
}

// Keeps the ASCII digits in their order and drops everything else: "98765-43210" becomes
// "9876543210". For a bill number this joins the digits of all its parts, so "A1/24/0007" gives
// "1240007". Text without digits gives an empty string.
std::string onlyDigits(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch >= '0' && ch <= '9')
            out += ch;
    return out;
}

// foundFromRow fills this by position, so the members up to `city` must stay in the column order
// of kFoundColumns. A new column has to be added in all three places.
struct Found {
    std::int64_t billId;
    std::string billNo, billType, workStatus, billDate, clientName, mobile;
    std::int64_t grandPaise;
    std::string house, apartment, street, area, city;
    std::string serial;  // the bill number's digits, for the sorts by number (empty otherwise)
};

// The LEFT JOIN keeps bills whose client has no client_details row, and COALESCE turns their
// address parts into empty texts. A bill comes out once as long as a client has at most one
// details row. The trailing space lets callers append their WHERE directly.
constexpr const char *kFoundColumns =
    "SELECT b.bill_id, b.bill_no, b.bill_type, b.work_status, b.bill_date, b.client_name, b.whatsapp_no, "
    "b.grand_amt_paise, COALESCE(d.houseno, ''), COALESCE(d.aptname, ''), COALESCE(d.street, ''), "
    "COALESCE(d.area, ''), COALESCE(d.city, '') FROM bills b LEFT JOIN client_details d ON d.client_id = b.client_id ";

// Reads the columns by index, 0 and 7 being the integers. `serial` starts empty because only the
// sorts by number need it, and allBillsSearch fills it then.
Found foundFromRow(const Query &q) {
    return {q.integer(0), q.text(1), q.text(2), q.text(3),  q.text(4),  q.text(5),  q.text(6),
            q.integer(7), q.text(8), q.text(9), q.text(10), q.text(11), q.text(12), {}};
}

// The sorts the all-bills search takes; anything else is refused.
using SortKey = std::function<bool(const Found &, const Found &)>;
// Each comparison is strict, so equal bills count as ties and a stable sort leaves them in reading
// order. Dates are compared as text, which is also how the SQL range treats them. For the two date
// words allBillsSearch lets SQL do the ordering, and the result here only tells it that the word
// is accepted.
std::optional<SortKey> sortFor(const std::string &sort) {
    if (sort == "date_desc")
        return [](const Found &a, const Found &b) { return a.billDate > b.billDate; };
    if (sort == "date_asc")
        return [](const Found &a, const Found &b) { return a.billDate < b.billDate; };
    if (sort == "amount_desc")
        return [](const Found &a, const Found &b) { return a.grandPaise > b.grandPaise; };
    if (sort == "amount_asc")
        return [](const Found &a, const Found &b) { return a.grandPaise < b.grandPaise; };
    // Compares digit texts as numbers without converting them, so a long one cannot overflow. The
    // shorter text is the smaller, and texts of equal length compare character by character: "99"
    // comes before "100", and "100" before "120".
    const auto numeric = [](const Found &a, const Found &b) {
        const std::string &x = a.serial, &y = b.serial;
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    };
    if (sort == "billno_asc")
        return numeric;
    // The arguments are swapped rather than the result negated. A negated comparison would be true
    // for two equal bills, which breaks the strict ordering that std::stable_sort requires.
    if (sort == "billno_desc")
        return [numeric](const Found &a, const Found &b) { return numeric(b, a); };
    return std::nullopt;
}

// Gives the trimmed parts between commas and leaves out the empty ones, so " wash,,press," yields
// "wash" and "press". Empty text yields an empty list.
std::vector<std::string> splitComma(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    // `start` may equal the size after a trailing comma. substr accepts that position and returns
    // an empty part, which is dropped; the next find then returns npos and ends the loop.
    while (start <= text.size()) {
        const size_t end = text.find(',', start);
        const std::string part = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty())
            out.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Reads and checks the whole form first, because a refusal is possible only before streamed()
// takes over. The query, the filtering and the writing all happen in the stream, which works from
// copies of the checked values.
Reply allBillsSearch(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string sortWord = trimmed(c.form.value("sort", "date_desc"));
    const auto sort = sortFor(sortWord);
    if (!sort)
        return searchRefusal("Invalid sort.");
    // An empty list means no filter by kind. That is the case when `billTypes` is absent and also
    // when it holds nothing but commas and blanks. One unknown word refuses the whole search
    // instead of being skipped.
    std::vector<const BillKindSpec *> kinds;
    if (c.form.has("billTypes")) {
        for (const std::string &word : splitComma(c.form.value("billTypes"))) {
            const BillKindSpec *kind = kindFromWord(word);
            if (!kind)
                return searchRefusal("Invalid bill type.");
            kinds.push_back(kind);
        }
    }
    // A single `billDate` takes precedence over the range and becomes a range of one day, so the
    // same BETWEEN serves both. Otherwise both ends are required. A `fromDate` later than `toDate`
    // is not refused: it matches no bill and gives an empty list.
    std::string from, to;
    if (c.form.has("billDate")) {
        const auto day = parseIsoDate(trimmed(c.form.value("billDate")));
        if (!day)
            return searchRefusal("Invalid bill date.");
        from = to = isoText(*day);
    } else {
        const auto f = parseIsoDate(trimmed(c.form.value("fromDate")));
        const auto t = parseIsoDate(trimmed(c.form.value("toDate")));
        if (!f || !t)
            return searchRefusal("Invalid date range.");
        from = isoText(*f);
        to = isoText(*t);
    }
    // This word is only trimmed and lowercased, while the stored status goes through
    // statusFilterWord. "In Process" therefore finds bills stored as "pending", "inprocess" or "in
    // process".
    const std::string status = lower(trimmed(c.form.value("status")));
    std::optional<std::int64_t> minPaise, maxPaise;
    // Handles both bounds with the same code by pairing each field name with the variable it
    // fills. A bound left unset means no limit on that side.
    for (auto [name, bound] : {std::pair{"minAmt", &minPaise}, std::pair{"maxAmt", &maxPaise}}) {
        const std::string text = trimmed(c.form.value(name));
        if (text.empty())
            continue;
        // A lone "." does not count as an error: it leaves the bound unset, just as empty text
        // does. Other text that cannot be read as a number refuses the search.
        if (const auto micros = parseMicros(text))
            *bound = microsToPaise(*micros);
        else if (text != ".")
            return searchRefusal("Invalid amount.");
    }
    const std::string billNo = trimmed(c.form.value("billNo"));

    // Decided once here so that the digits are extracted only for the two billno sorts; the amount
    // sorts do not need them.
    const bool byNumber = sortWord.rfind("billno", 0) == 0;
    // By date SQLite gives the order itself (the day-and-time index's, the days turned round for
    // the newest first), and each bill is written as it is read; by amount or number the bills
    // are read, then sorted (stably: ties stay in the index's order). Either way without the
    // server's lock, and sent as written.
    const char *order = sortWord == "date_desc"  ? "ORDER BY b.bill_date DESC, b.bill_time, b.bill_id"
                        : sortWord == "date_asc" ? "ORDER BY b.bill_date, b.bill_time, b.bill_id"
                                                 : nullptr;
    // Everything is captured by value because the stream can run after this handler has returned,
    // when its locals and the Context are gone. The stream must use the `db` it is given and not
    // the handler's. The captured kind pointers rely on the BillKindSpec entries outliving the
    // request.
    return streamed([=, sort = *sort](Db &db, AnswerWriter &answer) {
        // Built on the first search and reused after that; it holds the SELECT as well as the
        // conditions. contains_text is not an SQLite built-in, so the connection the stream runs
        // on must have it registered.
        static const std::string where =
            std::string(kFoundColumns) +
            "WHERE b.branch_code = ? AND b.bill_date BETWEEN ? AND ? AND (? = '' OR contains_text(b.bill_no, ?)) "
            "AND (? IS NULL OR b.grand_amt_paise >= ?) AND (? IS NULL OR b.grand_amt_paise <= ?) ";
        const std::string sql = where + (order ? order : "ORDER BY b.bill_date, b.bill_time, b.bill_id");
        // The optional filters bind their value twice, once to test whether the filter is set and
        // once to compare. Without a minimum, the first half of its condition is true and each
        // bill passes. The order of the arguments must follow the question marks.
        auto q = db.query(sql.c_str(), branch, from, to, billNo, billNo, minPaise, minPaise, maxPaise, maxPaise);
        // Kind and status are filtered here and not in SQL, the status because it has to be turned
        // into its filter word first. The total must therefore count the bills that pass this
        // test, not the rows the query returns.
        const auto taken = [&](const Found &f) {
            return (kinds.empty() ||
                    std::any_of(kinds.begin(), kinds.end(), [&](const BillKindSpec *k) { return f.billType == k->billType; })) &&
                   (status.empty() || statusFilterWord(f.workStatus) == status);
        };
        JsonRows out(R"({"success":true,"data":{"bills":[)", answer);
        // Both branches below write through this, so a bill has the same fields in the same order
        // whatever the sort.
        const auto write = [&out](const Found &f) {
            out.beginRow();
            out.field("bill_no", f.billNo);
            out.field("bill_type", f.billType);
            out.field("work_status", f.workStatus);
            out.field("grand_amt", formatPaise(f.grandPaise));
            out.field("bill_date", f.billDate);
            out.field("c_name", f.clientName);
            out.field("c_mobileno1", f.mobile);
            out.field("c_houseNo", f.house);
            out.field("c_aptNam", f.apartment);
            out.field("c_stretNam", f.street);
            out.field("c_area", f.area);
            out.field("c_city", f.city);
            out.endRow();
        };
        std::size_t total = 0;
        // In a date order only one bill is held in memory at a time. `open()` is tested before
        // `next()`, so no further row is read once the output is no longer open.
        if (order) {
            while (out.open() && q.next()) {
                const Found f = foundFromRow(q);
                if (taken(f)) {
                    write(f);
                    ++total;
                }
            }
        } else {
            // A deque: the bills read are never moved as it grows.
            std::deque<Found> rows;
            // Nothing can be written until the last bill has been read, since that one may sort
            // first.
            while (q.next()) {
                Found f = foundFromRow(q);
                if (!taken(f))
                    continue;
                // The digits are taken once for each bill here, so the comparisons of the sort
                // need not extract them again.
                if (byNumber)
                    f.serial = onlyDigits(f.billNo);
                rows.push_back(std::move(f));
            }
            // Sorted as pointers: each bill's texts stay where they were read instead of being
            // moved at every pass of the sort.
            std::vector<const Found *> sorted;
            // The pointers are taken after the last push_back, and `rows` must stay unchanged and
            // alive until the writing ends.
            sorted.reserve(rows.size());
            for (const Found &f : rows)
                sorted.push_back(&f);
            std::stable_sort(sorted.begin(), sorted.end(), [&sort](const Found *a, const Found *b) { return sort(*a, *b); });
            for (const Found *f : sorted) {
                if (!out.open())
                    break;
                write(*f);
            }
            total = rows.size();
        }
        // The total follows the rows because in a date order it is known only when they have all
        // been written. The tail closes the bills array, then `data`, then the whole answer,
        // matching the opening text given to JsonRows.
        std::move(out).finish("],\"total\":" + std::to_string(total) + "}}");
    });
}

// The bill of a kind and a printed number "<branch>/<fiscal year>/<serial>", the serial
// compared as a number (so 0007 and 000007 name the same bill).
std::optional<BillRecord> billByNumber(Context &c, const std::string &branch, const BillKindSpec *kind,
                                       const std::string &billNo, std::string &problem) {
    // The first and last slash split the number: "A1/24/0007" gives branch "A1", fiscal year "24"
    // and serial "0007". With no slash or only one, the three parts cannot be told apart and the
    // bill counts as not found.
    const size_t a = billNo.find('/'), b = billNo.rfind('/');
    if (a == std::string::npos || a == b) {
        problem = "Bill not found";
        return std::nullopt;
    }
    const std::string fiscal = billNo.substr(a + 1, b - a - 1);
    const std::string serialText = billNo.substr(b + 1);
    // The branch inside the number must be the one sent with the request. The limit of nine digits
    // and the digits-only test must come before std::stoll, which throws on text it cannot read or
    // a value out of range.
    if (billNo.substr(0, a) != branch || serialText.empty() || serialText.size() > 9 ||
        serialText.find_first_not_of("0123456789") != std::string::npos) {
        problem = "Bill not found";
        return std::nullopt;
    }
    // The serial is bound as an integer, which is what makes the padding irrelevant: "0007" and
    // "000007" both look for 7.
    auto q = c.db.query("SELECT bill_id FROM bills WHERE branch_code = ? AND fiscal_year = ? AND serial = ? AND bill_type = ?",
                        branch, fiscal, std::stoll(serialText), std::string(kind->billType));
    if (!q.next()) {
        problem = "Bill not found";
        return std::nullopt;
    }
    // The full record is loaded through resolveBill by the id just found. It also takes `problem`,
    // which callers show when no bill comes back.
    return resolveBill(c.db, std::to_string(q.integer(0)), "", branch, kind, problem);
}

// A bill without lines gives an empty array, so `data` is present in either case.
JsonValue linesOf(Context &c, const BillRecord &bill) {
    JsonValue data = JsonValue::array();
    for (const BillLine &line : billLines(c.db, bill.billId))
        data.push(lineJson(line));
    return data;
}

// One bill of the bill-wise search (`billNo` printed with the serial padded to six digits)
// and of the searches' sheet (`billNo` as the lists give it): the header at the top level and
// the lines in `data`.
Reply billWithLines(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    // An unknown kind gets the same message as a missing bill, since a bill number names a bill
    // only together with its kind.
    const BillKindSpec *kind = kindFromWord(c.form.require("billType"));
    if (!kind)
        return searchRefusal("Bill not found");
    std::string problem;
    const auto bill = billByNumber(c, branch, kind, trimmed(c.form.require("billNo")), problem);
    if (!bill)
        return searchRefusal(problem);
    return jsonReply({{"success", true},
                      {"data", linesOf(c, *bill)},
                      {"bill_no", bill->billNo},
                      {"work_status", bill->workStatus},
                      {"bill_date", bill->billDate},
                      {"deliv_date", bill->delivDate},
                      {"client_name", bill->clientName},
                      {"tot_qty", qtyText(bill->totQtyMicros)},
                      {"grand_amt", formatPaise(bill->grandAmtPaise)}});
}

Reply mobileSearch(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    // Separators are dropped before the length is checked, so "98765 43210" is accepted. A country
    // code stays in: "+91 98765 43210" has twelve digits and is refused.
    const std::string mobile = onlyDigits(c.form.require("mobNo"));
    const BillKindSpec *kind = kindFromWord(c.form.require("billType"));
    if (mobile.size() != 10)
        return searchRefusal("Enter a valid 10-digit mobile number.");
    if (!kind)
        return searchRefusal("Invalid bill type.");
    JsonValue bills = JsonValue::array();
    std::string clientName;
    std::int64_t count = 0;
    // One query with OR covers both number columns, so a bill that matches in both is still listed
    // once. The comparison is exact, so a number is found only where it is stored as the bare ten
    // digits.
    auto q = c.db.query(
        (std::string(kFoundColumns) +
         "WHERE b.branch_code = ? AND b.bill_type = ? AND (b.whatsapp_no = ? OR b.client_mobile = ?) "
         "ORDER BY b.bill_date DESC, b.bill_id DESC")
            .c_str(),
        branch, std::string(kind->billType), mobile, mobile);
    while (q.next()) {
        const Found f = foundFromRow(q);
        // The newest bill comes first, so the name shown is the one on the latest bill that has a
        // name. With no bills it stays empty, and the answer is still a success with a count of 0.
        if (clientName.empty())
            clientName = f.clientName;
        ++count;
        bills.push(JsonValue{{"bill_no", f.billNo},
                             {"work_status", f.workStatus},
                             {"grand_amt", formatPaise(f.grandPaise)},
                             {"bill_date", f.billDate}});
    }
    return jsonReply(
        {{"success", true}, {"data", JsonValue{{"bills", bills}, {"total_bills", count}, {"client_name", clientName}}}});
}

Reply dateSearch(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    // The parsed day is turned back into text for the query, so what is compared with bill_date
    // has one fixed form. Unlike mobileSearch, each row carries its client's name, as one day's
    // bills belong to different clients.
    const auto day = parseIsoDate(trimmed(c.form.require("billDate")));
    const BillKindSpec *kind = kindFromWord(c.form.require("billType"));
    if (!day)
        return searchRefusal("Invalid bill date.");
    if (!kind)
        return searchRefusal("Invalid bill type.");
    JsonValue bills = JsonValue::array();
    auto q = c.db.query(
        (std::string(kFoundColumns) + "WHERE b.branch_code = ? AND b.bill_type = ? AND b.bill_date = ? ORDER BY b.bill_id")
            .c_str(),
        branch, std::string(kind->billType), isoText(*day));
    while (q.next()) {
        const Found f = foundFromRow(q);
        bills.push(JsonValue{{"bill_no", f.billNo},
                             {"work_status", f.workStatus},
                             {"grand_amt", formatPaise(f.grandPaise)},
                             {"bill_date", f.billDate},
                             {"c_name", f.clientName}});
    }
    return jsonReply({{"success", true}, {"data", JsonValue{{"bills", bills}}}});
}

// The bill PDF of a kind and number; `kind` fixed by the path, or read from `billType`.
Reply searchBillPdf(Context &c, const BillKindSpec *fixedKind) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    // `billType` is required only when the path does not fix the kind, so the share endpoints work
    // without it.
    const BillKindSpec *kind = fixedKind ? fixedKind : kindFromWord(c.form.require("billType"));
    if (!kind)
        return searchRefusal("Bill not found");
    std::string problem;
    const auto bill = billByNumber(c, branch, kind, trimmed(c.form.require("billNo")), problem);
    if (!bill)
        return searchRefusal(problem);
    // If the shop's record cannot be loaded, an empty one stands in and the PDF is still produced.
    return billPdfReply(c, loadShop(c.db, branch).value_or(ShopRecord{}), *bill, billLines(c.db, bill->billId));
}

}  // namespace

void addSearchRoutes(Router &router) {
    router.post("/applications/varorivova/search/all_bills_search.php", allBillsSearch);
    router.post("/applications/varorivova/search/view_all_bill_details.php", billWithLines);
    router.post("/applications/varorivova/search/view_all_bill_details_2.php", billWithLines);
    router.post("/applications/varorivova/search/mobileno_wise_search.php", mobileSearch);
    router.post("/applications/varorivova/search/date_wise_search.php", dateSearch);
    // The null kind makes searchBillPdf read `billType` from the form.
    router.post("/applications/revudavedaraz/search/get_all_bill_print.php",
                [](Context &c) { return searchBillPdf(c, nullptr); });
    const struct {
        const char *file;
        BillKindId kind;
    } shares[] = {{"get_wash_bill_share.php", BillKindId::Washing},
                  {"get_dryclean_bill_share.php", BillKindId::DryClean},
                  {"get_press_bill_share.php", BillKindId::Press},
                  {"get_other_bill_share.php", BillKindId::Other}};
    for (const auto &s : shares) {
        // The pointer is kept in the route for as long as the router lives, so billKinds() must
        // hand out entries that stay in place. A kind missing from that list would leave it null,
        // and the route would then read `billType` instead.
        const BillKindSpec *kind = nullptr;
        for (const BillKindSpec &k : billKinds())
            if (k.id == s.kind)
                kind = &k;
        // `kind` is captured by value because the loop variable is gone by the time a request
        // arrives.
        router.post(std::string("/applications/revudavedaraz/search/") + s.file,
                    [kind](Context &c) { return searchBillPdf(c, kind); });
    }
}

}  // namespace standin
