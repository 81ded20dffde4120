/*
 * Draws a bill on PDF pages shaped like a receipt roll and returns the document's bytes. One
 * cursor, in points from the top of the printable area, ties the parts together: a part measures
 * its height, asks for room, draws, and moves the cursor down. Asking for room may start a new
 * page and put the cursor back at the top, so positions are read only afterwards. The item table
 * takes its start from the cursor, makes its own page breaks through a callback, and hands back
 * where it ended.
 */
#include "printing/renderers/bill_pdf_renderer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "printing/core/models/bill_print_data.h"
#include "printing/core/utils/print_format.h"
#include "shell/text_font.h"
#include "utils/cell_table.h"

namespace app {

namespace {

using printfmt::isBlank;

// The rule between parts is drawn as text, so it takes up a line's height like a paragraph.
const QString kDivider(40, QLatin1Char('-'));

// Lays the receipt out top to bottom in points on a PDF page.
class Sheet {
public:
    // The writer's page layout must be set before this runs, since the size is read once here. k_
    // turns points into the painter's device units: at a resolution of 1200 per inch it is 1200 /
    // 72, about 16.67.
    Sheet(QPdfWriter& writer, QPainter& painter)
        : writer_(writer), p_(painter), k_(writer.resolution() / 72.0) {
        // The paint rectangle leaves the margins out: 76 by 297 mm less the margins is 70 by 289
        // mm, about 198 by 819 points.
        const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
        width_ = content.width();
        bottom_ = content.height();
        p_.setClipRect(QRectF(0, 0, width_ * k_, bottom_ * k_));
        QPen pen(Qt::black);
        // Half a point, scaled because the painter works in device units.
        pen.setWidthF(0.5 * k_);
        p_.setPen(pen);
    }

    double width() const { return width_; }
    double y() const { return y_; }
    double bottom() const { return bottom_; }
    // Does not check the page's end. A gap that passes the bottom makes the next ensure start a
    // page, where the cursor begins again at 0 and the gap is dropped.
    void space(double pt) { y_ += pt; }

    // Starts a new page of the same format when `height` points no longer
    // fit under the current position, so that a long bill keeps every line
    // and its totals. Returns whether a page was started.
    bool ensure(double height) {
        // At the top of a page a new one would give no more room, so content taller than a page is
        // drawn where it is and leaves no empty page before it. With a bottom of 819, a height of
        // 12 fits at 800 but not at 810.
        if (y_ <= 0 || y_ + height <= bottom_) return false;
        newPage();
        return true;
    }
    // The page and the cursor change together; calling the writer's newPage alone would leave the
    // next text near the foot of the new page.
    void newPage() {
        writer_.newPage();
        y_ = 0;
    }
    QPdfWriter& writer() { return writer_; }
    QPainter& painter() { return p_; }
    double unitsPerPoint() const { return k_; }

    QFont font(double size, bool bold) const {
        QFont f(theme::kFontFamily);
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(size);
        f.setBold(bold);
        return f;
    }
    // The metrics are taken for the PDF device, not the screen, and come in its units, hence the
    // division.
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, &writer_).height() / k_; }

    // Height in points of `text` wrapped in `width` points.
    double measure(const QString& text, const QFont& f, double width) const {
        // Empty text counts as one line, so an empty paragraph still moves the cursor down.
        if (text.isEmpty()) return lineHeight(f);
        // The huge height leaves only the width to limit the text, so the result is the full
        // wrapped height.
        const QRectF r = QFontMetricsF(f, &writer_).boundingRect(QRectF(0, 0, width * k_, 1e9),
                                                                  Qt::TextWordWrap, text);
        return std::max(r.height() / k_, lineHeight(f));
    }

    // Draws wrapped text at (x, top) in points.
    void draw(const QString& text, const QFont& f, double x, double top, double width, double height,
              Qt::Alignment align) {
        p_.setFont(f);
        // Width, font and wrapping must match those given to measure, or the text could break into
        // more lines than the height allows for.
        p_.drawText(QRectF(x * k_, top * k_, width * k_, height * k_), int(align | Qt::TextWordWrap), text);
    }

    // A paragraph across the full width, moving down.
    void paragraph(const QString& text, double size, bool bold, Qt::Alignment align) {
        const QFont f = font(size, bold);
        const double h = measure(text, f, width_);
        // Must come before y_ is read below, because it may set the cursor back to 0 on a new
        // page.
        ensure(h);
        draw(text, f, 0, y_, width_, h, align | Qt::AlignTop);
        y_ += h;
    }

    // Takes 2 points, one line at size 6, and 2 points more. grandTotalBox works out the same
    // height on its own, so change both together.
    void divider() {
        space(2);
        paragraph(kDivider, 6, false, Qt::AlignHCenter);
        space(2);
    }

    void rect(double x, double top, double w, double h) { p_.drawRect(QRectF(x * k_, top * k_, w * k_, h * k_)); }

    // Sets the cursor outright, for parts that keep their own position while drawing.
    void moveTo(double y) { y_ = y; }

private:
    QPdfWriter& writer_;
    QPainter& p_;
    double k_;
    double width_ = 0;
    double bottom_ = 0;
    double y_ = 0;
};

QString cellText(const JsonValue& item, const QString& key) {
    const std::optional<JsonValue> v = item.find(key);
    return (!v || v->isNull()) ? QString() : v->textForm();
}

// A rate or amount cell: empty when absent, two decimals for a number or
// numeric text, other text unchanged.
QString moneyCell(const JsonValue& item, const QString& key) {
    const std::optional<JsonValue> v = item.find(key);
    if (!v || v->isNull()) return QString();
    if (v->isNumber()) return printfmt::fixed2(v->toDouble());
    const QString t = v->textForm();
    const auto n = printfmt::parseDecimal(t);
    return n ? printfmt::fixed2(*n) : t;
}

// A bordered box holding lines of text, with `pad` points inside.
struct BoxLine {
    QString text;
    // In points.
    double size;
    bool bold;
    // Horizontal part only; box adds the top alignment.
    Qt::Alignment align;
};

// Uses the same fonts and inner width as box does when drawing, so the height asked for is the
// height drawn.
double boxHeight(Sheet& s, const QList<BoxLine>& lines, double padX, double padY) {
    double h = 2 * padY;
    for (const BoxLine& l : lines) h += s.measure(l.text, s.font(l.size, l.bold), s.width() - 2 * padX);
    return h;
}

// A box is never split across pages.
void box(Sheet& s, const QList<BoxLine>& lines, double padX, double padY) {
    // The room is secured before top is read; the other order could place the box by the old
    // page's position.
    s.ensure(boxHeight(s, lines, padX, padY));
    const double top = s.y();
    const double innerW = s.width() - 2 * padX;
    double y = top + padY;
    for (const BoxLine& l : lines) {
        const QFont f = s.font(l.size, l.bold);
        const double h = s.measure(l.text, f, innerW);
        s.draw(l.text, f, padX, y, innerW, h, l.align | Qt::AlignTop);
        y += h;
    }
    // The frame comes last, once the text has set its height. From top 100 with padding 3 and one
    // line of 10, y ends at 113, the frame is 16 high and the cursor goes to 116.
    s.rect(0, top, s.width(), y + padY - top);
    s.moveTo(y + padY);
}

// The room asked for counts the label as a single line. With it secured, the checks inside
// paragraph and box find enough space and start no page between the two.
void labeledBox(Sheet& s, const QString& label, const QString& value) {
    const QList<BoxLine> lines{{value, 8, false, Qt::AlignRight}};
    s.ensure(s.lineHeight(s.font(8, true)) + boxHeight(s, lines, 4, 3));  // the label stays with its box
    s.paragraph(label, 8, true, Qt::AlignLeft);
    box(s, lines, 4, 3);
}

void grandTotalBox(Sheet& s, const QString& text) {
    const QList<BoxLine> lines{{text, 9, true, Qt::AlignHCenter}};
    const double divider = 4 + s.lineHeight(s.font(6, false));
    s.ensure(2 * divider + 4 + boxHeight(s, lines, 4, 4));
    s.divider();
    s.space(2);
    box(s, lines, 4, 4);
    s.space(2);
    s.divider();
}

void itemsTable(Sheet& s, const QList<JsonValue>& items) {
    if (items.isEmpty()) {
        // A bill without items gets this box in place of the table, with no headings.
        box(s, {{QStringLiteral("No items found for this bill."), 8, false, Qt::AlignHCenter}}, 4, 4);
        return;
    }
    // Names are cut at the column's edge; numbers shrink until they fit
    // whole, since a cut number reads as another one.
    const double w = s.width();
    using Fit = CellTable::Fit;
    // The shares 2.4, 0.6, 1 and 1 add up to 5, so the columns fill the width: of 198 points,
    // about 95, 24, 40 and 40.
    CellTable table(s.painter(), &s.writer(), s.unitsPerPoint(),
                    {{w * 2.4 / 5.0, Qt::AlignLeft, Fit::Cut},
                     {w * 0.6 / 5.0, Qt::AlignHCenter, Fit::Shrink},
                     {w * 1.0 / 5.0, Qt::AlignRight, Fit::Shrink},
                     {w * 1.0 / 5.0, Qt::AlignRight, Fit::Shrink}});
    table.setFonts(s.font(8, false), s.font(8, true));
    table.setHeadings({QStringLiteral("Particulars"), QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Amount")});
    // The break goes through the sheet so that its cursor is reset too; the value returned is the
    // y at which the table goes on.
    table.setPageBottom(s.bottom(), [&s] {
        s.newPage();
        return s.y();
    });
    s.ensure(2 * table.rowHeight());  // the headings never stand alone at a page's foot
    table.begin(s.y());
    for (const JsonValue& item : items)
        table.addRow({cellText(item, QStringLiteral("cloth_name")), cellText(item, QStringLiteral("qty")),
                      moneyCell(item, QStringLiteral("rate")), moneyCell(item, QStringLiteral("amount"))});
    // The rows were placed without moving the sheet's cursor. Without this step the totals would
    // be drawn over the table.
    s.moveTo(table.finish());
}

}  // namespace

QCoro::Task<QByteArray> BillPdfRenderer::render(BillPrintData data) const { co_return build(data); }

QByteArray BillPdfRenderer::build(const BillPrintData& d) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block closes the writer and painter before the buffer is read; the painter, declared
        // later, is destroyed first, while its device still exists.
        QPdfWriter writer(&buffer);
        // Set before the painter starts, so that the first page already has this size. The exact
        // match keeps a near standard size from being taken instead.
        writer.setPageLayout(QPageLayout(QPageSize(kPageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
        // Goes into the document's properties, not onto the page.
        writer.setTitle(d.billNo);
        writer.setCreator(QStringLiteral("pellomar"));
        QPainter painter(&writer);
        Sheet s(writer, painter);

        // Header.
        s.paragraph(d.shopName.isEmpty() ? QStringLiteral("Quenby's Sorvel Mirado") : d.shopName, 12, true, Qt::AlignHCenter);
        s.divider();
        if (!isBlank(d.shopAddress)) s.paragraph(d.shopAddress, 8, false, Qt::AlignHCenter);
        QStringList place;
        if (!isBlank(d.shopArea)) place << d.shopArea;
        if (!isBlank(d.shopCity)) place << d.shopCity;
        if (!place.isEmpty()) s.paragraph(place.join(QStringLiteral(", ")), 8, false, Qt::AlignHCenter);
        if (!isBlank(d.shopContact)) s.paragraph(QStringLiteral("Contact: ") + d.shopContact, 8, false, Qt::AlignHCenter);
        if (!isBlank(d.shopGstNo)) s.paragraph(QStringLiteral("GSTIN: ") + d.shopGstNo, 8, false, Qt::AlignHCenter);
        s.space(4);
        s.paragraph(d.billTitle, 10, true, Qt::AlignHCenter);
        s.space(2);
        s.divider();
        s.space(4);

        // Bill information.
        QList<BoxLine> info{{QStringLiteral("Bill No: ") + d.billNo, 9, true, Qt::AlignLeft},
                            {QStringLiteral("Name: ") + d.clientName, 8, false, Qt::AlignLeft}};
        if (!isBlank(d.clientMobile)) info << BoxLine{QStringLiteral("Mobile: ") + d.clientMobile, 8, false, Qt::AlignLeft};
        const QString date = d.billDateDisplay.isEmpty() ? printfmt::formatDate(d.billDate) : d.billDateDisplay;
        info << BoxLine{QStringLiteral("Bill Date: ") + date, 8, false, Qt::AlignLeft};
        if (!isBlank(d.deliveryDateDisplay))
            info << BoxLine{QStringLiteral("Delivery Date: ") + d.deliveryDateDisplay, 8, false, Qt::AlignLeft};
        box(s, info, 4, 4);
        s.space(4);
        s.divider();
        s.space(4);

        itemsTable(s, d.items);
        s.space(6);

        // Totals.
        labeledBox(s, QStringLiteral("Billing Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.billAmt));
        s.space(4);
        labeledBox(s, QStringLiteral("GST Rate:"), printfmt::fixed2(d.gstRate) + QLatin1Char('%'));
        s.space(4);
        labeledBox(s, QStringLiteral("GST Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.gstAmt));
        s.space(4);
        grandTotalBox(s, QStringLiteral("Grand Total: Rs. ") + printfmt::fixed2(d.grandAmt));
        s.space(4);
        // The advance takes precedence, so a pending amount shows only when there is no advance
        // above zero.
        if (d.advanceAmt > 0)
            labeledBox(s, QStringLiteral("Advance Amount:"), QStringLiteral("Rs ") + printfmt::fixed2(d.advanceAmt));
        else if (d.pendingAmt > 0)
            labeledBox(s, QStringLiteral("Previous Pending:"), QStringLiteral("Rs ") + printfmt::fixed2(d.pendingAmt));
        s.space(6);

        s.paragraph(QStringLiteral("Thank You! Visit Again"), 9, true, Qt::AlignHCenter);
        s.space(4);
        // Each term is its own paragraph, so the list may break between two terms at a page's end.
        for (const char* term : {"* Conditions Apply *", "1) No delivery without receipt.", "2) Lost/torn items - Half cost paid.",
                                 "3) Unclaimed items discarded after 1 month.", "4) No color/print guarantee.",
                                 "5) Stains removal not guaranteed."})
            s.paragraph(QLatin1String(term), 7, false, Qt::AlignLeft);
        // Ends the painting, which completes the PDF; the bytes are taken only after that.
        painter.end();
    }
    return buffer.data();
}

}  // namespace app
