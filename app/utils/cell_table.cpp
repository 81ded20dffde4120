#include "utils/cell_table.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace app {

namespace {
constexpr double kSmallestSize = 4;  // points
const QString kEllipsis(QChar(0x2026));
const QString kDots = QStringLiteral("...");
}  // namespace

CellTable::CellTable(QPainter& painter, QPaintDevice* device, double unitsPerPoint, QList<Column> columns)
    : painter_(painter), device_(device), k_(unitsPerPoint), columns_(std::move(columns)) {}

void CellTable::setFonts(const QFont& body, const QFont& heading) {
    body_ = body;
    heading_ = heading;
}

void CellTable::setHeadings(const QStringList& headings) { headings_ = headings; }

void CellTable::setHeadingLook(const QColor& fill, const QColor& text) {
    headingFill_ = fill;
    headingText_ = text;
}

void CellTable::setPadding(double points) { pad_ = points; }

double CellTable::rowHeight() const { return QFontMetricsF(heading_, device_).height() / k_ + 2 * pad_; }

void CellTable::setPageBottom(double bottom, std::function<double()> nextPage) {
    bottom_ = bottom;
    nextPage_ = std::move(nextPage);
}

double CellTable::advance(const QString& text, const QFont& font) const {
    return QFontMetricsF(font, device_).horizontalAdvance(text) / k_;
}

CellTable::Placed CellTable::fit(const QString& text, const Column& column, bool heading) const {
    const QFont& font = heading ? heading_ : body_;
    Placed out{text, font.pointSizeF()};
    if (text.isEmpty()) return out;
    const double inner = column.width - 2 * pad_;
    const QFontMetricsF fm(font, device_);
    const double width = fm.horizontalAdvance(text) / k_;
    if (width <= inner) return out;
    if (column.fit == Fit::Shrink && !heading) {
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
    // Elided to the inner width plus an ellipsis, the text keeps exactly the
    // longest start that fits the inner width; the ellipsis is dropped.
    QString cut = fm.elidedText(text, Qt::ElideRight, inner * k_ + fm.horizontalAdvance(kEllipsis));
    if (cut != text) {
        if (cut.endsWith(kEllipsis))
            cut.chop(kEllipsis.size());
        else if (cut.endsWith(kDots))
            cut.chop(kDots.size());
    }
    out.text = cut;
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
    for (qsizetype c = 0; c < columns_.size(); ++c) row.cells.push_back(fit(texts.value(c), columns_[c], heading));
    part_.push_back(std::move(row));
    y_ += rowHeight_;
}

void CellTable::begin(double top) {
    rowHeight_ = rowHeight();
    y_ = top;
    partTop_ = top;
    part_.clear();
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
            painter_.drawText(QRectF((x + pad_) * k, (row.top + pad_) * k, inner * k, (h - 2 * pad_) * k),
                              int(column.align | Qt::AlignVCenter | Qt::TextSingleLine), cell.text);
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
}

}  // namespace app
