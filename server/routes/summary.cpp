// The bill summary of the four kinds: the bill's lines with its totals, removing a line, and the
// bill PDF to share.
#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Shows a bill with its totals, removes one of its lines and builds its PDF, with the same three
// handlers serving each bill kind. Each handler passes the bill's id, number, branch and kind to
// resolveBill and goes on only with the bill it returns; otherwise the problem text filled in by
// that call is sent back through summaryRefusal. Removing a line recomputes the totals in the same
// transaction, so both changes are committed together. addSummaryRoutes registers the three
// handlers once per kind.
Reply summaryRefusal(std::string_view message) {
    return jsonReply({{"status", "error"}, {"success", false}, {"message", message}});
}

// Lines and totals. Numbers are texts: quantities as written ("3"), money with two decimals.
// A bill without lines is a success with an empty list.
Reply billItems(Context &c, const BillKindSpec &kind) {
    const std::string userId = trimmed(c.form.require("userId"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    // The user is checked before the bill is looked up, so a user from another branch learns
    // nothing about whether the bill exists.
    if (!userInBranch(c.db, userId, branch))
        return summaryRefusal("User not found for this shop.");
    std::string problem;
    const auto bill = resolveBill(c.db, c.form.require("bill_id"), c.form.require("billNo"), branch, &kind, problem);
    if (!bill)
        return summaryRefusal(problem);

    JsonValue items = JsonValue::array();
    for (const BillLine &line : billLines(c.db, bill->billId))
        items.push(lineJson(line));
    // The bill holds its numbers as scaled integers: quantity in millionths, money in paise, the
    // rate in basis points. They become text only here, so 12345 paise is sent as "123.45".
    JsonValue header{{"bill_id", bill->billId},
                     {"bill_no", bill->billNo},
                     {"bill_type", bill->billType},
                     {"client_name", bill->clientName},
                     {"whatsapp_no", bill->whatsappNo},
                     {"bill_date", bill->billDate},
                     {"deliv_date", bill->delivDate},
                     {"work_status", bill->workStatus},
                     {"tot_qty", qtyText(bill->totQtyMicros)},
                     {"bill_amt", formatPaise(bill->billAmtPaise)},
                     {"tot_gst_rate", formatBasisPoints(bill->gstRateBp)},
                     {"tot_gst_amt", formatPaise(bill->gstAmtPaise)},
                     {"grand_amt", formatPaise(bill->grandAmtPaise)}};
    return jsonReply({{"status", "success"}, {"success", true}, {"header", header}, {"items", items}});
}

// Removes one line of the bill and recomputes the totals.
Reply removeLine(Context &c, const BillKindSpec &kind) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string itemText = trimmed(c.form.require("bilitmno"));
    std::string problem;
    const auto bill = resolveBill(c.db, c.form.require("bill_id"), c.form.require("billno"), branch, &kind, problem);
    if (!bill)
        return summaryRefusal(problem);
    // The digit and length test keeps std::stoll below from throwing on text or overflow.
    if (itemText.empty() || itemText.size() > 18 || itemText.find_first_not_of("0123456789") != std::string::npos)
        return summaryRefusal("Invalid item number.");

    Db::Transaction tx(c.db);
    // Matching on bill_id as well means that an item number from another bill deletes nothing and
    // is reported as not found.
    if (c.db.run("DELETE FROM bill_items WHERE bill_item_no = ? AND bill_id = ?", std::stoll(itemText),
                 bill->billId) == 0)
        return summaryRefusal("Item not found in this bill.");
    // Must follow the delete and come before the commit, so that the totals are computed from the
    // remaining lines and saved with the removal.
    recomputeBillTotals(c.db, bill->billId);
    tx.commit();
    return jsonReply({{"status", "success"}, {"success", true}, {"message", "Item removed"}});
}

Reply billPdf(Context &c, const BillKindSpec &kind) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string problem;
    const auto bill = resolveBill(c.db, c.form.require("bill_id"), c.form.require("billNo"), branch, &kind, problem);
    if (!bill)
        return summaryRefusal(problem);
    // If the shop's record cannot be loaded, an empty ShopRecord takes its place and the PDF is
    // still built.
    return billPdfReply(c, loadShop(c.db, branch).value_or(ShopRecord{}), *bill, billLines(c.db, bill->billId));
}

}  // namespace

void addSummaryRoutes(Router &router) {
    for (const BillKindSpec &kind : billKinds()) {
        const std::string word = kind.word;
        // The lambda keeps a reference to the element and runs long after this loop has ended, so
        // the container behind billKinds() must outlive the router.
        router.post(billingPath(kind, "view_" + word + "_bill_items.php"),
                    [&kind](Context &c) { return billItems(c, kind); });
        router.post(billingPath(kind, word + "_item_remove.php"), [&kind](Context &c) { return removeLine(c, kind); });
        router.post(billingPath(kind, "get_" + word + "_bill_share.php"),
                    [&kind](Context &c) { return billPdf(c, kind); });
    }
}

}  // namespace standin
