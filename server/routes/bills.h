// The bill model shared by the billing, summary and printing routes: the four kinds, loading a
// bill and its lines, the totals, and the bill PDF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace standin {

class Db;
struct Context;
struct Reply;

enum class BillKindId { DryClean, Press, Washing, Other };

struct BillKindSpec {
    BillKindId id;
    const char *billType;    // bills.bill_type: "Dry Clean", "Press", "Washing", "Other"
    const char *folder;      // ".../billing/<folder>/..."
    const char *word;        // ".../get_<word>_bill_header.php", ...
    const char *typePrefix;  // work_types.kind and the `<p>_type` keys: dc, press, wash, job
};

const std::array<BillKindSpec, 4> &billKinds();
// "/applications/varorivova/billing/<folder>/<file>"
std::string billingPath(const BillKindSpec &kind, std::string_view file);
// A kind word as printing callers send it ("Dry Clean", "press", "Washing", "Other Job", ...):
// case, blanks, "-" and "_" ignored. Nothing for any other word.
const BillKindSpec *kindFromWord(std::string_view word);

struct ShopRecord {
    std::string branchCode, name, logo, address, area, city, contact, gstNo;
    std::int64_t gstRateBp = 0;  // SGST + CGST while GST applies, else 0
};
std::optional<ShopRecord> loadShop(Db &db, const std::string &branchCode);

struct BillRecord {
    std::int64_t billId = 0;
    std::string billNo, branchCode, billType, clientName, whatsappNo, clientMobile, userId;
    std::string billDate, billTime, delivDate;  // yyyy-MM-dd, HH:mm:ss, yyyy-MM-dd
    std::string bookingNo, workStatus;
    std::optional<std::int64_t> clientId;
    std::int64_t totQtyMicros = 0, billAmtPaise = 0, gstRateBp = 0, gstAmtPaise = 0, grandAmtPaise = 0;
};

struct BillLine {
    std::int64_t itemNo = 0;
    std::string clothName, workType, rateText;
    std::int64_t qtyMicros = 0, ratePaise = 0, amountPaise = 0;
};

// The bill a request names: by `bill_id` when given, else by bill number; it must belong to the
// branch, be of the kind (when given), and agree with the bill number when both are given.
// Nothing, with the refusal text, otherwise.
std::optional<BillRecord> resolveBill(Db &db, std::string_view idText, std::string_view billNo,
                                      const std::string &branchCode, const BillKindSpec *kind, std::string &problem);

std::vector<BillLine> billLines(Db &db, std::int64_t billId);
// Sums the lines and applies the shop's GST: tot_qty, bill_amt, tot_gst_rate, tot_gst_amt and
// grand_amt, in paise and rounded half away from zero. Run inside the caller's transaction.
// Adds one stored line's quantity and amount to the bill's totals (GST on the new total).
void addLineToBillTotals(Db &db, std::int64_t billId, std::int64_t qtyMicros, std::int64_t amountPaise);
void recomputeBillTotals(Db &db, std::int64_t billId);

// A bill's GST in its state and central shares, by the shop's SGST and CGST rates now: the
// state share rounded half away from zero, the central share the rest (half each when the
// shop has no rates). The one definition the reports answer with.
struct GstSplit {
    std::int64_t sgstBp = 0, cgstBp = 0;
    std::int64_t stateShare(std::int64_t gstPaise) const;
};
std::optional<GstSplit> gstSplitOf(Db &db, const std::string &branchCode);

// Texts as the answers write them.
std::string qtyText(std::int64_t micros);  // "3", "2.5"
JsonValue lineJson(const BillLine &line);  // bill_item_no, cloth_name, work_type, qty, rate, amount

// The bill as a one- or more-page A4 PDF: shop heading, bill number, dates, client, lines, totals.
std::string renderBillPdf(const ShopRecord &shop, const BillRecord &bill, const std::vector<BillLine> &lines);
// That PDF as a route's answer, drawn without holding the database: the other requests go on
// while a bill of long lines is drawn.
Reply billPdfReply(Context &c, const ShopRecord &shop, const BillRecord &bill, const std::vector<BillLine> &lines);

}  // namespace standin
