#pragma once
// The one table of rows of text: a read-only model, a view with fixed column
// widths, and an optional action column (a remove bin, say) that a delegate
// draws in every row. No widget per row: a thousand rows cost a thousand
// strings, not a thousand buttons.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

namespace app {

// One column: its title, fixed width in logical pixels, alignment and weight.
struct RowColumn {
    QString title;
    int width = 100;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    // The text's colour by the text (none: the view's).
    std::function<QColor(const QString&)> colour;
    // Whether a cell is bold by its text, in a column that is not bold throughout (none: never).
    std::function<bool(const QString&)> boldWhen;
    // The text's colour by the row it stands in, for a colour that reads more of the row than
    // the cell (over `colour`; an invalid colour: `colour`'s).
    std::function<QColor(int row)> colourOfRow;
    // The lines a cell may take: a longer text wraps at its word breaks and the last line
    // ends with an ellipsis; a row grows to its tallest cell. 1: one line cut with an ellipsis.
    int lines = 1;
};

// Rows of text under fixed columns; a row holds one text per column (missing
// texts are empty). Read-only: the owner replaces the rows as a whole.
class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowTableModel(QList<RowColumn> columns, QObject* parent = nullptr);

    void setRows(QList<QStringList> rows);
    // Adds rows after the last one; the view keeps its scroll position.
    void appendRows(QList<QStringList> rows);
    // `count` rows whose texts `make(row)` gives when a row is first drawn, measured or read: a
    // list of a hundred thousand rows shows its first rows without making the others first.
    void setRowSource(int count, std::function<QStringList(int row)> make);
    // The source's rows grown to `count`, made as asked for (nothing without a source).
    void growRowSource(int count);
    // Every row (a source makes those it has not made yet).
    const QList<QStringList>& rows() const;
    const QList<RowColumn>& columns() const { return columns_; }
    // The text of one cell ("" outside the rows).
    QString text(int row, int column) const;

    // The action column's tooltip, shown on each of its cells ("" for none).
    void setActionColumn(int column, const QString& toolTip);
    int actionColumn() const { return actionColumn_; }
    // Rows whose action is off: drawn faint, and neither a click nor a key triggers it.
    void setActionOff(QSet<int> rows);
    bool actionOff(int row) const { return actionOff_.contains(row); }

    // The rows' backgrounds in turn: the first row `first`, the next `second`, and so on
    // (invalid colours: the view's own background).
    void setRowFills(const QColor& first, const QColor& second);
    // The heading titles aligned as their columns' cells (else centred).
    void setHeadersAlignedWithCells(bool on) { headersAligned_ = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const QStringList& row(int row) const;

    QList<RowColumn> columns_;
    mutable QList<QStringList> rows_;
    std::function<QStringList(int)> make_;  // the row source, if any
    mutable std::vector<bool> made_;        // with a source: the rows made so far
    int actionColumn_ = -1;
    QString actionTip_;
    QSet<int> actionOff_;
    QColor fills_[2];
    bool headersAligned_ = false;
};

// The view: fixed column widths (or those widths as the least, with the room
// beyond them given to a fill column or shared by all) and row height, one line per cell cut with an
// ellipsis (or up to a column's `lines`, the row as tall as its tallest cell),
// no editing and no selection. With an action column, a click on a
// row's symbol, or Enter or Delete on the current row, emits actionTriggered.
// While it has the keyboard focus the current row wears the program's focus
// mark; the arrows move the current row and Tab or Shift+Tab leave the table.
class RowTableView : public QTableView {
    Q_OBJECT
public:
    explicit RowTableView(QList<RowColumn> columns, QWidget* parent = nullptr);

    RowTableModel* rows() const { return model_; }
    void setRows(QList<QStringList> rows) { model_->setRows(std::move(rows)); }
    void appendRows(QList<QStringList> rows) { model_->appendRows(std::move(rows)); }
    int rowCount() const { return model_->rowCount(); }
    // The text of one cell as shown.
    QString text(int row, int column) const { return model_->text(row, column); }

    // Draws `symbol` (ui/drawn_symbols.h) in `colour` in every row of `column`.
    void setActionColumn(int column, const QString& symbol, const QColor& colour, const QString& toolTip);
    // Where a row's action symbol is drawn, in viewport coordinates (empty without one).
    QRect actionRect(int row) const;

    // The header band: a left-to-right gradient under white bold titles of `pointSize`.
    void setHeaderGradient(const QColor& from, const QColor& to, qreal pointSize);

    // The lines a cell shows: its text wrapped to the column's width and `lines`,
    // the last line ending with an ellipsis when the text goes on.
    QStringList cellLines(int row, int column) const;

    // The lines a column's heading shows: with the gradient band, its title broken at word
    // breaks over up to two lines (the band grows to hold them), a line that still does not
    // fit ending with an ellipsis; else the style's one line.
    QStringList headingLines(int column) const;

    // Holds the rows' part of the table at `pixels` high, under the heading and above
    // the sideways scroll bar: the table takes that height and the room they need (0: free).
    void setBodyHeight(int pixels);

    // Gives `column` the room the view has beyond the columns' widths (never less than
    // its own width), so that the rows fill the view without running under its bar.
    void setFillColumn(int column);

    // Shares the room the view has beyond the columns' widths among all columns in
    // proportion to their widths, so that the rows span the view to its bar. The widths
    // stay the least: a view narrower than the columns keeps them and scrolls sideways.
    // (A fill column, when one is set, takes the room instead.)
    void setColumnsShareRoom(bool on);

signals:
    void actionTriggered(int row);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class RowActionDelegate;
    // Fits rows `first` to `last` to their tallest cells: a first part now, the rest a part
    // each turn of the event loop (a list of a hundred thousand rows keeps the window drawing).
    void fitRowHeights(int first, int last);
    void fitNow(int first, int last);
    void fitLater();
    QFont cellFont(int row, int column) const;
    // The lines a cell of several lines takes at its column's width; `natural` holds its
    // text's one-line width (measured when negative), so that new widths need no new layout.
    int cellLineCount(int row, int column, int& natural) const;
    void applyBodyHeight();
    void applyColumnWidths();
    RowTableModel* model_;
    int bodyHeight_ = 0;
    int fillColumn_ = -1;
    bool shareRoom_ = false;
    // The one-line widths of the cells of the columns of several lines, row by row (-1: not
    // measured yet); emptied with the rows and when the font changes.
    QList<int> naturalWidths_;
    int fitFrom_ = 0, fitTo_ = -1;  // rows still to fit on later turns
    bool fitQueued_ = false;
    QString actionSymbol_;
    QColor actionColour_;
    // The row whose action symbol the left button went down on: the release acts
    // on that row (if it is still over its symbol), never on the row under the
    // pointer by then.
    QPersistentModelIndex pressedAction_;
};

}  // namespace app
