// The work reports: bills by their work status, and the cloth lines of one work type.
#include <cctype>
#include <string>
#include <utility>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/report_filters.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kBillStatusPath = "/applications/revudavedaraz/reports/bill_status_report.php";
constexpr const char *kJobTypePath = "/applications/revudavedaraz/reports/job_type_report.php";

// A stored work status as the status filter names it, in lower case: "pending" and "inprocess"
// are in process, "26" is delivered; any other status lower-cased and trimmed.
constexpr const char *kStatusWordSql =
    "CASE lower(trim(work_status)) WHEN 'pending' THEN 'in process' WHEN 'inprocess' THEN 'in process' "
    "WHEN '26' THEN 'delivered' ELSE lower(trim(work_status)) END";

// One row per bill of the branch whose bill date lies in [fromDate, toDate], narrowed by the
// summary's filters (without bookingNo) and by billStatus: "All" (or blank) for any, else one
// of "In Process", "Workdone", "Delivered", "Void" in any case. The status is sent as stored.
Reply billStatusReport(Context &c) {
    BillFilters f;
    if (auto refused = readBillFilters(c, f))
        return *refused;
    std::string status = trimmed(c.form.value("billStatus", "All"));
    for (char &ch : status)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (status == "all")
        status.clear();
    if (!status.empty() && status != "in process" && status != "workdone" && status != "delivered" &&
        status != "void")
        return refusal("Invalid bill status.");

    const auto split = gstSplitOf(c.db, f.branch);
    if (!split)
        return refusal("Shop not found.");
    static const std::string sql = std::string("SELECT ") + kBillRowColumns +
                                   " FROM bills "
                                   "WHERE branch_code = ?1 AND bill_date BETWEEN ?2 AND ?3 "
                                   "AND (?4 = '' OR bill_type = ?4) "
                                   "AND (?5 = '' OR contains_text(client_name, ?5)) "
                                   "AND (?6 = '' OR contains_text(bill_no, ?6)) "
                                   "AND (?7 < 0 OR grand_amt_paise >= ?7) AND (?8 < 0 OR grand_amt_paise <= ?8) "
                                   "AND (?9 = '' OR " +
                                   kStatusWordSql + " = ?9) ORDER BY bill_date, bill_time, bill_id";
    return streamed([f, status, split = *split](Db &db, AnswerWriter &out) {
        auto q = db.query(sql.c_str(), f.branch, f.from, f.to, f.type, f.client, f.billNo, f.minPaise, f.maxPaise, status);
        JsonRows rows(R"({"status":"success","bills":[)", out);
        while (rows.open() && q.next()) {
            rows.beginRow();
            addBillRowFields(rows, q, 0, split);
            rows.endRow();
        }
        std::move(rows).finish("]}");
    });
}

// One row per cloth line of one work type (`jobType`, the line's work type, in any case) of
// the branch's bills of one kind (`billType`, required) delivered in [fromDate, toDate]: the
// range applies to the day the bill was delivered, as the screen labels it.
Reply jobTypeReport(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string from, to;
    if (!readDateRange(c.form, from, to))
        return refusal("Invalid date range.");
    const BillKindSpec *kind = kindFromWord(trimmed(c.form.value("billType")));
    if (!kind)
        return refusal("Invalid bill type.");
    const std::string jobType = trimmed(c.form.value("jobType"));
    if (jobType.empty())
        return refusal("Please select a job type.");
    static const std::string sql = std::string("SELECT ") + kLineRowColumns +
        " FROM bill_items i JOIN bills b ON b.bill_id = i.bill_id "
        "WHERE b.branch_code = ?1 AND b.bill_type = ?2 AND lower(trim(i.work_type)) = lower(?3) "
        "AND b.delivered_at <> '' AND substr(b.delivered_at, 1, 10) BETWEEN ?4 AND ?5 "
        "ORDER BY b.delivered_at, b.bill_id, i.bill_item_no";
    return streamed([branch, type = std::string(kind->billType), jobType, from, to](Db &db, AnswerWriter &out) {
        auto q = db.query(sql.c_str(), branch, type, jobType, from, to);
        JsonRows rows(R"({"status":"success","bills":[)", out);
        while (rows.open() && q.next()) {
            rows.beginRow();
            addLineRowFields(rows, q);
            rows.endRow();
        }
        std::move(rows).finish("]}");
    });
}

}  // namespace

void addWorkReportRoutes(Router &router) {
    router.post(kBillStatusPath, billStatusReport);
    router.post(kJobTypePath, jobTypeReport);
}

}  // namespace standin
