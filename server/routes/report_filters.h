// The filters the bill reports share (summary, detail, bill status, job type).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "routes/routes.h"

namespace standin {

// A LIKE pattern that finds `text` anywhere, its own % _ and \ taken literally (ESCAPE '\').
std::string containsPattern(std::string_view text);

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

}  // namespace standin
