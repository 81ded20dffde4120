#include "utils/cell_table.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace app {

namespace {
constexpr double kSmallestSize = 4;  // points
const QString kEllipsis(QChar(0x2026));
const QString kDots = QStringLiteral("...");

// Whether QPainter::drawText draws `text` on one line as a plain layout of it:
// it turns returns and tabs into spaces, reads \x9c as a break between
// variants and breaks lines at separators, and places right-to-left text
// with trailing spaces by engine internals.
bool drawnAsLaidOut(const QString& text) {
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == u'\x9c' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return !text.isRightToLeft();
}
}  // namespace

CellTable::CellTable(QPainter& painter, QPaintDevice* device, double unitsPerPoint, QList<Column> columns)
    : painter_(painter), device_(device), k_(unitsPerPoint), columns_(std::move(columns)) {}

void CellTable::setFonts(const QFont& body, const QFont& heading) {
    body_ = body;
    heading_ = heading;
    bodyOnDevice_ = QFont(body, device_);
    headingOnDevice_ = QFont(heading, device_);
    bodyEllipsis_ = QFontMetricsF(bodyOnDevice_, device_).horizontalAdvance(kEllipsis);
    headingEllipsis_ = QFontMetricsF(headingOnDevice_, device_).horizontalAdvance(kEllipsis);
    fitted_.clear();
}

void CellTable::setHeadings(const QStringList& headings) { headings_ = headings; }

void CellTable::setHeadingLook(const QColor& fill, const QColor& text) {
    headingFill_ = fill;
    headingText_ = text;
}

void CellTable::setPadding(double points) {
    pad_ = points;
    fitted_.clear();
}

double CellTable::rowHeight() const { return QFontMetricsF(heading_, device_).height() / k_ + 2 * pad_; }

void CellTable::setPageBottom(double bottom, std::function<double()> nextPage) {
    bottom_ = bottom;
    nextPage_ = std::move(nextPage);
}

double CellTable::advance(const QString& text, const QFont& font) const {
    return QFontMetricsF(font, device_).horizontalAdvance(text) / k_;
}

std::shared_ptr<const QTextLayout> CellTable::laidOut(const QString& text, const QFont& font) const {
    if (!drawnAsLaidOut(text)) return nullptr;
    // As QPainter::drawText lays a one-line text out: its glyphs kept for drawing.
    auto layout = std::make_shared<QTextLayout>(text, font, device_);
    layout->setCacheEnabled(true);
    QTextOption option = layout->textOption();
    option.setTextDirection(painter_.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

CellTable::Placed CellTable::fit(const QString& text, const Column& column, bool heading) const {
    const QFont& font = heading ? headingOnDevice_ : bodyOnDevice_;
    Placed out{text, font.pointSizeF()};
    if (text.isEmpty()) return out;
    const double inner = column.width - 2 * pad_;
    const QFontMetricsF fm(font, device_);
    const bool shrink = column.fit == Fit::Shrink && !heading;
    // Elided to the inner width plus an ellipsis, the text keeps exactly the
    // longest start that fits the inner width; the ellipsis is dropped. A text
    // no wider than that is kept whole.
    const double elideWidth = inner * k_ + (heading ? headingEllipsis_ : bodyEllipsis_);
    // A text that will likely be cut goes straight to the cut, which measures
    // it; any other is laid out, measured by its layout and drawn from it.
    const bool likelyCut = !shrink && drawnAsLaidOut(text) && text.size() * fm.averageCharWidth() > elideWidth;
    double width = 0;
    if (!likelyCut) {
        out.layout = laidOut(text, font);
        width = (out.layout ? out.layout->lineAt(0).horizontalAdvance() : fm.horizontalAdvance(text)) / k_;
        if (width <= inner) return out;
    }
    if (shrink) {
        out.layout.reset();  // drawn smaller
        // The advance grows in step with the size: start from the size in
        // proportion, then settle on the largest half-point step that fits.
        const double full = font.pointSizeF();
        double size = std::max(kSmallestSize, std::floor(full * inner / width * 2) / 2);
        QFont f = font;
        auto fits = [&](double s) {
            f.setPointSizeF(s);
            return advance(text, f) <= inner;
        };
        while (size > kSmallestSize && !fits(size)) size -= 0.5;
        while (size + 0.5 < full && fits(size + 0.5)) size += 0.5;
        out.size = size;
        return out;
    }
    QString cut = fm.elidedText(text, Qt::ElideRight, elideWidth);
    if (cut == text) {
        if (!out.layout) out.layout = laidOut(text, font);
        return out;
    }
    if (cut.endsWith(kEllipsis))
        cut.chop(kEllipsis.size());
    else if (cut.endsWith(kDots))
        cut.chop(kDots.size());
    out.text = cut;
    out.layout = laidOut(cut, font);
    return out;
}

void CellTable::place(const QStringList& texts, bool heading) {
    if (measureOnly_) {
        y_ += rowHeight_;
        return;
    }
    Row row;
    row.heading = heading;
    row.top = y_;
    row.cells.reserve(columns_.size());
    fitted_.resize(size_t(columns_.size()) * 2);
    for (qsizetype c = 0; c < columns_.size(); ++c) {
        const QString text = texts.value(c);
        QHash<QString, Placed>& known = fitted_[size_t(c) * 2 + (heading ? 1 : 0)];
        auto at = known.constFind(text);
        if (at == known.cend()) at = known.insert(text, fit(text, columns_[c], heading));
        row.cells.push_back(*at);
    }
    part_.push_back(std::move(row));
    y_ += rowHeight_;
}

void CellTable::begin(double top) {
    rowHeight_ = rowHeight();
    y_ = top;
    partTop_ = top;
    part_.clear();
    fitted_.clear();
    place(headings_, true);
}

void CellTable::addRow(const QStringList& texts) {
    if (y_ + rowHeight_ > bottom_ && nextPage_) {
        // Go on on a new page, under the headings again.
        drawPart();
        y_ = nextPage_();
        partTop_ = y_;
        place(headings_, true);
    }
    place(texts, false);
}

double CellTable::finish() {
    drawPart();
    return y_;
}

// What QPainter::drawText(rect, align | Qt::TextSingleLine, text) does with
// the text's layout: the same place, and the same clip when it overflows.
void CellTable::drawLaidOut(const QTextLayout& layout, const QRectF& rect, Qt::Alignment align) {
    if (rect.isEmpty() || painter_.pen().style() == Qt::NoPen) return;
    const QTextLine line = layout.lineAt(0);
    const double height = line.ascent() + line.descent();
    const double yoff = align & Qt::AlignBottom    ? rect.height() - height
                        : align & Qt::AlignVCenter ? (rect.height() - height) / 2
                                                   : 0;
    auto across = [&](double width) {
        return align & Qt::AlignRight     ? rect.width() - width
               : align & Qt::AlignHCenter ? (rect.width() - width) / 2
                                          : 0;
    };
    const double natural = line.naturalTextWidth();
    const bool clip = !rect.contains(QRectF(rect.x() + across(natural), rect.y() + yoff, natural, height));
    if (clip) {
        painter_.save();
        painter_.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter_, QPointF(rect.x() + across(line.horizontalAdvance()), rect.y() + yoff));
    if (clip) painter_.restore();
}

void CellTable::drawPart() {
    if (part_.empty()) return;
    const double k = k_;
    const double h = rowHeight_;
    double width = 0;
    for (const Column& c : columns_) width += c.width;

    if (headingFill_.isValid())
        for (const Row& row : part_)
            if (row.heading) painter_.fillRect(QRectF(0, row.top * k, width * k, h * k), headingFill_);
    const QPen border = painter_.pen();
    QPen headingPen = border;
    if (headingText_.isValid()) headingPen.setColor(headingText_);

    double x = 0;
    for (qsizetype c = 0; c < columns_.size(); ++c) {
        const Column& column = columns_[c];
        const double inner = column.width - 2 * pad_;
        painter_.save();
        painter_.setClipRect(QRectF((x + pad_) * k, partTop_ * k, inner * k, (y_ - partTop_) * k), Qt::IntersectClip);
        const Row* fontOf = nullptr;  // the row whose font the painter has
        for (const Row& row : part_) {
            const Placed& cell = row.cells[size_t(c)];
            if (cell.text.isEmpty()) continue;
            const QFont& base = row.heading ? heading_ : body_;
            painter_.setPen(row.heading ? headingPen : border);
            if (cell.size != base.pointSizeF()) {
                QFont f = base;
                f.setPointSizeF(cell.size);
                painter_.setFont(f);
                fontOf = nullptr;
            } else if (!fontOf || fontOf->heading != row.heading) {
                painter_.setFont(base);
                fontOf = &row;
            }
            const QRectF rect((x + pad_) * k, (row.top + pad_) * k, inner * k, (h - 2 * pad_) * k);
            if (cell.layout && !(column.align & Qt::AlignJustify) && cell.layout->font() == painter_.font())
                drawLaidOut(*cell.layout, rect, column.align | Qt::AlignVCenter);
            else
                painter_.drawText(rect, int(column.align | Qt::AlignVCenter | Qt::TextSingleLine), cell.text);
        }
        painter_.restore();
        x += column.width;
    }
    painter_.setPen(border);

    // Borders: under every row, around the part, between the columns.
    for (const Row& row : part_) painter_.drawLine(QPointF(0, (row.top + h) * k), QPointF(width * k, (row.top + h) * k));
    painter_.drawRect(QRectF(0, partTop_ * k, width * k, (y_ - partTop_) * k));
    double rule = 0;
    for (qsizetype c = 0; c + 1 < columns_.size(); ++c) {
        rule += columns_[c].width;
        painter_.drawLine(QPointF(rule * k, partTop_ * k), QPointF(rule * k, y_ * k));
    }
    part_.clear();
    fitted_.clear();
}

}  // namespace app
