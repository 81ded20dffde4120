// The filters the bill reports share (summary, detail, bill status, job type).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "routes/routes.h"

namespace standin {

class Db;
class Query;
class JsonRows;
struct GstSplit;

// An optional amount bound of the form in paise (-1: none); `ok` false when the text is no amount.
std::int64_t amountBound(const Form &form, const char *name, bool &ok);

// The inclusive day range sent as fromDate and toDate (both required), as "yyyy-MM-dd" texts;
// false when either is no date.
bool readDateRange(const Form &form, std::string &from, std::string &to);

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

// Writes a bill report row's fields into the open row of `rows`, read from kBillRowColumns
// starting at column `first` of `q`; the GST is split into its state and central shares by `split`.
void addBillRowFields(JsonRows &rows, Query &q, int first, const GstSplit &split);

// The columns of a cloth line row (`bill_items i` joined to `bills b`), in the order
// addLineRowFields reads them.
inline constexpr const char *kLineRowColumns =
    "b.bill_date, b.deliv_date, b.bill_no, b.client_name, i.cloth_name, i.work_type, i.qty, "
    "i.rate_text, i.rate_paise, i.amount_paise";

// Writes a cloth line row's fields into the open row of `rows`, read from kLineRowColumns at the
// start of `q`; the rate is sent as listed, else as the stored amount.
void addLineRowFields(JsonRows &rows, Query &q);

}  // namespace standin
