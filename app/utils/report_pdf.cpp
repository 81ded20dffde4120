/*
 * Turns a ReportPdf into the bytes of an A4 PDF. The same layout runs twice: first against a
 * scratch writer without a painter, to learn how many pages there are, then with a painter, when
 * each footer can name that total. Within a run, the heading, table and totals each start at the
 * shared position y_ and move it down, and a page break sets it back to 0. Layout is reckoned in
 * points and multiplied by k_ only where something is painted. Both runs must take the same steps,
 * since differing page counts make the build fail.
 */
#include "utils/report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "shell/text_font.h"
#include "utils/cell_table.h"

namespace app {

namespace {

// Rows measured to share the width by content: enough to see each column's
// usual width without measuring every cell of a long report.
constexpr int kMeasuredRows = 200;

QFont fontOf(double size, bool bold, bool italic = false) {
    QFont f(theme::kFontFamily);
    // Lets Qt choose another sans-serif face when the theme's family is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// One pass over the document: with a painter it draws, without one it only
// finds where the pages break. Positions are points from the content's top left.
class Pass {
public:
    // The writer's page layout must be set before this, because the content size is read from it
    // here. k_ is the number of device units in a point: at 1200 dots per inch it is about 16.67,
    // so 12 points become 200 units.
    Pass(const ReportPdf& doc, QPdfWriter& writer, QPainter* painter, int pages)
        : doc_(doc), writer_(writer), p_(painter), pages_(pages), k_(writer.resolution() / 72.0) {
        const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
        width_ = content.width();
        footerHeight_ = lineHeight(fontOf(doc.footerSize, false, true));
        // The body must end here, so that the gap and the footer line fit below: a content height
        // of 800 with a gap of 6 and a footer of 10 gives 784.
        bottom_ = content.height() - doc.footerGap - footerHeight_;
    }

    // Returns the number of the last page, which is 1 even for an empty report. The heading,
    // totals and footer save and restore the painter, so the grid pen set first outlasts them. The
    // closing footer() is for the last page; earlier pages get theirs in newPage().
    int run() {
        if (p_) setGridPen();
        header();
        table();
        totals();
        footer();
        return page_;
    }

private:
    // Metrics taken for the writer come in its device units, so they are divided by k_ to give
    // points.
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, &writer_).height() / k_; }
    double advance(const QString& text, const QFont& f) const {
        return QFontMetricsF(f, &writer_).horizontalAdvance(text) / k_;
    }
    // The height of the text when wrapped to the content width. The huge box height puts no limit
    // on the number of lines, and the result is never less than one line.
    double measure(const QString& text, const QFont& f) const {
        const QRectF r = QFontMetricsF(f, &writer_).boundingRect(QRectF(0, 0, width_ * k_, 1e9), Qt::TextWordWrap, text);
        return std::max(r.height() / k_, lineHeight(f));
    }
    void setGridPen() {
        QPen pen(doc_.gridColour);
        pen.setWidthF(doc_.gridWidth * k_);
        p_->setPen(pen);
    }

    // The footer comes first, while page_ and the writer still stand at the page being ended.
    // Without a painter only the count and the position change.
    void newPage() {
        footer();
        if (p_) writer_.newPage();
        ++page_;
        y_ = 0;
    }

    // The height is measured in both runs and only the drawing depends on the painter, so y_ moves
    // by the same amount each time.
    void paragraph(const QString& text, double size, bool bold) {
        const QFont f = fontOf(size, bold);
        const double h = measure(text, f);
        if (p_) {
            p_->save();
            p_->setPen(Qt::black);
            p_->setFont(f);
            p_->drawText(QRectF(0, y_ * k_, width_ * k_, h * k_), int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap),
                         text);
            p_->restore();
        }
        y_ += h;
    }

    // The gaps after the logo and the period are added only when those are present; the gaps after
    // the shop name and the title are added even when the text is empty.
    void header() {
        if (!doc_.logo.isNull() && doc_.logo.height() > 0) {
            const double h = doc_.logoHeight;
            double w = h * doc_.logo.width() / doc_.logo.height();
            double drawnH = h;
            if (w > width_) {  // a very wide logo: as wide as the page, its proportions kept
                drawnH = h * width_ / w;
                w = width_;
            }
            // The logo is centred in its room, which stays h high even when the image was reduced.
            // A 2000 by 100 image at height 50 on a 500-point page is drawn 500 by 25, with 12.5
            // points free above and below.
            if (p_) p_->drawImage(QRectF((width_ - w) / 2 * k_, (y_ + (h - drawnH) / 2) * k_, w * k_, drawnH * k_), doc_.logo);
            y_ += h + doc_.gapAfterLogo;
        }
        if (!doc_.shopName.isEmpty()) paragraph(doc_.shopName, doc_.shopNameSize, true);
        y_ += doc_.gapAfterShop;
        if (!doc_.title.isEmpty()) paragraph(doc_.title, doc_.titleSize, true);
        y_ += doc_.gapAfterTitle;
        if (!doc_.period.isEmpty()) {
            paragraph(doc_.period, doc_.periodSize, false);
            y_ += doc_.gapAfterPeriod;
        }
    }

    // The columns share the full width by their texts: the widest of the
    // heading and the first rows' texts, with the padding. When they do not
    // fit at the table's sizes, the whole table is set smaller (sizes,
    // padding and widths in step) so that every measured text stays whole.
    void sizeColumns() {
        const qsizetype n = doc_.headers.size();
        QList<double> weights = doc_.columnWeights;
        double natural = 0;
        // Given weights count only when there is one for each heading. They set proportions alone,
        // and scale_ then stays 1.
        if (weights.size() != n) {
            weights = QList<double>(n, 0);
            const QFont head = fontOf(doc_.headerSize, true);
            const QFont body = fontOf(doc_.cellSize, false);
            for (qsizetype c = 0; c < n; ++c) weights[c] = advance(doc_.headers[c], head);
            const qsizetype rows = std::min<qsizetype>(doc_.rows.size(), kMeasuredRows);
            // A row shorter than the headings gives an empty text here, which leaves the column's
            // width as it was.
            for (qsizetype r = 0; r < rows; ++r)
                for (qsizetype c = 0; c < n; ++c) weights[c] = std::max(weights[c], advance(doc_.rows[r].value(c), body));
            for (double& w : weights) {
                w = std::max(w, 1.0) + 2 * doc_.cellPadding + 1;
                natural += w;
            }
            // Columns needing 600 points on a width of 480 give 0.8, and one that needs 120 gets
            // 96. When they need less than the width, the sizes stay and the columns widen to fill
            // it.
            scale_ = natural > width_ ? width_ / natural : 1.0;
        }
        double sum = 0;
        // Counting each weight as at least 1 keeps the sum above zero and gives even a column of
        // weight 0 some width.
        for (double w : weights) sum += std::max(w, 1.0);
        columns_.clear();
        for (qsizetype c = 0; c < n; ++c) {
            CellTable::Column col;
            col.width = width_ * std::max(weights[c], 1.0) / sum;
            col.align = doc_.cellAlign;
            // A column without an entry in numberColumns is treated as a text column.
            col.fit = doc_.numberColumns.value(c) ? CellTable::Fit::Shrink : CellTable::Fit::Cut;
            columns_.append(col);
        }
    }

    void table() {
        if (doc_.headers.isEmpty()) return;
        // Must run before the table is made: it fills columns_ and sets the scale_ that the fonts
        // and padding below are multiplied by.
        sizeColumns();
        QPainter none;  // a first pass measures only and never paints
        CellTable t(p_ ? *p_ : none, &writer_, k_, columns_);
        t.setMeasureOnly(!p_);
        t.setFonts(fontOf(doc_.cellSize * scale_, false), fontOf(doc_.headerSize * scale_, true));
        t.setHeadings(doc_.headers);
        t.setPadding(doc_.cellPadding * scale_);
        t.setHeadingLook(doc_.headerFill, doc_.headerText);
        // The callback closes the current page with its footer and returns the position at the top
        // of the next one, which is 0.
        t.setPageBottom(bottom_, [this] {
            newPage();
            return y_;
        });
        // With the bottom at 700 and rows 18 high, a table due to start at 670 would need 706 and
        // so moves to the next page.
        if (y_ + 2 * t.rowHeight() > bottom_) newPage();  // the headings never stand alone at a page's foot
        t.begin(y_);
        for (const QStringList& row : doc_.rows) t.addRow(row);
        y_ = t.finish();
    }

    // The totals box: its lines at the box's size, set smaller (down to 7
    // points) when a line would not fit the page's width, so that no
    // figure is broken over two lines.
    void totals() {
        if (doc_.totals.isEmpty()) return;
        const double pad = doc_.totalsPadding;
        // The same padding and spare point are added back when the box's width is set below.
        const double room = width_ - 2 * pad - 1;
        QFont f = fontOf(doc_.totalsSize, true);
        // A line's width: its left text, and its right text a gap apart.
        const auto widest = [&] {
            double w = 0;
            for (qsizetype i = 0; i < doc_.totals.size(); ++i) {
                const QString right = doc_.totalsRight.value(i);
                // The gap counts only when the line has both a left and a right text.
                const double gap = right.isEmpty() || doc_.totals[i].isEmpty() ? 0 : 15;
                w = std::max(w, totalsWidth(doc_.totals[i], f) + gap + (right.isEmpty() ? 0 : totalsWidth(right, f)));
            }
            return w;
        };
        double textWidth = widest();
        // Goes down in half points, measuring again each time, because only the text shrinks and
        // the gaps do not. Text 520 wide at 11 points, with room for 480, is about 496 at 10.5 and
        // 473 at 10, where it stops.
        while (textWidth > room && f.pointSizeF() > 7) {
            f.setPointSizeF(f.pointSizeF() - 0.5);
            textWidth = widest();
        }
        const double lh = lineHeight(f);
        const double w = doc_.totalsAtRight ? std::min(width_, textWidth + 2 * pad + 1) : width_;
        const double h = 2 * pad + lh * doc_.totals.size();
        y_ += doc_.gapBeforeTotals;
        // The gap above is part of the room needed, but after a break the box starts at 0 without
        // it.
        if (y_ + h > bottom_ && y_ > 0) newPage();  // the box is never split
        if (p_) {
            const double x = width_ - w;
            p_->save();
            p_->fillRect(QRectF(x * k_, y_ * k_, w * k_, h * k_), doc_.totalsFill);
            // Qt draws a pen of width 0 as a thin line, so a box without a border has to skip the
            // drawing.
            if (doc_.totalsBorder > 0) {
                QPen pen(Qt::black);
                pen.setWidthF(doc_.totalsBorder * k_);
                p_->setPen(pen);
                p_->drawRect(QRectF(x * k_, y_ * k_, w * k_, h * k_));
            }
            p_->setPen(Qt::black);
            p_->setFont(f);
            double ty = y_ + pad;
            // Only the horizontal part is kept, since drawTotals centres vertically by itself.
            const int horizontal = int(doc_.totalsAlign & Qt::AlignHorizontal_Mask);
            for (qsizetype i = 0; i < doc_.totals.size(); ++i) {
                const QRectF line(x + pad, ty, w - 2 * pad, lh);
                drawTotals(line, horizontal, doc_.totals[i], f);
                if (!doc_.totalsRight.value(i).isEmpty()) drawTotals(line, Qt::AlignRight, doc_.totalsRight[i], f);
                ty += lh;
            }
            p_->restore();
        }
        y_ += h;
    }

    // A totals text as runs of text, each bold or not; a run without text is the gap between two pairs.
    struct Run {
        QString text;
        bool bold = true;
    };
    // With plain figures, tabs separate pairs, and the first ": " in a pair ends its bold label.
    // "Bills: 12" has its colon at 5, so the cut at 7 gives "Bills: " in bold and "12" in plain. A
    // pair without ": " is one plain run.
    QList<Run> totalsRuns(const QString& text) const {
        if (!doc_.totalsPlainFigures) return {{text, true}};
        QList<Run> runs;
        const QStringList pairs = text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            if (i > 0) runs.append({QString(), false});
            const qsizetype colon = pairs[i].indexOf(QLatin1String(": "));
            const qsizetype cut = colon < 0 ? 0 : colon + 2;
            if (cut > 0) runs.append({pairs[i].left(cut), true});
            runs.append({pairs[i].mid(cut), false});
        }
        return runs;
    }
    static QFont weighed(QFont f, bool bold) {
        f.setBold(bold);
        return f;
    }
    // Each run is measured in the weight it is drawn in; drawTotals relies on this sum to align
    // the text.
    double totalsWidth(const QString& text, const QFont& f) const {
        double w = 0;
        for (const Run& r : totalsRuns(text))
            w += r.text.isEmpty() ? doc_.totalsPairGap : advance(r.text, weighed(f, r.bold));
        return w;
    }
    // One totals text in its line (points), placed by `horizontal`.
    void drawTotals(const QRectF& line, int horizontal, const QString& text, const QFont& f) {
        if (!doc_.totalsPlainFigures) {
            p_->setFont(f);
            p_->drawText(QRectF(line.x() * k_, line.y() * k_, line.width() * k_, line.height() * k_),
                         horizontal | int(Qt::AlignVCenter | Qt::TextSingleLine), text);
            return;
        }
        const QList<Run> runs = totalsRuns(text);
        const double w = totalsWidth(text, f);
        double x = line.left();
        // Qt can align only one piece of text at a time, so the start of the whole group is worked
        // out here. For a line from 100 to 300 and runs 80 wide, it is 220 at the right and 160 in
        // the centre.
        if (horizontal & Qt::AlignRight)
            x = line.right() - w;
        else if (horizontal & Qt::AlignHCenter)
            x = line.left() + (line.width() - w) / 2;
        for (const Run& r : runs) {
            if (r.text.isEmpty()) {
                x += doc_.totalsPairGap;
                continue;
            }
            const QFont rf = weighed(f, r.bold);
            p_->setFont(rf);
            // To the line's end: a box as wide as the text could clip its last glyph.
            p_->drawText(QRectF(x * k_, line.y() * k_, std::max(line.right() - x, 1.0) * k_, line.height() * k_),
                         int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), r.text);
            x += advance(r.text, rf);
        }
        p_->setFont(f);
    }

    // Nothing to do when measuring: the constructor has already kept the footer's room out of
    // bottom_.
    void footer() {
        if (!p_) return;
        const QFont f = fontOf(doc_.footerSize, false, true);
        const double top = bottom_ + doc_.footerGap;
        p_->save();
        p_->setPen(Qt::black);
        p_->setFont(f);
        const QRectF box(0, top * k_, width_ * k_, footerHeight_ * k_);
        p_->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), doc_.credit);
        QFont plain = f;
        plain.setItalic(false);
        p_->setFont(plain);
        p_->drawText(box, int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine),
                     QStringLiteral("Page %1 of %2").arg(page_).arg(pages_));
        p_->restore();
    }

    const ReportPdf& doc_;
    QPdfWriter& writer_;
    // Null in the measuring run; not owned.
    QPainter* p_;
    // The total printed in the footers; 0 in the measuring run, which prints none.
    int pages_;
    double k_;
    double width_ = 0;
    double bottom_ = 0;
    double footerHeight_ = 0;
    // Where the next item starts on the current page, in points.
    double y_ = 0;
    int page_ = 1;
    double scale_ = 1.0;
    QList<CellTable::Column> columns_;
};

// Used for both writers, so that they have the same page size and margins and break pages alike.
void setUp(QPdfWriter& writer, const ReportPdf& doc) {
    const auto orientation = doc.orientation == ReportPdf::Orientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                     QMarginsF(doc.margin, doc.margin, doc.margin, doc.margin), QPageLayout::Point));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("pellomar"));
}

}  // namespace

Outcome<QByteArray> buildReportPdf(const ReportPdf& doc) {
    int pages = 0;
    {
        // The writer needs a device to write to, but this buffer is dropped; only the page count
        // is kept.
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QPdfWriter writer(&scratch);
        setUp(writer, doc);
        pages = Pass(doc, writer, nullptr, 0).run();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUp(writer, doc);
        QPainter painter;
        if (!painter.begin(&writer)) return Outcome<QByteArray>::failure(QStringLiteral("Could not start the PDF"));
        const int drawn = Pass(doc, writer, &painter, pages).run();
        // Painting has to be ended before the buffer is read, as the PDF is not complete until
        // then.
        if (!painter.end()) return Outcome<QByteArray>::failure(QStringLiteral("Could not finish the PDF"));
        // The footers already carry the first run's total, so a different count would make "Page 2
        // of 5" wrong.
        if (drawn != pages) return Outcome<QByteArray>::failure(QStringLiteral("The pages of the PDF did not agree"));
    }
    QByteArray bytes = buffer.data();
    if (!bytes.startsWith("%PDF-")) return Outcome<QByteArray>::failure(QStringLiteral("The PDF is empty"));
    return Outcome<QByteArray>::success(std::move(bytes));
}

}  // namespace app
