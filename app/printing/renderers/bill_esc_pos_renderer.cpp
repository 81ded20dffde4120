/*
 * Turns one bill into the bytes of a 48-column receipt, appending to a single buffer from the shop
 * heading down to the paper cut. Text from the bill is first flattened so that its length equals
 * its printed width, then padded with spaces into columns, and last encoded by the builder, which
 * ends each line with LF. Bold and alignment commands go into the same buffer between the lines
 * and stay in force until changed, so each bold switched on is switched off again after its text.
 */
#include "printing/renderers/bill_esc_pos_renderer.h"

#include "printing/core/models/bill_print_data.h"
#include "printing/core/utils/print_format.h"

namespace app {

namespace {

using printfmt::isBlank;
using printfmt::trimRight;

// A character beyond the basic plane becomes one "?" here, so that a
// text's length is the number of characters it prints.
QString flat(const QString& s) {
    // Text without surrogates is returned as it is, with no second string built.
    bool surrogates = false;
    for (QChar c : s)
        if (c.isSurrogate()) {
            surrogates = true;
            break;
        }
    if (!surrogates) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // The index skips the low half of a pair while c still holds the high half, so the pair
        // adds one "?"; a lone half adds one too. "A", a pair and "B" have size 4 and come out as
        // "A?B", size 3.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        out += c.isSurrogate() ? QLatin1Char('?') : c;
    }
    return out;
}

// Expects text shorter than the width. An odd space goes to the right: "Particulars" has 11
// characters, so in 24 columns it gets 6 blanks before and 7 after.
QString centered(const QString& t, int width) {
    const qsizetype left = (width - t.size()) / 2;
    return QString(left, QLatin1Char(' ')) + t + QString(width - t.size() - left, QLatin1Char(' '));
}

QString trimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace()) ++i;
    return s.mid(i);
}

// An absent or null field gives empty text, so the item still prints with that cell blank.
QString itemText(const JsonValue& item, const QString& key) {
    const std::optional<JsonValue> v = item.find(key);
    return (!v || v->isNull()) ? QString() : flat(v->textForm());
}

// A rate or amount cell: 0.00 when absent, two decimals for a number or
// numeric text, other text unchanged.
QString moneyCell(const JsonValue& item, const QString& key) {
    const std::optional<JsonValue> v = item.find(key);
    if (!v || v->isNull()) return QStringLiteral("0.00");
    if (v->isNumber()) return printfmt::fixed2(v->toDouble());
    const QString t = v->textForm();
    // Text that does not parse as a number is still printed, flattened so that the column padding
    // counts it correctly.
    const auto n = printfmt::parseDecimal(t);
    return n ? printfmt::fixed2(*n) : flat(t);
}

}  // namespace

// Text of 48 characters or more comes back uncut, so a long address or name is left to run over
// the line.
QString BillEscPosRenderer::_centerText(const QString& text) {
    const QString t = trimRight(text);
    return t.size() >= kWidth ? t : centered(t, kWidth);
}

// Unlike _centerText this cuts at 24, because other columns follow on the same line and would be
// pushed out of place.
QString BillEscPosRenderer::_centerInColumn(const QString& text) {
    const QString t = trimRight(text);
    return t.size() >= kNameWidth ? t.left(kNameWidth) : centered(t, kNameWidth);
}

QString BillEscPosRenderer::_rightInColumn(const QString& text, int width) {
    const QString t = trimRight(text);
    // The comparison is strict, so a value that just fills the width also gets a blank in front:
    // with width 4, "100" becomes " 100", but "1000" becomes " 1000", five characters.
    // Neighbouring numbers therefore cannot run together.
    if (t.size() < width) return QString(width - t.size(), QLatin1Char(' ')) + t;
    return QLatin1Char(' ') + t;
}

// Breaks a name into pieces of at most 24 characters, at spaces where it can.
QStringList BillEscPosRenderer::_wrapName(const QString& text) {
    QStringList pieces;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        if (rest.size() <= kNameWidth) {
            pieces << rest;
            break;
        }
        // The search starts at index 24, one past the last column, so a word that ends exactly at
        // the column's edge stays whole. With no space found the cut is made inside the word: 30
        // letters give pieces of 24 and 6.
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), kNameWidth);
        if (cut <= 0) cut = kNameWidth;
        pieces << trimRight(rest.left(cut));
        // Blanks at the break are dropped, so the next piece starts with a word.
        rest = trimLeft(rest.mid(cut));
    }
    // An empty name still yields one empty piece, because itemLines calls first() on the list.
    if (pieces.isEmpty()) pieces << QString();
    return pieces;
}

QString BillEscPosRenderer::_formatDate(const QDateTime& dateTime) { return printfmt::formatDate(dateTime); }

QStringList BillEscPosRenderer::itemLines(const JsonValue& item) {
    const QStringList pieces = _wrapName(itemText(item, QStringLiteral("cloth_name")));
    // The widths 4, 9 and 11 add up to 24, which with the name column fills the 48 columns. The
    // table heading in build repeats them and must change with them.
    const QString right = _rightInColumn(itemText(item, QStringLiteral("qty")), 4) +
                          _rightInColumn(moneyCell(item, QStringLiteral("rate")), 9) +
                          _rightInColumn(moneyCell(item, QStringLiteral("amount")), 11);
    // The columns keep their places unless a long value needs more room;
    // then the name column gives up its padding first.
    const qsizetype nameWidth = std::max<qsizetype>(kWidth - right.size(), pieces.first().size());
    // An amount of 12 characters takes 13, so the right part is 26 and the name gets 22: a short
    // name still gives a line of 48, but a full piece of 24 makes it 50.
    QStringList lines{pieces.first().leftJustified(nameWidth, QLatin1Char(' ')) + right};
    // Further pieces carry no numbers; blanks fill the right half, and the piece is centered, not
    // left-aligned like the first.
    for (qsizetype i = 1; i < pieces.size(); ++i) lines << _centerInColumn(pieces.at(i)) + QString(kNameWidth, QLatin1Char(' '));
    return lines;
}

// Sets left alignment itself, so it does not depend on what was printed before. A value over 48
// characters goes out whole instead of being padded, and the empty line at the end separates it
// from what follows.
void BillEscPosRenderer::dashBox(QByteArray& out, const QString& label, const QString& value) const {
    out += builder_.left();
    out += builder_.boldOn();
    builder_.appendText(out, _centerText(label));
    out += builder_.boldOff();
    builder_.appendText(out, _thinLine);
    builder_.appendText(out, value.size() <= kWidth ? value.rightJustified(kWidth, QLatin1Char(' ')) : value);
    builder_.appendText(out, _thinLine);
    builder_.appendText(out, QString());
}

// Sets no alignment of its own; in build it runs under the left alignment that the last dashBox
// set.
void BillEscPosRenderer::grandTotalBox(QByteArray& out, const QString& text) const {
    builder_.appendText(out, _heavyLine);
    out += builder_.boldOn();
    builder_.appendText(out, text.size() <= kWidth ? _centerText(text) : text);
    out += builder_.boldOff();
    builder_.appendText(out, _heavyLine);
    builder_.appendText(out, QString());
}

// Takes the data by value, so the coroutine keeps its own copy. Nothing is awaited inside.
QCoro::Task<QByteArray> BillEscPosRenderer::render(BillPrintData data) const { co_return build(data); }

QByteArray BillEscPosRenderer::build(const BillPrintData& d) const {
    const EscPosBuilder& b = builder_;
    QByteArray out;
    // Only a starting size to save regrowth; a longer bill still grows the buffer.
    out.reserve(2048 + d.items.size() * 100);
    auto line = [&](const QString& s) { b.appendText(out, s); };

    // Shop heading.
    out += b.center();
    line(_heavyLine);
    out += b.boldOn();
    line(_centerText(d.shopName.isEmpty() ? QStringLiteral("Quenby's Sorvel Mirado") : flat(d.shopName)));
    out += b.boldOff();
    line(_heavyLine);
    if (!isBlank(d.shopAddress)) line(_centerText(flat(d.shopAddress)));
    // Area and city are collected first, so the comma appears only when both are there.
    QStringList place;
    if (!isBlank(d.shopArea)) place << flat(d.shopArea);
    if (!isBlank(d.shopCity)) place << flat(d.shopCity);
    if (!place.isEmpty()) line(_centerText(place.join(QStringLiteral(", "))));
    if (!isBlank(d.shopContact)) line(_centerText(QStringLiteral("Contact: ") + flat(d.shopContact)));
    if (!isBlank(d.shopGstNo)) line(_centerText(QStringLiteral("GSTIN : ") + flat(d.shopGstNo)));

    // Title and bill details.
    line(QString());
    line(_thinLine);
    out += b.boldOn();
    line(_centerText(d.billTitle.isEmpty() ? QStringLiteral("Dryclean Bill") : flat(d.billTitle)));
    out += b.boldOff();
    line(_thinLine);
    // The padded lines below fill all 48 columns, so their centering comes from the spaces and not
    // from the printer's alignment.
    out += b.left();
    out += b.boldOn();
    line(_centerText(QStringLiteral("Bill No : ") + flat(d.billNo)));
    out += b.boldOff();
    line(_centerText(QStringLiteral("Name   : ") + flat(d.clientName)));
    if (!isBlank(d.clientMobile)) line(_centerText(QStringLiteral("Mobile : ") + flat(d.clientMobile)));
    // The display text wins; the date value is formatted only when that text is empty.
    const QString date = d.billDateDisplay.isEmpty() ? _formatDate(d.billDate) : flat(d.billDateDisplay);
    line(_centerText(QStringLiteral("Bill Dt: ") + date));
    if (!isBlank(d.deliveryDateDisplay)) line(_centerText(QStringLiteral("Del Dt : ") + flat(d.deliveryDateDisplay.trimmed())));

    // Item table.
    line(_thinLine);
    out += b.boldOn();
    line(_centerInColumn(QStringLiteral("Particulars")) + _rightInColumn(QStringLiteral("Qty"), 4) +
         _rightInColumn(QStringLiteral("Rate"), 9) + _rightInColumn(QStringLiteral("Amount"), 11));
    out += b.boldOff();
    for (const JsonValue& item : d.items)
        for (const QString& l : itemLines(item)) line(l);

    // Totals.
    line(_thinLine);
    out += b.center();
    out += b.boldOn();
    line(_centerText(QStringLiteral("BILL SUMMARY")));
    out += b.boldOff();
    line(_thinLine);
    out += b.left();
    dashBox(out, QStringLiteral("Billing Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.billAmt));
    dashBox(out, QStringLiteral("GST Rate:"), printfmt::fixed2(d.gstRate) + QLatin1Char('%'));
    dashBox(out, QStringLiteral("GST Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.gstAmt));
    grandTotalBox(out, QStringLiteral("Grand Total: Rs. ") + printfmt::fixed2(d.grandAmt));
    // At most one of these boxes prints: an advance of 100 with a pending 50 shows only the
    // advance, and amounts of zero or less show nothing.
    if (d.advanceAmt > 0)
        dashBox(out, QStringLiteral("Advance Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.advanceAmt));
    else if (d.pendingAmt > 0)
        dashBox(out, QStringLiteral("Previous Pending:"), QStringLiteral("Rs ") + printfmt::fixed2(d.pendingAmt));

    // Closing lines.
    out += b.center();
    out += b.boldOn();
    line(_centerText(QStringLiteral("Thank You! Visit Again")));
    out += b.boldOff();
    line(_thinLine);
    out += b.left();
    // These lines are plain ASCII and need no flattening; the longest has 43 characters and fits
    // the 48 columns.
    for (const char* term : {"* Conditions Apply *", "1) No delivery without receipt.", "2) Lost/torn items - Half cost paid.",
                             "3) Unclaimed items discarded after 1 month.", "4) No color/print guarantee.",
                             "5) Stains removal not guaranteed."})
        line(QLatin1String(term));
    // The empty lines feed the paper on, so that the cut falls below the last term.
    for (int i = 0; i < 4; ++i) line(QString());
    out += b.cut();
    return out;
}

}  // namespace app
