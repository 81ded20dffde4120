// Bill print data: shop heading, bill, client with its ledger, lines and totals in one answer.
#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// One read-only request gathers all that a printed bill shows: the bill is resolved first, then
// its branch's shop, the client's balance and the bill lines are read, and the result is one
// nested answer. Quantities, amounts and the rate are turned into text here, so the reader need
// not know the stored units.
constexpr const char *kPrintDataPath = "/applications/varorivova/printing/get_all_bill_print_data.php";

// Readers test `success` for the JSON value true.
Reply printRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

// By `bill_id` when given, else by `billNo`, within the branch; `billType` is any spelling of the
// bill's kind ("Dry Clean", "press", "Washing", "Other Job", ...).
Reply printData(Context &c) {
    const std::string billType = trimmed(c.form.require("billType"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const BillKindSpec *kind = nullptr;
    // An empty billType leaves `kind` null, so no kind is named to resolveBill; a word that is not
    // recognised is refused instead.
    if (!billType.empty() && !(kind = kindFromWord(billType)))
        return printRefusal("Unknown bill type.");
    std::string problem;
    const auto bill = resolveBill(c.db, c.form.require("bill_id"), c.form.require("billNo"), branch, kind, problem);
    if (!bill)
        return printRefusal(problem);
    // A shop that cannot be loaded does not stop the print; the heading is then filled from a
    // default ShopRecord.
    const ShopRecord shop = loadShop(c.db, branch).value_or(ShopRecord{});

    std::string clientName = bill->clientName;
    // Both stay zero for a bill without a client or a client without a balance row. The balance is
    // the one at printing time, not at the bill's date.
    std::int64_t pending = 0, advance = 0;
    if (bill->clientId) {
        auto q = c.db.query("SELECT pending_paise, advance_paise FROM client_balances WHERE client_id = ?", *bill->clientId);
        if (q.next()) {
            pending = q.integer(0);
            advance = q.integer(1);
        }
    }

    JsonValue items = JsonValue::array();
    for (const BillLine &line : billLines(c.db, bill->billId))
        items.push(lineJson(line));
    // A date that cannot be parsed gives nothing, and the display fields below then show the
    // stored text unchanged.
    const auto billDate = parseIsoDate(bill->billDate);
    const auto delivDate = parseIsoDate(bill->delivDate);

    return jsonReply(
        {{"success", true},
         {"billTitle", bill->billType + " Bill"},
         {"shop",
          {{"name", shop.name},
           {"address", shop.address},
           {"area", shop.area},
           {"city", shop.city},
           {"contact", shop.contact},
           {"gstNo", shop.gstNo}}},
         {"bill",
          {{"bill_id", std::to_string(bill->billId)},
           {"billNo", bill->billNo},
           {"billType", bill->billType},
           {"billDate", bill->billTime.empty() ? bill->billDate : bill->billDate + " " + bill->billTime},
           {"billDateDisplay", billDate ? dayMonthYearText(*billDate, '/') : bill->billDate},
           {"deliveryDate", bill->delivDate},
           {"deliveryDateDisplay", delivDate ? dayMonthYearText(*delivDate, '/') : bill->delivDate},
           {"workStatus", bill->workStatus}}},
         {"client",
          {{"name", clientName},
           {"mobile", bill->whatsappNo},
           {"pendingAmt", formatPaise(pending)},
           {"advanceAmt", formatPaise(advance)}}},
         {"items", items},
         {"totals",
          {{"totalQty", qtyText(bill->totQtyMicros)},
           {"billAmt", formatPaise(bill->billAmtPaise)},
           {"gstRate", formatBasisPoints(bill->gstRateBp)},
           {"gstAmt", formatPaise(bill->gstAmtPaise)},
           {"grandAmt", formatPaise(bill->grandAmtPaise)}}}});
}

}  // namespace

// Sits outside the unnamed namespace so that other source files can link to it, while the handler
// stays private to this one.
void addPrintingRoutes(Router &router) { router.post(kPrintDataPath, printData); }

}  // namespace standin
