// The bill and work reports. Each reads the tables the billing and tracking screens write.
#include <string>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kSummaryPath = "/applications/revudavedaraz/reports/summary_report.php";

// A LIKE pattern that finds `text` anywhere, its own % _ and \ taken literally (ESCAPE '\').
std::string containsPattern(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A bound or absent amount in paise; `ok` false when the text is no amount.
std::int64_t amountBound(const Form &form, const char *name, bool &ok) {
    const std::string text = trimmed(form.value(name));
    if (text.empty())
        return -1;
    const auto micros = parseMicros(text);
    if (!micros) {
        ok = false;
        return -1;
    }
    return microsToPaise(*micros);
}

// One row per bill of the branch whose bill date lies in [fromDate, toDate], narrowed by
// billType ("All": any kind), clientName (contained), bookingNo and billNo (contained) and
// minAmt/maxAmt (on the grand total). GST is split into its state and central shares by the
// shop's two rates (half each when the shop has none now).
Reply summaryReport(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const auto from = parseIsoDate(trimmed(c.form.require("fromDate")));
    const auto to = parseIsoDate(trimmed(c.form.require("toDate")));
    if (!from || !to)
        return refusal("Invalid date range.");
    std::string type = trimmed(c.form.value("billType", "All"));
    if (type == "All" || type.empty()) {
        type.clear();
    } else {
        const BillKindSpec *kind = kindFromWord(type);
        if (!kind)
            return refusal("Invalid bill type.");
        type = kind->billType;
    }
    bool ok = true;
    const std::int64_t minPaise = amountBound(c.form, "minAmt", ok);
    const std::int64_t maxPaise = amountBound(c.form, "maxAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    const std::string client = trimmed(c.form.value("clientName"));
    const std::string booking = trimmed(c.form.value("bookingNo"));
    const std::string billNo = trimmed(c.form.value("billNo"));

    std::int64_t sgstBp = 0, cgstBp = 0;
    {
        auto q = c.db.query("SELECT sgst_rate_bp, cgst_rate_bp FROM shops WHERE branch_code = ?", branch);
        if (!q.next())
            return refusal("Shop not found.");
        sgstBp = q.integer(0);
        cgstBp = q.integer(1);
    }

    auto q = c.db.query(
        "SELECT booking_no, bill_date, bill_time, deliv_date, bill_no, client_name, bill_type, tot_qty, deliv_qty, "
        "bill_amt_paise, tot_gst_amt_paise, grand_amt_paise, work_status, delivered_at FROM bills "
        "WHERE branch_code = ?1 AND bill_date BETWEEN ?2 AND ?3 "
        "AND (?4 = '' OR bill_type = ?4) "
        "AND (?5 = '' OR client_name LIKE '%' || ?5 || '%' ESCAPE '\\') "
        "AND (?6 = '' OR booking_no LIKE '%' || ?6 || '%' ESCAPE '\\') "
        "AND (?7 = '' OR bill_no LIKE '%' || ?7 || '%' ESCAPE '\\') "
        "AND (?8 < 0 OR grand_amt_paise >= ?8) AND (?9 < 0 OR grand_amt_paise <= ?9) "
        "ORDER BY bill_date, bill_time, bill_id",
        branch, isoText(*from), isoText(*to), type, containsPattern(client), containsPattern(booking),
        containsPattern(billNo), minPaise, maxPaise);
    JsonValue bills = JsonValue::array();
    while (q.next()) {
        const std::int64_t gst = q.integer(10);
        const std::int64_t sgst =
            sgstBp + cgstBp > 0 ? roundedDivision(static_cast<__int128>(gst) * sgstBp, sgstBp + cgstBp)
                                : roundedDivision(gst, 2);
        const auto micros = [&](int column) { return static_cast<std::int64_t>(q.real(column) * 1e6 + 0.5); };
        bills.push(JsonValue{{"booking_no", q.text(0)},
                             {"bill_date", q.text(1)},
                             {"bill_time", q.text(2)},
                             {"deliv_date", q.text(3)},
                             {"bill_no", q.text(4)},
                             {"c_name", q.text(5)},
                             {"bill_type", q.text(6)},
                             {"tot_qty", formatMicros(micros(7), 0)},
                             {"deliv_qty", formatMicros(micros(8), 0)},
                             {"bill_amt", formatPaise(q.integer(9))},
                             {"s_gst_amt", formatPaise(sgst)},
                             {"c_gst_amt", formatPaise(gst - sgst)},
                             {"grand_amt", formatPaise(q.integer(11))},
                             {"work_status", q.text(12)},
                             {"delivered_date", q.text(13)}});
    }
    return jsonReply({{"status", "success"}, {"bills", bills}});
}

}  // namespace

void addReportRoutes(Router &router) { router.post(kSummaryPath, summaryReport); }

}  // namespace standin
