// The filters the bill reports share (summary, detail, bill status, job type).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "routes/routes.h"

namespace standin {

class Query;
class JsonValue;
struct GstSplit;

// An optional amount bound of the form in paise (-1: none); `ok` false when the text is no amount.
std::int64_t amountBound(const Form &form, const char *name, bool &ok);

// Branch, bill-date range, bill kind ("" for any), the contained client name, booking and bill
// number, and the amount bounds in paise (-1: none).
struct BillFilters {
    std::string branch, from, to, type, client, booking, billNo;
    std::int64_t minPaise = -1, maxPaise = -1;
};

// Reads them, or the refusal of a bad date, kind or amount.
std::optional<Reply> readBillFilters(Context &c, BillFilters &f);

// The columns of `bills` a bill report row is made of, in the order billRowFields reads them.
inline constexpr const char *kBillRowColumns =
    "bill_date, bill_time, deliv_date, bill_no, client_name, bill_type, tot_qty, deliv_qty, "
    "bill_amt_paise, tot_gst_amt_paise, grand_amt_paise, work_status, delivered_at";

// Adds a bill report row's fields to `row`, read from kBillRowColumns starting at column
// `first` of `q`; the GST is split into its state and central shares by `split`.
void addBillRowFields(JsonValue &row, Query &q, int first, const GstSplit &split);

}  // namespace standin
