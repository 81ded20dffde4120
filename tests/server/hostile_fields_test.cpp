// Every field of every search and report route, sent at the sizes and shapes that break naive
// servers (texts at and past SQLite's 50,000-byte LIKE pattern limit, all wildcards, multibyte
// text, huge numbers, impossible dates, bad UTF-8): each answers a refusal or a right answer,
// never a server error. Contained texts are matched as written, "%", "_" and "\" included.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Hostile {
    // Shown when a check fails, in place of a value that may be 100,000 bytes long or unprintable.
    const char* what;
    // This is a std::string because one of the values holds a NUL, at which a C string would end.
    std::string value;
};

// Built at the first call and kept until the program ends, so the reference stays valid. The plain
// texts lie just under, at and far past the limit; 25,000 percent signs are under it but reach
// 50,000 bytes once each is given an escape character. 9223372036854775808 is 2^63, one more than
// a signed 64-bit integer holds, and 1e400 exceeds the range of a double. In the bad UTF-8, \xC3
// calls for a continuation byte and \x28 is none.
const std::vector<Hostile>& hostileValues() {
    static const std::vector<Hostile> values{
        {"49,999 bytes", std::string(49'999, 'a')},
        {"50,000 bytes", std::string(50'000, 'a')},
        {"100,000 bytes", std::string(100'000, 'a')},
        {"25,000 percent signs", std::string(25'000, '%')},
        {"16,667 Devanagari characters", repeated("\u0915", 16'667)},
        {"wildcards and escapes at the limit", repeated("%_\\", 16'667)},
        {"a short wildcard mix", "a%_\\b_%"},
        {"a lone escape", "\\"},
        {"a 30-digit number", std::string(30, '9')},
        {"one past the largest 64-bit number", "9223372036854775808"},
        {"a negative number", "-99999999999999999999"},
        {"a huge exponent", "1e400"},
        {"30 February", "2025-02-30"},
        {"year zero", "0000-00-00"},
        {"the first day taken", "1900-01-01"},
        {"the last day taken", "9999-12-31"},
        {"bad UTF-8", "\xC3\x28"},
        {"a NUL", std::string("a\0b", 3)},
        {"blank", " "},
    };
    return values;
}

// A route with a request that reaches its queries: a range wide enough for every seeded row, so
// that a text filter is compared with stored values. `extra` are fields read only when present.
struct Route {
    const char* path;
    // The plain values of a request. The test replaces them one at a time, so a field listed
    // neither here nor in extra is not tried at all.
    Fields fields;
    // Names given here stay out of the plain request and are appended only with a hostile value,
    // as billDate is for the bill search. The default lets a route be written with a path and
    // fields alone.
    std::vector<const char*> extra = {};
};

// Puts the shop and the dates before the given fields: withRange({{"MOP", "All"}}) sends
// branch_code, fromDate, toDate and MOP. Nothing is merged, so a field named like one of the first
// three would be sent twice.
Fields withRange(Fields more) {
    Fields f{{"branch_code", "BR01"}, {"fromDate", "2000-01-01"}, {"toDate", "2099-12-31"}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// The test takes its field names from these entries, which is why filters are listed even where
// the plain request leaves them blank. A filter added to a route has to be added to its entry too,
// or it goes untried.
const std::vector<Route>& searchAndReportRoutes() {
    // Shared by routes that look up one bill by its type and number, so a change here alters the
    // request of each of them.
    const Fields bill{{"branch_code", "BR01"}, {"billType", "Press"}, {"billNo", "BR01/2022-23/0003"}};
    const Fields bookings{{"branch_code", "BR01"},
                          {"q", ""},
                          {"status", ""},
                          {"date_field", "created_at"},
                          {"start_date", ""},
                          {"end_date", ""},
                          {"sort_by", "created_at"},
                          {"sort_dir", "desc"},
                          {"page", "1"},
                          {"per_page", "20"},
                          {"billing_required", ""},
                          {"service_type", ""}};
    // The export takes the search's fields plus max_rows. Copying keeps the two in step: a field
    // added to bookings is tried on both routes.
    Fields csv = bookings;
    csv.emplace_back("max_rows", "5000");
    // Filled at the first call only. The lists above are built again at each call, but they are
    // copied into the table just once.
    static const std::vector<Route> routes{
        // Bill and work reports.
        {"/applications/revudavedaraz/reports/summary_report.php", withRange({{"billType", "All"},
                                                                              {"clientName", ""},
                                                                              {"bookingNo", ""},
                                                                              {"billNo", ""},
                                                                              {"minAmt", ""},
                                                                              {"maxAmt", ""}})},
        {"/applications/revudavedaraz/reports/detail_report.php",
         withRange({{"billType", "All"}, {"clientName", ""}, {"billNo", ""}, {"minAmt", ""}, {"maxAmt", ""}})},
        {"/applications/revudavedaraz/reports/bill_status_report.php", withRange({{"billType", "All"},
                                                                                  {"billStatus", "All"},
                                                                                  {"clientName", ""},
                                                                                  {"billNo", ""},
                                                                                  {"minAmt", ""},
                                                                                  {"maxAmt", ""}})},
        {"/applications/revudavedaraz/reports/job_type_report.php",
         withRange({{"billType", "Press"}, {"jobType", "Normal"}})},
        // Money reports.
        {"/applications/veltraneappapi/reports/pending_amt_report.php", {{"branch_code", "BR01"}}},
        {"/applications/veltraneappapi/reports/bill_paid_report.php", withRange({{"billType", "All"},
                                                                                 {"billMOP", "All"},
                                                                                 {"page", "1"},
                                                                                 {"pageSize", "50"},
                                                                                 {"clientName", ""},
                                                                                 {"mobileNo", ""},
                                                                                 {"billNo", ""},
                                                                                 {"paymentNo", ""},
                                                                                 {"minTotalAmt", ""},
                                                                                 {"maxTotalAmt", ""},
                                                                                 {"minPaidAmt", ""},
                                                                                 {"maxPaidAmt", ""}})},
        {"/applications/varorivova/reports/gst_report.php",
         withRange({{"billType", "All"}, {"billStatus", "Delivered"}})},
        {"/applications/revudavedaraz/reports/revenue_report.php", withRange({})},
        {"/applications/varorivova/reports/net_profit_report.php", withRange({})},
        {"/applications/varorivova/reports/expenses_report.php", withRange({})},
        {"/applications/veltraneappapi/reports/pend_paid_report.php", withRange({{"MOP", "All"}})},
        {"/applications/varorivova/reports/advance_amt_report.php", withRange({})},
        {"/applications/varorivova/reports/advance_spend_report.php", withRange({{"serviceType", "All"},
                                                                                 {"clientName", ""},
                                                                                 {"bookingNo", ""},
                                                                                 {"billNo", ""},
                                                                                 {"userId", ""},
                                                                                 {"minAmt", ""},
                                                                                 {"maxAmt", ""}})},
        {"/applications/varorivova/reports/advance_remain_report.php",
         {{"branch_code", "BR01"},
          {"sort", "name_asc"},
          {"clientCode", ""},
          {"clientName", ""},
          {"minAmt", ""},
          {"maxAmt", ""}}},
        // What moves through the shop.
        {"/applications/revudavedaraz/reports/delivered_clothes_report.php",
         withRange({{"serviceType", "All"}, {"billNo", ""}, {"bookingNo", ""}, {"debug", ""}})},
        {"/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php",
         withRange({{"serviceType", "All"}, {"billNo", ""}, {"bookingNo", ""}})},
        {"/applications/varorivova/reports/bookings_report.php", withRange({{"bookingType", "All"},
                                                                            {"bookingStatus", "All"},
                                                                            {"paidStatus", ""},
                                                                            {"workStatus", ""},
                                                                            {"clientName", ""},
                                                                            {"mobileNo", ""},
                                                                            {"bookingNo", ""},
                                                                            {"minAmt", ""},
                                                                            {"maxAmt", ""}})},
        {"/applications/varorivova/reports/employee_history_report.php",
         withRange({{"scope", "All"}, {"employee_user_id", ""}, {"reference", ""}})},
        // Bill search, tracking and the searches' documents.
        {"/applications/varorivova/search/all_bills_search.php",
         withRange({{"sort", "date_desc"},
                    {"billTypes", ""},
                    {"status", ""},
                    {"billNo", ""},
                    {"minAmt", ""},
                    {"maxAmt", ""}}),
         {"billDate"}},
        {"/applications/varorivova/search/view_all_bill_details.php",
         {{"branch_code", "BR01"}, {"billType", "Press"}, {"serial", "3"}, {"billNo", "BR01/2022-23/000003"}}},
        {"/applications/varorivova/search/view_all_bill_details_2.php", bill},
        {"/applications/varorivova/search/view_all_bill_details_3.php", bill},
        {"/applications/varorivova/search/mobileno_wise_search.php",
         {{"branch_code", "BR01"}, {"mobNo", "9876543210"}, {"billType", "Press"}}},
        {"/applications/varorivova/search/date_wise_search.php",
         {{"branch_code", "BR01"}, {"billDate", "2023-01-14"}, {"billType", "Press"}}},
        {"/applications/revudavedaraz/search/get_all_bill_print.php", bill},
        {"/applications/revudavedaraz/search/get_press_bill_share.php",
         {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0003"}}},
        {"/applications/varorivova/search/get_all_bill_share.php", bill},
        {"/applications/varorivova/search/get_all_bill_print.php", bill},
        {"/applications/varorivova/printing/get_all_bill_print_pdf.php", bill},
        {"/applications/varorivova/printing/get_all_bill_print_data.php",
         {{"branch_code", "BR01"}, {"billType", "Press"}, {"bill_id", ""}, {"billNo", "BR01/2022-23/0003"}}},
        // Booking search and its file.
        {"/applications/varorivova/booking/search_bookings.php", bookings},
        {"/applications/varorivova/booking/export_bookings_csv.php", csv},
        // Client look-ups and the client list.
        {"/applications/revudavedaraz/manage_clients/view_clients.php", {{"branch_code", "BR01"}}},
        {"/applications/revudavedaraz/manage_clients/fetch_client.php",
         {{"branch_code", "BR01"}, {"whatsapp_no", "9876543210"}}},
        {"/applications/revudavedaraz/manage_clients/check_client_mobile_no.php", {{"mobileNo", "9876543210"}}},
        {"/applications/revudavedaraz/billing/get_client_detail.php",
         {{"branch_code", "BR01"}, {"mobile_no", "9876543210"}}},
    };
    return routes;
}

// Adds one judgement of an answer to the server fixture. It looks for what must not happen, so an
// orderly refusal passes as well as a result, since a hostile value may rightly get either.
class HostileFields : public ServerTest {
protected:
    // A failure text for an answer that is a server error or names the database's workings.
    static std::string fault(const Answer& a) {
        // The checks build on each other: without an answer there is no status to judge, and the
        // message is read only once the status and form have passed. An empty text means no fault,
        // so comparing the result with "" prints the cause when a check fails.
        if (!a.answered) return "no answer";
        if (a.status >= 500) return "HTTP " + std::to_string(a.status) + ": " + a.body.substr(0, 200);
        // Only answers other than 200 must be JSON objects; a 200 may hold something else, such as
        // an exported file.
        if (a.status != 200 && !a.isObject())
            return "HTTP " + std::to_string(a.status) + " without a JSON refusal: " + a.body.substr(0, 200);
        // A refusal can also come with status 200, so the message is read for those answers too.
        const std::string message = a.text("message");
        // The search goes by substring and by case: "SQL" also catches "SQLite", while an ordinary
        // "like" in a sentence does not count.
        for (const char* word : {"SQL", "LIKE", "GLOB", "pattern", "Internal"})
            if (message.find(word) != std::string::npos) return "a message of the server's workings: " + message;
        return {};
    }
};

// Tries each value in each field, one field at a time. The job_type_report.php entry has five
// fields, so with 19 values it gets one plain request and 5 x 19 = 95 hostile ones.
TEST_F(HostileFields, EverySearchAndReportFieldAnswersARefusalOrARightAnswer) {
    // One connection is kept for the many requests instead of opening one for each. The no-delay
    // option on the next line turns off Nagle's algorithm, so small writes do not wait for earlier
    // ones to be acknowledged.
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    // The plain request goes first and is an ASSERT: if a route fails even with ordinary values,
    // faults under hostile ones would say nothing about the field, and the test ends there.
    for (const Route& route : searchAndReportRoutes()) {
        // The plain request itself is answered.
        ASSERT_EQ(fault(post(route.path, route.fields)), "") << route.path;
        // Names are gathered from both lists, so the loop below treats listed and extra fields
        // alike.
        std::vector<std::string> names;
        for (const auto& [name, value] : route.fields) names.push_back(name);
        names.insert(names.end(), route.extra.begin(), route.extra.end());
        for (const std::string& name : names) {
            for (const Hostile& h : hostileValues()) {
                // A fresh copy for each value brings the plain values back, so a fault points to
                // one field and not to a mixture.
                Fields fields = route.fields;
                bool replaced = false;
                // The loop runs on after a match, so a name listed twice would be hostile in both
                // places.
                for (auto& [n, v] : fields)
                    if (n == name) {
                        v = h.value;
                        replaced = true;
                    }
                // Only a name from extra gets here, such as billDate, because the plain request
                // does not hold it.
                if (!replaced) fields.emplace_back(name, h.value);
                // EXPECT goes on after a failure, so one run names each failing route, field and
                // value.
                EXPECT_EQ(fault(post(route.path, fields)), "") << route.path << " " << name << ": " << h.what;
            }
        }
    }
}

// A client name with the pattern characters in it, looked for by contained texts in the reports
// and the bill search: each character means itself, ASCII letters in any case, and a text longer
// than any name finds nothing.
TEST_F(HostileFields, ContainedTextsAreMatchedAsWritten) {
    // The doubled backslash is one character in the stored name, followed by the letters "now" and
    // not by a line break. The two Devanagari code points take six bytes in UTF-8.
    const std::string name = "Sale 50%_off\\now \u0915\u093e";
    // The date, 16 January 2025 written as dd-MM-yyyy, lies within the years 2000 to 2099 that
    // withRange asks for, so the date filter does not hide this bill.
    const Answer named = post(billingPath(kDryClean, "create_bill.php"), {{"bill_type", "Dry Clean"},
                                                                          {"client_name", name},
                                                                          {"whatsapp_no", "9876500002"},
                                                                          {"user_id", "1002"},
                                                                          {"branch_code", "BR01"},
                                                                          {"bill_date", "16-01-2025"},
                                                                          {"bill_time", "10:15:00"},
                                                                          {"deliv_date", "16-01-2025"}});
    // This check and the one for the added line are ASSERTs because five of the cases below expect
    // no match: without the bill they would pass and prove nothing.
    ASSERT_EQ(named.text("status"), "success") << named.body;
    const std::string billNo = named.text("bill_no");
    ASSERT_EQ(addLine(kDryClean, named.at("/bill_id"), billNo, "Shirt", "1", "50").text("status"), "success");

    // Sends one text in one field and looks for the bill's number in the raw answer. The name
    // would be a poor mark, as JSON writes its backslash as two. Success is required for each
    // text, so even one longer than any name must give a report without the bill, not an error.
    const auto found = [&](const std::string& path, const std::string& field, const std::string& text) {
        const Answer a = post(path, withRange({{"billType", "All"}, {field, text}}));
        EXPECT_EQ(a.text("status"), "success") << path << " " << field << ": " << a.body.substr(0, 200);
        return a.body.find(billNo) != std::string::npos;
    };
    // Several misses are chosen so that a wildcard would turn them into hits. As a pattern, 50%off
    // matches the name because the percent sign would span the underscore, and the name followed
    // by 50,000 percent signs would match if they stood for any text, even none.
    struct Case {
        const char* what;
        std::string text;
        bool found;
    } const cases[] = {
        {"the pattern characters as written", "50%_off\\n", true},
        {"ASCII letters in another case", "sALE 50%_OFF", true},
        {"Devanagari as written", "\u0915\u093e", true},
        {"a percent sign is no wildcard", "50%off", false},
        {"an underscore is no wildcard", "50%xoff", false},
        {"a backslash is no escape", "off\\_now", false},
        {"a text longer than any name", std::string(60'000, 'a'), false},
        {"the name within 50,000 bytes more", name + std::string(50'000, '%'), false},
    };
    // Three reports times eight cases give 24 look-ups; the path and the label in the message tell
    // which one failed.
    for (const char* path : {"/applications/revudavedaraz/reports/summary_report.php",
                             "/applications/revudavedaraz/reports/detail_report.php",
                             "/applications/revudavedaraz/reports/bill_status_report.php"})
        for (const Case& c : cases) EXPECT_EQ(found(path, "clientName", c.text), c.found) << path << ": " << c.what;
    // The bill search's number filter: "/" and digits as written, "%" and "_" literal.
    const std::string serial = billNo.substr(billNo.rfind('/'));
    // Unlike found, this does not check the status, so a refusal counts as not found, the same as
    // an empty result.
    const auto searched = [&](const std::string& text) {
        const Answer a = post("/applications/varorivova/search/all_bills_search.php",
                              withRange({{"sort", "date_asc"}, {"billNo", text}}));
        return a.body.find(billNo) != std::string::npos;
    };
    // This hit gives the two misses below their meaning: the bill is there, and this filter can
    // find it.
    EXPECT_TRUE(searched(serial));
    // As a wildcard the leading percent sign would stand for the rest of the number, and the bill
    // would be found.
    EXPECT_FALSE(searched("%" + serial));
    // One byte past the 50,000-byte pattern limit, where a refusal and an empty result will both
    // do.
    EXPECT_FALSE(searched(std::string(50'001, '_')));
}

}  // namespace
