/*
 * Loads shops, bills and bill lines from the database, keeps each bill's stored totals in step
 * with its lines, and draws a bill as a PDF. A request's bill id or number goes through
 * resolveBill, which also checks the shop and the kind; the resulting record, with its shop and
 * lines, is what the drawing code works from. Both ways of updating totals end in storeBillTotals,
 * so GST is worked out in one place. Quantities are held as millionths and money as paise, both in
 * 64-bit integers, while the database keeps quantities as reals. The table of bill kinds is shared
 * by the route set-up and the look-ups.
 */
#include "routes/bills.h"

#include <algorithm>
#include <cmath>

#include "db.h"
#include "pdf.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Rounds instead of truncating, because a stored real such as 2.3 may come out a hair below the
// whole number of millionths once multiplied.
std::int64_t toMicros(double value) { return std::llround(value * 1'000'000.0); }

// Folds only ASCII capitals and drops spaces, tabs, hyphens and underscores: "Dry-Clean" and "dry
// clean" both become "dryclean". Other bytes pass through unchanged.
std::string lowerStripped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_')
            continue;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return out;
}

// billFromRow reads these columns by position, so a change in their order or number must be made
// there too. The trailing space lets a WHERE clause be appended directly.
constexpr const char *kBillColumns =
    "SELECT bill_id, bill_no, branch_code, bill_type, client_name, whatsapp_no, client_mobile, user_id, bill_date, "
    "bill_time, deliv_date, booking_no, work_status, client_id, tot_qty, bill_amt_paise, tot_gst_rate_bp, "
    "tot_gst_amt_paise, grand_amt_paise FROM bills ";

template <class Q>
BillRecord billFromRow(const Q &q) {
    BillRecord b;
    b.billId = q.integer(0);
    b.billNo = q.text(1);
    b.branchCode = q.text(2);
    b.billType = q.text(3);
    b.clientName = q.text(4);
    b.whatsappNo = q.text(5);
    b.clientMobile = q.text(6);
    b.userId = q.text(7);
    b.billDate = q.text(8);
    b.billTime = q.text(9);
    b.delivDate = q.text(10);
    b.bookingNo = q.text(11);
    b.workStatus = q.text(12);
    // A bill may have no client id; the field then keeps its default.
    if (!q.isNull(13))
        b.clientId = q.integer(13);
    b.totQtyMicros = toMicros(q.real(14));
    b.billAmtPaise = q.integer(15);
    b.gstRateBp = q.integer(16);
    b.gstAmtPaise = q.integer(17);
    b.grandAmtPaise = q.integer(18);
    return b;
}

// A text that does not parse as a date is printed as stored, so a bill with an odd date can still
// be drawn.
std::string dateForDocument(const std::string &iso) {
    const auto date = parseIsoDate(iso);
    return date ? dayMonthYearText(*date, '-') : iso;
}

}  // namespace

// The order matters, since kindFromWord picks entries by index. The table is static, so the
// references held by the route handlers and the pointers handed out stay valid while requests are
// served.
const std::array<BillKindSpec, 4> &billKinds() {
    static const std::array<BillKindSpec, 4> kinds{{
        {BillKindId::DryClean, "Dry Clean", "dryclean", "dryclean", "dc"},
        {BillKindId::Press, "Press", "press", "press", "press"},
        {BillKindId::Washing, "Washing", "washing", "wash", "wash"},
        {BillKindId::Other, "Other", "other", "other", "job"},
    }};
    return kinds;
}

std::string billingPath(const BillKindSpec &kind, std::string_view file) {
    return std::string("/applications/varorivova/billing/") + kind.folder + "/" + std::string(file);
}

// Accepts the spellings left after lowerStripped, so "Other Job" and "other_job" both give the
// fourth kind. An unknown word gives a null pointer, which callers must test for.
const BillKindSpec *kindFromWord(std::string_view word) {
    const std::string w = lowerStripped(word);
    const auto &k = billKinds();
    if (w == "dryclean")
        return &k[0];
    if (w == "press")
        return &k[1];
    if (w == "washing" || w == "wash")
        return &k[2];
    if (w == "other" || w == "otherjob" || w == "job")
        return &k[3];
    return nullptr;
}

std::optional<ShopRecord> loadShop(Db &db, const std::string &branchCode) {
    // The two GST halves are added into one rate in basis points, for example 900 + 900 = 1800 for
    // 18%. A shop whose status is not 'Applicable' gets 0, whatever rates it has stored.
    auto q = db.query(
        "SELECT branch_code, shop_name, shop_logo, address, area, city, contact, gst_no, "
        "CASE WHEN gst_status = 'Applicable' THEN sgst_rate_bp + cgst_rate_bp ELSE 0 END "
        "FROM shops WHERE branch_code = ?",
        branchCode);
    if (!q.next())
        return std::nullopt;
    return ShopRecord{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4),
                      q.text(5), q.text(6), q.text(7), q.integer(8)};
}

// An id takes precedence and the number is then only cross-checked; the number is searched for
// only when the id is blank. Each failure returns nothing and sets `problem` to the message for
// the caller to show. A null `kind` accepts a bill of any kind.
std::optional<BillRecord> resolveBill(Db &db, std::string_view idText, std::string_view billNo,
                                      const std::string &branchCode, const BillKindSpec *kind, std::string &problem) {
    const std::string id = trimmed(idText);
    const std::string number = trimmed(billNo);
    std::optional<BillRecord> bill;
    if (!id.empty()) {
        // The length limit keeps std::stoll within 64 bits, and the digit check also refuses a
        // sign.
        if (id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) {
            problem = "Invalid bill id.";
            return std::nullopt;
        }
        auto q = db.query((std::string(kBillColumns) + "WHERE bill_id = ?").c_str(), std::stoll(id));
        if (q.next())
            bill = billFromRow(q);
    } else if (!number.empty()) {
        auto q = db.query((std::string(kBillColumns) + "WHERE bill_no = ?").c_str(), number);
        if (q.next())
            bill = billFromRow(q);
    } else {
        problem = "Bill id or bill number is required.";
        return std::nullopt;
    }
    // A bill of another shop or another kind gets the same answer as a missing one, so the reply
    // does not reveal that it exists.
    if (!bill || bill->branchCode != branchCode || (kind && bill->billType != kind->billType)) {
        problem = "Bill not found.";
        return std::nullopt;
    }
    // When both are sent they must name the same bill; otherwise a caller could act on a bill
    // other than the one it shows.
    if (!id.empty() && !number.empty() && number != bill->billNo) {
        problem = "Bill number does not match the bill.";
        return std::nullopt;
    }
    return bill;
}

// Lines come in the order of their item numbers, which is also the order in which the PDF numbers
// them.
std::vector<BillLine> billLines(Db &db, std::int64_t billId) {
    std::vector<BillLine> lines;
    auto q = db.query(
        "SELECT bill_item_no, cloth_name, work_type, qty, rate_text, rate_paise, amount_paise FROM bill_items "
        "WHERE bill_id = ? ORDER BY bill_item_no",
        billId);
    while (q.next()) {
        BillLine line;
        line.itemNo = q.integer(0);
        line.clothName = q.text(1);
        line.workType = q.text(2);
        line.qtyMicros = toMicros(q.real(3));
        line.rateText = q.text(4);
        line.ratePaise = q.integer(5);
        line.amountPaise = q.integer(6);
        // A line stored without a rate text shows its rate in paise as a money text instead.
        if (line.rateText.empty())
            line.rateText = formatPaise(line.ratePaise);
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {
// The shop's GST rate for a bill, in basis points (0 when GST does not apply).
std::int64_t gstRateBp(Db &db, std::int64_t billId) {
    // The rate is that of the bill's shop at this moment, not the one stored with the bill, so
    // storing totals again after a rate change applies the new rate to the whole bill.
    auto q = db.query(
        "SELECT CASE WHEN s.gst_status = 'Applicable' THEN s.sgst_rate_bp + s.cgst_rate_bp ELSE 0 END "
        "FROM bills b JOIN shops s ON s.branch_code = b.branch_code WHERE b.bill_id = ?",
        billId);
    return q.next() ? q.integer(0) : 0;
}

// GST is taken once on the whole amount, not summed from rounded shares per line. An amount of
// 10000 paise at 1800 basis points gives 1800 GST and a grand total of 11800.
void storeBillTotals(Db &db, std::int64_t billId, std::int64_t qtyMicros, std::int64_t amountPaise) {
    const std::int64_t rateBp = gstRateBp(db, billId);
    const std::int64_t gst = gstPaise(amountPaise, rateBp);
    db.run(
        "UPDATE bills SET tot_qty = ?, bill_amt_paise = ?, tot_gst_rate_bp = ?, tot_gst_amt_paise = ?, "
        "grand_amt_paise = ? WHERE bill_id = ?",
        static_cast<double>(qtyMicros) / 1'000'000.0, amountPaise, rateBp, gst, amountPaise + gst, billId);
}
}  // namespace

void addLineToBillTotals(Db &db, std::int64_t billId, std::int64_t qtyMicros, std::int64_t amountPaise) {
    // From the bill's stored totals and the one line added, so that building a bill of n lines
    // reads n lines in all, not n²/2. GST is still taken on the new total, as a full recount does.
    std::int64_t totalQtyMicros = 0;
    std::int64_t totalPaise = 0;
    {
        auto q = db.query("SELECT tot_qty, bill_amt_paise FROM bills WHERE bill_id = ?", billId);
        // For an unknown bill nothing is written, and the caller is not told.
        if (!q.next())
            return;
        totalQtyMicros = std::llround(q.real(0) * 1'000'000.0);
        totalPaise = q.integer(1);
    }
    // A bill at 2 pieces and 100.00 that gains a line of 3 pieces for 45.00 is stored with 5
    // pieces and 145.00, before GST. The line's own row must already be inserted by the caller;
    // this touches the bill only.
    storeBillTotals(db, billId, totalQtyMicros + qtyMicros, totalPaise + amountPaise);
}

// Replaces the stored totals with a fresh sum over all lines, so it can be repeated without
// counting anything twice. A bill without lines gets zero totals.
void recomputeBillTotals(Db &db, std::int64_t billId) {
    std::int64_t qtyMicros = 0;
    std::int64_t amountPaise = 0;
    for (const BillLine &line : billLines(db, billId)) {
        qtyMicros += line.qtyMicros;
        amountPaise += line.amountPaise;
    }
    storeBillTotals(db, billId, qtyMicros, amountPaise);
}

std::string qtyText(std::int64_t micros) { return formatMicros(micros, 0); }

// The quantity, rate and amount go out as texts, already formatted for display; the item number
// stays a number.
JsonValue lineJson(const BillLine &line) {
    return JsonValue{{"bill_item_no", line.itemNo},      {"cloth_name", line.clothName},
                     {"work_type", line.workType},       {"qty", qtyText(line.qtyMicros)},
                     {"rate", line.rateText},            {"amount", formatPaise(line.amountPaise)}};
}

// Draws from the top down: y is the baseline of the next row, measured from the page's bottom, and
// the lambdas below share it and lower it as they draw. Code that adds a row must lower y as well,
// or the next row prints over it.
std::string renderBillPdf(const ShopRecord &shop, const BillRecord &bill, const std::vector<BillLine> &lines) {
    using Font = PdfWriter::Font;
    using Align = PdfWriter::Align;
    PdfWriter pdf;
    constexpr double left = 40, right = PdfWriter::kPageWidth - 40, bottom = 60;
    const double centre = PdfWriter::kPageWidth / 2;
    // Columns of the lines table: S.No, Cloth, Work type (left-aligned), Qty, Rate, Amount (right ends).
    constexpr double colNo = left, colCloth = left + 35, colWork = left + 210, colQty = 395, colRate = 465,
                     colAmount = right;
    double y = 0;
    // The head's free texts (the shop's name and address, the client's name, the numbers) are cut
    // to their place as the lines' cells are: a name of any length stays on its line and in the
    // page, and the file stays the size of a bill.
    const double across = right - left, gap = 16;
    // The room is held at zero or more, so a subtraction that goes negative never reaches
    // `fitted`.
    const auto fit = [&](const std::string &text, double size, Font font, double room) {
        return pdf.fitted(text, size, font, std::max(room, 0.0));
    };
    // A line of the head with a text at each end: the right one keeps at most half the line, the
    // left one the rest.
    const auto pairLine = [&](double size, Font font, const std::string &leftText, const std::string &rightText) {
        // The width across is 515.28, so the right text gets at most 249.64 points. With the gap
        // of 16 taken off, the left text keeps at least 249.64 as well and the two cannot meet.
        const std::string r = fit(rightText, 10, Font::Regular, across / 2 - gap / 2);
        const double taken = r.empty() ? 0 : pdf.textWidth(r, 10, Font::Regular) + gap;
        pdf.text(left, y, size, font, fit(leftText, size, font, across - taken));
        if (!r.empty())
            pdf.text(right, y, 10, Font::Regular, r, Align::Right);
    };

    // Draws the headings between two rules and leaves y at the first row's baseline, 20 points
    // lower.
    const auto tableHeader = [&] {
        pdf.line(left, y + 12, right, y + 12);
        pdf.text(colNo, y, 10, Font::Bold, "S.No");
        pdf.text(colCloth, y, 10, Font::Bold, "Cloth");
        pdf.text(colWork, y, 10, Font::Bold, "Work Type");
        pdf.text(colQty, y, 10, Font::Bold, "Qty", Align::Right);
        pdf.text(colRate, y, 10, Font::Bold, "Rate", Align::Right);
        pdf.text(colAmount, y, 10, Font::Bold, "Amount", Align::Right);
        pdf.line(left, y - 5, right, y - 5);
        y -= 20;
    };
    // Starts a page with the bill number but without the column headings; the line loop adds those
    // itself, while the totals do without them.
    const auto nextPage = [&] {
        pdf.newPage();
        y = PdfWriter::kPageHeight - 50;
        pdf.text(left, y, 9, Font::Regular, fit("Bill No: " + bill.billNo + " (continued)", 9, Font::Regular, across));
        y -= 24;
    };

    pdf.newPage();
    y = PdfWriter::kPageHeight - 60;
    pdf.text(centre, y, 18, Font::Bold, fit(shop.name.empty() ? "Quenby's Sorvel Mirado" : shop.name, 18, Font::Bold, across),
             Align::Center);
    y -= 18;
    std::string place = shop.address;
    // Empty parts are skipped and a comma is put only after text already there, so a missing
    // address or area leaves no stray comma.
    for (const std::string *part : {&shop.area, &shop.city}) {
        if (!part->empty())
            place += (place.empty() ? "" : ", ") + *part;
    }
    if (!place.empty()) {
        pdf.text(centre, y, 10, Font::Regular, fit(place, 10, Font::Regular, across), Align::Center);
        y -= 14;
    }
    std::string contact;
    if (!shop.contact.empty())
        contact = "Contact: " + shop.contact;
    if (!shop.gstNo.empty())
        contact += (contact.empty() ? "" : "    ") + std::string("GSTIN: ") + shop.gstNo;
    if (!contact.empty()) {
        pdf.text(centre, y, 10, Font::Regular, fit(contact, 10, Font::Regular, across), Align::Center);
        y -= 14;
    }
    y -= 8;
    pdf.text(centre, y, 14, Font::Bold, fit(bill.billType + " Bill", 14, Font::Bold, across), Align::Center);
    y -= 26;

    pairLine(11, Font::Bold, "Bill No: " + bill.billNo, "Bill Date: " + dateForDocument(bill.billDate));
    y -= 16;
    pairLine(10, Font::Regular, "Client: " + bill.clientName, "Delivery Date: " + dateForDocument(bill.delivDate));
    y -= 16;
    pairLine(10, Font::Regular, "WhatsApp: " + bill.whatsappNo, bill.bookingNo.empty() ? "" : "Booking: " + bill.bookingNo);
    y -= 28;

    tableHeader();
    if (lines.empty()) {
        pdf.text(centre, y, 10, Font::Regular, "No items found for this bill.", Align::Center);
        y -= 16;
    }
    int serial = 0;
    for (const BillLine &line : lines) {
        // Checked before a row is drawn, so no line's baseline falls below 60 and a page break is
        // made only when another line follows. The headings are repeated, while the serial number
        // runs on across pages.
        if (y < bottom) {
            nextPage();
            tableHeader();
        }
        pdf.text(colNo, y, 10, Font::Regular, std::to_string(++serial));
        // The cell runs from 75 to 250, less 8 points of space before the next column: 167 points
        // for the name.
        pdf.text(colCloth, y, 10, Font::Regular, pdf.fitted(line.clothName, 10, Font::Regular, colWork - colCloth - 8));
        // The quantity is right-aligned and grows leftwards from 395, so 40 points are kept free
        // for it and the work type gets 105.
        pdf.text(colWork, y, 10, Font::Regular, pdf.fitted(line.workType, 10, Font::Regular, colQty - colWork - 40));
        pdf.text(colQty, y, 10, Font::Regular, qtyText(line.qtyMicros), Align::Right);
        pdf.text(colRate, y, 10, Font::Regular, line.rateText, Align::Right);
        pdf.text(colAmount, y, 10, Font::Regular, formatPaise(line.amountPaise), Align::Right);
        y -= 16;
    }
    // y is already 16 points below the last row, which puts this rule 6 points under that row's
    // baseline.
    pdf.line(left, y + 10, right, y + 10);

    // Keeps the totals and the closing words together on one page. At the limit, y = 140, the
    // grand total lands at 84 and the closing words at 52.
    if (y - 80 < bottom)
        nextPage();
    y -= 8;
    // Labels end at the right edge of the rate column and values at that of the amount column, so
    // the figures line up under the line amounts.
    const auto totalRow = [&](const std::string &label, const std::string &value, Font font) {
        pdf.text(colRate, y, 10, font, label, Align::Right);
        pdf.text(colAmount, y, 10, font, value, Align::Right);
        y -= 16;
    };
    totalRow("Total Qty:", qtyText(bill.totQtyMicros), Font::Regular);
    totalRow("Bill Amount: Rs.", formatPaise(bill.billAmtPaise), Font::Regular);
    totalRow("GST (" + formatBasisPoints(bill.gstRateBp) + "%): Rs.", formatPaise(bill.gstAmtPaise), Font::Regular);
    totalRow("Grand Total: Rs.", formatPaise(bill.grandAmtPaise), Font::Bold);
    y -= 16;
    pdf.text(centre, y, 10, Font::Bold, "Thank You! Visit Again", Align::Center);
    return pdf.finish("Bill " + bill.billNo);
}

// The drawing uses only the records passed in, which is why it can run inside `withoutDb`. Load
// the shop, bill and lines beforehand and add no query to renderBillPdf.
Reply billPdfReply(Context &c, const ShopRecord &shop, const BillRecord &bill, const std::vector<BillLine> &lines) {
    Reply reply;
    reply.contentType = "application/pdf";
    reply.body = c.withoutDb([&] { return renderBillPdf(shop, bill, lines); });
    return reply;
}

// Splits a GST amount in proportion to the two rates: 1800 paise at 900 and 900 gives 900. The
// product is formed in 128 bits so that it cannot overflow. When both rates are zero the amount is
// halved, which avoids a division by zero.
std::int64_t GstSplit::stateShare(std::int64_t gstPaise) const {
    return sgstBp + cgstBp > 0 ? roundedDivision(static_cast<__int128>(gstPaise) * sgstBp, sgstBp + cgstBp)
                               : roundedDivision(gstPaise, 2);
}

// Reads both rates whatever the shop's GST status, unlike loadShop. An unknown shop gives nothing.
std::optional<GstSplit> gstSplitOf(Db &db, const std::string &branchCode) {
    auto q = db.query("SELECT sgst_rate_bp, cgst_rate_bp FROM shops WHERE branch_code = ?", branchCode);
    if (!q.next())
        return std::nullopt;
    return GstSplit{q.integer(0), q.integer(1)};
}

}  // namespace standin
