#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QRectF;
class QTextLayout;

namespace app {

// A table of one-line text cells drawn with a QPainter on a paged device (a
// PDF writer), laid out in points from the left edge of the page's content:
// a heading row, repeated at the top of every further page the table reaches,
// then the rows, with borders around and between all rows and columns.
//
// Each cell is measured once, when its row is added: text too wide for its
// column is cut at the column's inner edge (Fit::Cut, no ellipsis) or set
// smaller, half a point at a time down to 4 points, until it fits whole
// (Fit::Shrink, for numbers: a cut number reads as another one). The rows of
// one page are drawn together, column by column, under one clip per column.
// A cell is shaped once: the layout that measured it is the one drawn, in the
// place QPainter::drawText would give it; a text met again in the same column
// on the same page (a rate, a quantity, a heading) is not measured again.
class CellTable {
public:
    enum class Fit { Cut, Shrink };
    struct Column {
        double width = 0;                      // points
        Qt::Alignment align = Qt::AlignLeft;   // horizontal; every cell is centred vertically
        Fit fit = Fit::Cut;                    // of the body cells; headings are always cut
    };

    // `unitsPerPoint` turns points into the painter's units (resolution / 72
    // on a PDF writer). The painter's pen draws the borders.
    CellTable(QPainter& painter, QPaintDevice* device, double unitsPerPoint, QList<Column> columns);

    void setFonts(const QFont& body, const QFont& heading);
    void setHeadings(const QStringList& headings);
    // The heading rows' background and text colour (no fill and the pen's
    // colour unless set).
    void setHeadingLook(const QColor& fill, const QColor& text);
    // Lays the rows out without measuring or drawing their cells: a first
    // pass that finds where the pages break (the same breaks as drawn).
    void setMeasureOnly(bool on) { measureOnly_ = on; }
    // Space inside each cell on every side, in points (2 unless set).
    void setPadding(double points);
    // A row's height: the heading font's line height and the padding.
    double rowHeight() const;

    // Where the table may grow: rows end above `bottom` (points from the top
    // of the content); when the next row would not, `nextPage` starts a new
    // page and returns the top to go on from there.
    void setPageBottom(double bottom, std::function<double()> nextPage);

    // Starts the table at `top` with its headings; then addRow per row and
    // finish() for the y below the table.
    void begin(double top);
    void addRow(const QStringList& texts);
    double finish();

private:
    struct Placed {
        QString text;
        double size = 0;  // points; the body or heading size unless shrunk
        // The text laid out on one line in the font it is drawn with; none
        // for a text QPainter::drawText draws another way (see laidOut).
        std::shared_ptr<const QTextLayout> layout;
    };
    struct Row {
        std::vector<Placed> cells;
        bool heading = false;
        double top = 0;
    };

    void place(const QStringList& texts, bool heading);
    Placed fit(const QString& text, const Column& column, bool heading) const;
    double advance(const QString& text, const QFont& font) const;
    std::shared_ptr<const QTextLayout> laidOut(const QString& text, const QFont& font) const;
    void drawLaidOut(const QTextLayout& layout, const QRectF& rect, Qt::Alignment align);
    void drawPart();

    QPainter& painter_;
    QPaintDevice* device_;
    double k_;
    QList<Column> columns_;
    QFont body_, heading_;
    QFont bodyOnDevice_, headingOnDevice_;           // the same at the device's resolution
    double bodyEllipsis_ = 0, headingEllipsis_ = 0;  // an ellipsis' advance in each, device units
    QStringList headings_;
    double pad_ = 2;
    QColor headingFill_, headingText_;
    bool measureOnly_ = false;
    double bottom_ = 1e9;
    std::function<double()> nextPage_;
    double rowHeight_ = 0;
    double y_ = 0;
    double partTop_ = 0;
    std::vector<Row> part_;  // the rows of the current page, not drawn yet
    // The cells of the current page by text, per column and heading or body.
    std::vector<QHash<QString, Placed>> fitted_;
};

}  // namespace app
