// The bill searches' rules as tables: kinds and statuses read loosely, the day forms and
// numbers of the result views, the all-bills client filter, sort and summary over one table of
// rows, and the values a card hands to the bill detail.
#include <gtest/gtest.h>

#include "search/all_bills_search.h"
#include "search/bill_list_search.h"
#include "search/bill_wise_search.h"
#include "search/search_kit.h"

namespace TEST_FILE_SCOPE {

using namespace app;

namespace {

// The parse result is dereferenced untested, so the text passed in must be valid JSON.
RawJson row(const QString& json) { return *RawJson::parse(json.toUtf8()); }

}  // namespace

// A kind is recognised by part of its text, whatever the case or joining mark: "DRYCLEAN" and
// "Dry-Clean" are both Dry Clean, and "steam press" is Press. The word "dry" alone does not
// decide, since "Dry Wash" is Washing. Empty and unknown kinds fall to Other, so a row is never
// without a title.
TEST(SearchKit, KindsAndStatusesAreReadLoosely) {
    const struct {
        const char* text;
        const char* title;
    } kinds[] = {{"Ironing", "Press"},     {"Dry-Clean", "Dry Clean"}, {"Wash & Fold", "Washing"}, {"Dry Wash", "Washing"},
                 {"", "Other"},            {"DRYCLEAN", "Dry Clean"},  {"steam press", "Press"},   {"Alteration", "Other"}};
    for (const auto& k : kinds) EXPECT_EQ(searchkit::kindLook(QString::fromUtf8(k.text)).title, QString::fromUtf8(k.title)) << k.text;

    using G = searchkit::StatusGroup;
    // Group and shown text are separate results. "26" falls in the Delivered group yet is still
    // shown as "26", and "delivered" keeps its small letter, while "pending" and "INPROCESS" are
    // both shown as "In Process". "work done" with a blank belongs to no group and is shown as
    // received.
    const struct {
        const char* status;
        G group;
        const char* shown;
    } statuses[] = {{"pending", G::InProcess, "In Process"},  {"INPROCESS", G::InProcess, "In Process"},
                    {"In Process", G::InProcess, "In Process"}, {"Workdone", G::Workdone, "Workdone"},
                    {"26", G::Delivered, "26"},                {"delivered", G::Delivered, "delivered"},
                    {"Void", G::Void, "Void"},                 {"work done", G::None, "work done"}};
    for (const auto& s : statuses) {
        EXPECT_EQ(searchkit::statusGroup(QString::fromUtf8(s.status)), s.group) << s.status;
        EXPECT_EQ(searchkit::statusText(QString::fromUtf8(s.status)), QString::fromUtf8(s.shown)) << s.status;
    }
}

TEST(SearchKit, DayFormsNumbersAndFileNames) {
    // Day comes before month, and a two-digit year is read in this century: "7/3/25" gives
    // 07-03-2025. Blanks around the text and a time after the day are dropped. Text that names no
    // real day, such as 31/02/2025, comes back unchanged, so the user sees what was stored.
    const struct {
        const char* in;
        const char* out;
    } days[] = {{"2025-03-07", "07-03-2025"}, {"7/3/25", "07-03-2025"},   {" 07-03-2025 ", "07-03-2025"},
                {"", ""},                     {"31/02/2025", "31/02/2025"}, {"soon", "soon"},
                {"2025-03-07T10:00:00", "07-03-2025"}};
    for (const auto& d : days) EXPECT_EQ(searchkit::dayForm(QString::fromUtf8(d.in)), QString::fromUtf8(d.out)) << d.in;
    EXPECT_EQ(searchkit::isoDayOrAsIs(QStringLiteral("2025-01-10")), QStringLiteral("10-01-2025"));
    // Only the ISO form is rewritten here; a day with slashes passes through, where dayForm would
    // read "7/3/25" as a day.
    EXPECT_EQ(searchkit::isoDayOrAsIs(QStringLiteral("10/01/2025")), QStringLiteral("10/01/2025"));

    // quantity rounds to a whole number with halves going up, so "2.5" gives 3 and "12.50" gives
    // 13. plainDecimal drops trailing zeros but keeps one decimal: "12.50" becomes "12.5" and "7"
    // becomes "7.0". Both skip the grouping comma, and both read text that is no number as zero.
    const struct {
        const char* in;
        qint64 qty;
        const char* plain;
    } numbers[] = {{"5.0", 5, "5.0"}, {"7", 7, "7.0"}, {"2.5", 3, "2.5"}, {"250", 250, "250.0"}, {"12.50", 13, "12.5"},
                   {"x", 0, "0.0"},   {"0.00", 0, "0.0"}, {"1,500.00", 1500, "1500.0"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(searchkit::quantity(QString::fromUtf8(n.in)), n.qty) << n.in;
        EXPECT_EQ(searchkit::plainDecimal(QString::fromUtf8(n.in)), QString::fromUtf8(n.plain)) << n.in;
    }
    // Slashes and blanks become underscores, so a bill number cannot be split into folders; dots
    // and hyphens stay. A null name becomes "unknown", which keeps the file name from being empty.
    EXPECT_EQ(searchkit::cleanFileName(QStringLiteral("B01/2025-26/000123")), QStringLiteral("B01_2025-26_000123"));
    EXPECT_EQ(searchkit::cleanFileName(QStringLiteral("../x y")), QStringLiteral(".._x_y"));
    EXPECT_EQ(searchkit::cleanFileName(QString()), QStringLiteral("unknown"));
}

// One table of rows, each case a set of filters and the rows kept in order.
TEST(AllBillsClient, FilterSortAndSummaryOverOneTable) {
    // The rows differ in the ways the filters must cope with. Bill 0009 has its amount as a JSON
    // number and a day that reads as 5 June, the same day as 0010. Bill 0011 has a small-letter
    // prefix and a date that only works month first, 13 May. Bills 0012 and 0013 have no usable
    // date, and 0013 has no usable amount.
    const QList<RawJson> rows = {
        row(R"({"bill_no":"BR01/2025-26/0010","bill_type":"Dry Clean","work_status":"pending","grand_amt":"100","bill_date":"2025-06-05"})"),
        row(R"({"bill_no":"BR01/2025-26/0009","bill_type":"Washing","work_status":"In Process","grand_amt":250,"bill_date":"05/06/2025"})"),
        row(R"({"bill_no":"br01/2025-26/0011","bill_type":"Ironing","work_status":"26","grand_amt":"99.99","bill_date":"05/13/2025"})"),
        row(R"({"bill_no":"BR01/2025-26/0012","bill_type":"Wash & Fold","work_status":"Workdone","grand_amt":"250.01","bill_date":"bad"})"),
        row(R"({"bill_no":"BR01/2025-26/0013","bill_type":"Alteration","work_status":"void","grand_amt":"x"})"),
        row(R"({"bill_no":"BR01/2025-26/0014","bill_type":"Dry-Clean","work_status":"work done","grand_amt":"175.5","bill_date":"2025-06-06T18:30:00"})"),
    };
    // The base range of 1 May to 30 June takes in every dated row, 13 May to 6 June, so a row
    // missing from a result was dropped by the case's own change. billDate matters only once a
    // case turns useRange off.
    auto filters = [] {
        AllBillsFilters f;
        f.kinds = searchkit::billKinds();
        f.from = QDate(2025, 5, 1);
        f.to = QDate(2025, 6, 30);
        f.billDate = QDate(2025, 6, 5);
        return f;
    };
    // The last two digits tell the rows apart, 09 to 14, and joining them checks which rows are
    // kept and their order in one comparison.
    const auto serials = [](const QList<RawJson>& kept) {
        QStringList out;
        for (const RawJson& r : kept) out << r.value(u"bill_no").text().right(2);
        return out.join(QLatin1Char(','));
    };
    // Sorting: undated rows count as the earliest, so they come last under newest and first under
    // oldest. Bills 10 and 09 share a day and keep their table order in both directions, which
    // needs a stable sort. By amount, 250.01 leads 250, and the unreadable "x" counts as zero and
    // ends the list.
    const struct {
        const char* name;
        // Filtering: bounds of 100 and 250 keep both end values and drop 99.99 and 250.01. A date
        // filter drops only rows whose day is known to lie outside, so undated 12 and 13 stay in
        // both date cases. The bill number fragment is trimmed before matching, and ".../001"
        // misses only 0009.
        std::function<void(AllBillsFilters&)> set;
        const char* kept;
    } cases[] = {
        {"newest first; undated last", [](AllBillsFilters&) {}, "14,10,09,11,12,13"},
        {"oldest first", [](AllBillsFilters& f) { f.sortLabel = QStringLiteral("Date (oldest)"); }, "12,13,11,10,09,14"},
        {"amount high to low", [](AllBillsFilters& f) { f.sortLabel = QStringLiteral("Amount (high to low)"); }, "12,09,14,10,11,13"},
        {"bill number ascending", [](AllBillsFilters& f) { f.sortLabel = QStringLiteral("Bill No (asc)"); }, "09,10,11,12,13,14"},
        {"unknown sort is newest", [](AllBillsFilters& f) { f.sortLabel = QStringLiteral("Colour"); }, "14,10,09,11,12,13"},
        {"in process keeps pending", [](AllBillsFilters& f) { f.status = QStringLiteral("In Process"); }, "10,09"},
        {"delivered keeps 26", [](AllBillsFilters& f) { f.status = QStringLiteral("Delivered"); }, "11"},
        {"workdone drops work done", [](AllBillsFilters& f) { f.status = QStringLiteral("Workdone"); }, "12"},
        {"kinds read loosely", [](AllBillsFilters& f) { f.kinds = {QStringLiteral("Washing"), QStringLiteral("Other")}; }, "09,12,13"},
        {"fragment ignores case", [](AllBillsFilters& f) { f.billNo = QStringLiteral(" br01/2025-26/001 "); }, "14,10,11,12,13"},
        {"inclusive bounds", [](AllBillsFilters& f) { f.minAmt = QStringLiteral("100"); f.maxAmt = QStringLiteral("250"); }, "14,10,09"},
        {"a point is no bound", [](AllBillsFilters& f) { f.minAmt = QStringLiteral("."); }, "14,10,09,11,12,13"},
        {"range drops days outside", [](AllBillsFilters& f) { f.from = QDate(2025, 6, 6); }, "14,12,13"},
        {"one day", [](AllBillsFilters& f) { f.useRange = false; }, "10,09,12,13"},
    };
    for (const auto& c : cases) {
        // Filters are built anew for each case, so one case's change cannot leak into the next.
        AllBillsFilters f = filters();
        c.set(f);
        EXPECT_EQ(serials(AllBillSearchScreenState::filterAndSort(rows, f)), QString::fromUtf8(c.kept)) << c.name;
    }
    const AllBillsSummary s = AllBillSearchScreenState::summarize(rows);
    // Amounts are whole hundredths, so the sum is exact: 10000 + 25000 + 9999 + 25001 + 17550 =
    // 87550, with "x" adding nothing. The status counts come to five for six rows because "work
    // done" has no group; "pending" and "In Process" make up the 2.
    EXPECT_EQ(s, (AllBillsSummary{6, 100'00 + 250'00 + 99'99 + 250'01 + 175'50, 2, 1, 1, 1}));
}

TEST(AllBillsClient, DatesRequestAndTheBillACardOpens) {
    // Slashed dates are tried day first, then month first: 05/06/2025 is 5 June, but 05/13/2025
    // has no month 13 and becomes 13 May. Among the near misses, 2023 is no leap year and QDate
    // has no year 0.
    const struct {
        const char* text;
        QDate day;
    } dates[] = {{"05/06/2025", QDate(2025, 6, 5)},  {"05/13/2025", QDate(2025, 5, 13)}, {"2025/01/02", QDate(2025, 1, 2)},
                 {"2025-06-06T18:30:00", QDate(2025, 6, 6)}, {"", QDate()}, {"soon", QDate()},
                 // The server's own day form, read without the patterns, and its near misses.
                 {" 2024-02-29 ", QDate(2024, 2, 29)}, {"0001-01-01", QDate(1, 1, 1)}, {"2023-02-29", QDate()},
                 {"2025-13-01", QDate()}, {"0000-01-01", QDate()}, {"2025-6-05", QDate()}, {"2025-06-05x", QDate()}};
    for (const auto& d : dates) {
        const auto parsed = AllBillSearchScreenState::tryParseDate(QString::fromUtf8(d.text));
        // A missing result is compared as a null QDate, which is how the table marks unreadable
        // text.
        EXPECT_EQ(parsed ? parsed->date() : QDate(), d.day) << d.text;
        // Without a time in the text the result must be midnight, so that rows of one day tie when
        // sorted.
        if (parsed && !QByteArray(d.text).contains('T')) EXPECT_EQ(parsed->time(), QTime(0, 0)) << d.text;
    }

    AllBillSearchScreenState state({QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")});
    // All four kinds start selected, so the first two toggles take Dry Clean and Press out and the
    // third adds Dry Clean at the end. The request below lists them in that order of selection.
    state.toggleKind(QStringLiteral("Dry Clean"));
    state.toggleKind(QStringLiteral("Press"));
    state.toggleKind(QStringLiteral("Dry Clean"));  // selected again: it goes last
    state.set([](AllBillsFilters& f) {
        f.status = QStringLiteral("Void");
        f.billNo = QStringLiteral("  B1 ");
        // The lone point is sent as typed, although the client filter reads such a minimum as no
        // bound.
        f.maxAmt = QStringLiteral(".");
        f.sortLabel = QStringLiteral("Amount (low to high)");
        f.from = QDate(2025, 1, 1);
        f.to = QDate(2025, 1, 31);
    });
    QStringList sent;
    // Joining the fields in sequence checks their order as well as their values; the untouched
    // minimum amount must not appear.
    for (const auto& [k, v] : state.requestFields()) sent << k + QLatin1Char('=') + v;
    EXPECT_EQ(sent.join(QLatin1Char('&')), QStringLiteral("branch_code=BR01&sort=amount_asc&billTypes=Washing,Other,Dry Clean&"
                                                          "fromDate=2025-01-01&toDate=2025-01-31&status=Void&billNo=B1&maxAmt=."));
    state.toggleKind(QStringLiteral("Washing"));
    state.toggleKind(QStringLiteral("Other"));
    state.toggleKind(QStringLiteral("Dry Clean"));  // the last kind stays
    EXPECT_EQ(state.filters.kinds, QStringList{QStringLiteral("Dry Clean")});
    // The new start lies after the end of 31 January, so the end is pulled along to 10 February.
    // Picking an earlier end below moves the start back in the same way, and the range never runs
    // backwards.
    state.pickFrom(QDate(2025, 2, 10));
    EXPECT_EQ(state.filters.to, QDate(2025, 2, 10));
    state.pickTo(QDate(2025, 2, 1));
    EXPECT_EQ(state.filters.from, QDate(2025, 2, 1));

    // Type and status are handed on in their display forms. The address joins its parts with
    // commas, leaves out a part that is only blanks, and keeps the blanks around " 12 ".
    const auto bill = AllBillSearchScreenState::foundBill(row(
        R"({"bill_no":"B1","bill_type":"dryclean","work_status":"inprocess","client_name":"Ravi","phone":"98",
            "c_houseNo":" 12 ","c_aptNam":"  ","c_stretNam":"MG Road","c_city":"Pune"})"));
    ASSERT_TRUE(bill);
    // "-" stands for an absent value, so a lost field shows up in the compared text.
    EXPECT_EQ(bill->billType + QLatin1Char('|') + bill->workStatus + QLatin1Char('|') + bill->clientName.value_or(QStringLiteral("-")) +
                  QLatin1Char('|') + bill->clientMobile.value_or(QStringLiteral("-")) + QLatin1Char('|') +
                  bill->clientAddress.value_or(QStringLiteral("-")),
              QStringLiteral("Dry Clean|In Process|Ravi|98| 12 , MG Road, Pune"));
    // A row without a bill number gives no bill, as there would be nothing to open.
    EXPECT_FALSE(AllBillSearchScreenState::foundBill(row(R"({"bill_type":"Press"})")));
}

// The fiscal year turns on 1 April, so 31 March 2026 still belongs to 2025-26. The second part is
// the next year's last two digits, which makes 2099 end in "00".
TEST(BillWiseRules, FiscalYearAndPrintedNumber) {
    EXPECT_EQ(BillWiseScreenState::_computeFyYear(QDate(2026, 3, 31)), QStringLiteral("2025-26"));
    EXPECT_EQ(BillWiseScreenState::_computeFyYear(QDate(2026, 4, 1)), QStringLiteral("2026-27"));
    EXPECT_EQ(BillWiseScreenState::_computeFyYear(QDate(2099, 6, 1)), QStringLiteral("2099-00"));
    BillWiseScreenState s({QStringLiteral("1"), QStringLiteral("B01"), QString(), QString()}, QDate(2025, 7, 1));
    s.serial = QStringLiteral(" 123 ");
    // The serial is trimmed and padded to six digits; the year part follows from the date given to
    // the constructor, 1 July 2025.
    EXPECT_EQ(s._fullPrintedBillNo(), QStringLiteral("B01/2025-26/000123"));
    // The +91 prefix, blanks and hyphen go, leaving ten digits; a number that is already shorter
    // stays whole.
    EXPECT_EQ(BillListSearchState::_normalizePhone(QStringLiteral(" +91 98765-43210 ")), QStringLiteral("9876543210"));
    EXPECT_EQ(BillListSearchState::_normalizePhone(QStringLiteral("98765")), QStringLiteral("98765"));
}

}  // namespace TEST_FILE_SCOPE
