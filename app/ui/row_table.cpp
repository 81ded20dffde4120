#include "ui/row_table.h"

#include <algorithm>
#include <numeric>

#include <QCursor>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>

#include "ui/drawn_symbols.h"
#include "ui/fill_columns.h"
#include "ui/focus_mark.h"

namespace app {

// ---- Model -------------------------------------------------------------------

RowTableModel::RowTableModel(QList<RowColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void RowTableModel::setRowSource(int count, std::function<QStringList(int)> make) {
    beginResetModel();
    make_ = std::move(make);
    rows_ = QList<QStringList>(std::max(count, 0));
    made_.assign(size_t(rows_.size()), false);
    endResetModel();
}

void RowTableModel::growRowSource(int count) {
    if (!make_ || count <= rows_.size()) return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, count - 1);
    rows_.resize(count);
    made_.resize(size_t(count), false);
    endInsertRows();
}

const QStringList& RowTableModel::row(int r) const {
    if (make_ && !made_[size_t(r)]) {
        rows_[r] = make_(r);
        made_[size_t(r)] = true;
    }
    return rows_.at(r);
}

const QList<QStringList>& RowTableModel::rows() const {
    if (make_)
        for (int r = 0; r < rows_.size(); ++r) (void)row(r);
    return rows_;
}

void RowTableModel::setRows(QList<QStringList> rows) {
    beginResetModel();
    make_ = nullptr;
    made_.clear();
    rows_ = std::move(rows);
    endResetModel();
}

void RowTableModel::appendRows(QList<QStringList> rows) {
    if (rows.isEmpty()) return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    rows_.append(std::move(rows));
    if (make_) made_.resize(size_t(rows_.size()), true);
    endInsertRows();
}

QString RowTableModel::text(int r, int column) const {
    if (r < 0 || r >= rows_.size()) return {};
    return row(r).value(column);
}

void RowTableModel::setActionColumn(int column, const QString& toolTip) {
    actionColumn_ = column;
    actionTip_ = toolTip;
}

void RowTableModel::setRowFills(const QColor& first, const QColor& second) {
    fills_[0] = first;
    fills_[1] = second;
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

void RowTableModel::setActionOff(QSet<int> rows) {
    if (rows == actionOff_) return;
    actionOff_ = std::move(rows);
    if (actionColumn_ >= 0 && !rows_.isEmpty())
        emit dataChanged(index(0, actionColumn_), index(int(rows_.size()) - 1, actionColumn_));
}

int RowTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RowTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int c = index.column();
    if (c == actionColumn_) {
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return actionTip_;
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return text(index.row(), c);
        case Qt::TextAlignmentRole: return int(columns_.at(c).align | Qt::AlignVCenter);
        case Qt::FontRole:
            if (columns_.at(c).bold || (columns_.at(c).boldWhen && columns_.at(c).boldWhen(text(index.row(), c)))) {
                QFont bold;  // only the weight: the rest comes from the view's font
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            if (const QColor& fill = fills_[index.row() % 2]; fill.isValid()) return fill;
            return {};
        case Qt::ForegroundRole:
            if (columns_.at(c).colourOfRow) {
                const QColor colour = columns_.at(c).colourOfRow(index.row());
                if (colour.isValid()) return colour;
            }
            if (columns_.at(c).colour) {
                // An invalid colour: the view's own.
                const QColor colour = columns_.at(c).colour(text(index.row(), c));
                if (colour.isValid()) return colour;
            }
            return {};
        default: return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(headersAligned_ ? (columns_.at(section).align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- Cells and the action symbol ---------------------------------------------------

namespace {
constexpr int kSymbolSide = 20;
constexpr int kHitWidth = 34;

// The room a cell's text keeps from the cell's sides, as the style's own item text keeps it.
int textMargin(const QWidget* view) {
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// A text broken at its word breaks (anywhere within a word longer than the
// width) into at most `lines` lines of `width`; when it goes on, the last
// line holds the rest cut with an ellipsis.
QStringList wrapText(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics fm(font);
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (lines <= 1 || width <= 0 || fm.horizontalAdvance(flat) <= width)
        return {lines <= 1 || width <= 0 ? fm.elidedText(flat, Qt::ElideRight, std::max(width, 0)) : flat};
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            out << fm.elidedText(flat.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        out << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// A heading broken at its word breaks only (a word is never split) into at
// most `lines` lines of `width`; a line that still does not fit, or the rest
// after the last line, ends with an ellipsis.
QStringList wrapWords(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics fm(font);
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    qsizetype first = 0;  // the first word of the line being filled
    for (qsizetype i = 1; i <= words.size(); ++i) {
        if (i < words.size() && fm.horizontalAdvance(words.mid(first, i - first + 1).join(QLatin1Char(' '))) <= width)
            continue;
        if (out.size() == lines - 1 || i == words.size()) {
            out << words.mid(first).join(QLatin1Char(' '));
            break;
        }
        out << words.mid(first, i - first).join(QLatin1Char(' '));
        first = i;
    }
    if (out.isEmpty()) out << QString();
    for (QString& l : out) l = fm.elidedText(l, Qt::ElideRight, std::max(width, 0));
    return out;
}

// The part of a cell where the action symbol sits and answers a click.
QRect hitArea(const QRect& cell) {
    const int h = qMin(cell.height(), kHitWidth);
    const int w = qMin(cell.width(), kHitWidth);
    return {cell.center().x() - w / 2 + 1, cell.center().y() - h / 2 + 1, w, h};
}
}  // namespace

// Draws every cell without the style's dotted focus frame (the view wears the
// program's mark instead), and the action symbol in the action column.
class RowActionDelegate : public QStyledItemDelegate {
public:
    explicit RowActionDelegate(RowTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        const int lines = view_->model_->columns().value(index.column()).lines;
        if (lines > 1) return paintLines(p, opt, index);
        QStyledItemDelegate::paint(p, opt, index);
        if (index.column() != view_->model_->actionColumn() || view_->actionSymbol_.isEmpty()) return;
        const QRect hit = hitArea(option.rect);
        const bool off = view_->model_->actionOff(index.row());
        if (!off && option.state & QStyle::State_MouseOver &&
            hit.contains(view_->viewport()->mapFromGlobal(QCursor::pos()))) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            QColor halo = view_->actionColour_;
            halo.setAlpha(28);
            p->setBrush(halo);
            p->drawEllipse(QRectF(hit).adjusted(3, 1, -3, -1));
            p->restore();
        }
        const QRectF box(hit.center().x() - kSymbolSide / 2.0 + 0.5, hit.center().y() - kSymbolSide / 2.0 + 0.5,
                         kSymbolSide, kSymbolSide);
        QColor colour = view_->actionColour_;
        if (off) colour.setAlpha(70);
        symbols::paint(*p, view_->actionSymbol_, box, colour);
    }

private:
    // A cell of several lines: the style draws its background, the lines are
    // drawn here as cellLines gives them, the block centred in the cell.
    void paintLines(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = view_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, view_);
        const int margin = textMargin(view_);
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        const QStringList shown =
            wrapText(text, opt.font, room.width(), view_->model_->columns().value(index.column()).lines);
        const QFontMetrics fm(opt.font);
        const int block = fm.height() + fm.lineSpacing() * int(shown.size() - 1);
        int y = room.top() + (room.height() - block) / 2;
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(QPalette::Normal, QPalette::Text));
        p->setClipRect(option.rect);
        const int horizontal = int(opt.displayAlignment & Qt::AlignHorizontal_Mask);
        for (const QString& line : shown) {
            p->drawText(QRect(room.left(), y, room.width(), fm.height()), horizontal | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
        p->restore();
    }

    RowTableView* view_;
};

// ---- Header band -----------------------------------------------------------------

namespace {
constexpr int kHeadingLines = 2;
constexpr int kHeadingPadding = 4;

// Titles in white on one gradient that runs across all sections. A title
// wider than its column takes a second line, and the band grows to hold it.
class GradientHeader : public QHeaderView {
public:
    explicit GradientHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        connect(this, &QHeaderView::sectionResized, this, [this] { fitHeight(); });
    }
    QColor from, to;
    bool drawn = false;
    // The titles' font, kept apart from the header's own: a style sheet applied
    // later (the program's) resets a widget's font, not this one.
    QFont titleFont;
    std::function<void()> heightChanged;

    QStringList titleLines(int logical) const {
        const QString title = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
        return wrapWords(title, titleFont, sectionSize(logical) - 2 * kHeadingPadding, kHeadingLines);
    }
    // The band as high as its tallest title.
    void fitHeight() {
        if (!drawn) return;
        int lines = 1;
        for (int c = 0; c < count(); ++c)
            if (!isSectionHidden(c)) lines = std::max(lines, int(titleLines(c).size()));
        const QFontMetrics fm(titleFont);
        const int height = fm.height() + fm.lineSpacing() * (lines - 1) + 16;
        if (height == this->height() && minimumHeight() == height) return;
        setFixedHeight(height);
        if (heightChanged) heightChanged();
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!drawn) return QHeaderView::paintSection(p, rect, logical);
        QLinearGradient g(-offset(), 0, qMax(length(), viewport()->width()) - offset(), 0);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p->fillRect(rect, g);
        p->setPen(Qt::white);
        p->setFont(titleFont);
        const QVariant align = model() ? model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
        const int horizontal =
            int((align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignCenter) & Qt::AlignHorizontal_Mask);
        const QRect text = rect.adjusted(kHeadingPadding, 0, -kHeadingPadding, 0);
        const QStringList lines = titleLines(logical);
        const QFontMetrics fm(titleFont);
        const int block = fm.height() + fm.lineSpacing() * int(lines.size() - 1);
        int y = text.top() + (text.height() - block) / 2;
        for (const QString& line : lines) {
            p->drawText(QRect(text.left(), y, text.width(), fm.height()), horizontal | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
    }
};
}  // namespace

// ---- View --------------------------------------------------------------------------

RowTableView::RowTableView(QList<RowColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new RowTableModel(std::move(columns), this)) {
    setHorizontalHeader(new GradientHeader(this));
    setModel(model_);
    setItemDelegate(new RowActionDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    focusmark::ownMark(this);  // the focused row, or the whole view while no row is current
    // Tab and Shift+Tab go on to the next and previous control, as everywhere
    // else; the arrows move between the rows (a table's cell-by-cell Tab keeps
    // the keyboard inside for good).
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* top = horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Fixed);
    top->setMinimumSectionSize(1);
    top->setStretchLastSection(false);
    top->setHighlightSections(false);
    top->setSectionsClickable(false);
    const QList<RowColumn>& cols = model_->columns();
    for (int c = 0; c < cols.size(); ++c) top->resizeSection(c, cols.at(c).width);

    QHeaderView* side = verticalHeader();
    side->hide();
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setDefaultSectionSize(fontMetrics().height() + 16);

    // The focus mark follows the current row as a whole.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(), qOverload<>(&QWidget::update));
    // Rows of cells of several lines grow to their tallest cell.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        naturalWidths_.clear();
        fitRowHeights(0, model_->rowCount() - 1);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitRowHeights(first, last); });
}

QFont RowTableView::cellFont(int row, int column) const {
    QFont f = font();
    if (const QVariant v = model_->data(model_->index(row, column), Qt::FontRole); v.isValid())
        f = qvariant_cast<QFont>(v).resolve(f);
    return f;
}

QStringList RowTableView::cellLines(int row, int column) const {
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount()) return {};
    return wrapText(model_->text(row, column), cellFont(row, column), columnWidth(column) - 2 * textMargin(this),
                    model_->columns().at(column).lines);
}

int RowTableView::cellLineCount(int row, int column, int& natural) const {
    const int most = model_->columns().at(column).lines;
    const int room = columnWidth(column) - 2 * textMargin(this);
    if (most <= 1 || room <= 0) return 1;
    const QString text = model_->text(row, column);
    if (natural < 0) {
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        natural = QFontMetrics(cellFont(row, column)).horizontalAdvance(flat);
    }
    if (natural <= room) return 1;
    // A text wider than its room takes two lines when two are its most (a trailing blank
    // may hang at the first line's end: laid out to be sure).
    if (most == 2 && !text.back().isSpace()) return 2;
    return int(cellLines(row, column).size());
}

namespace {
// Rows fitted at once, then per slice on later turns while a few milliseconds last.
constexpr int kFitAtOnce = 400, kFitPerSlice = 200, kFitSliceMs = 8;
}  // namespace

void RowTableView::fitRowHeights(int first, int last) {
    if (std::none_of(model_->columns().begin(), model_->columns().end(),
                     [](const RowColumn& c) { return c.lines > 1; }))
        return;
    first = std::max(first, 0);
    last = std::min(last, model_->rowCount() - 1);
    if (last < first) return;
    const int now = std::min(last, first + kFitAtOnce - 1);
    fitNow(first, now);
    if (now == last) return;
    // The rest on later turns, with any rows still waiting from before.
    if (fitTo_ >= fitFrom_) {
        fitFrom_ = std::min(fitFrom_, now + 1);
        fitTo_ = std::max(fitTo_, last);
    } else {
        fitFrom_ = now + 1;
        fitTo_ = last;
    }
    if (fitQueued_) return;
    fitQueued_ = true;
    QTimer::singleShot(0, this, [this] { fitLater(); });
}

void RowTableView::fitLater() {
    fitQueued_ = false;
    fitTo_ = std::min(fitTo_, model_->rowCount() - 1);  // rows gone since
    QElapsedTimer spent;
    spent.start();
    while (fitFrom_ <= fitTo_ && spent.elapsed() < kFitSliceMs) {
        const int to = std::min(fitTo_, fitFrom_ + kFitPerSlice - 1);
        fitNow(fitFrom_, to);
        fitFrom_ = to + 1;
    }
    if (fitFrom_ > fitTo_) return;
    fitQueued_ = true;
    QTimer::singleShot(0, this, [this] { fitLater(); });
}

void RowTableView::fitNow(int first, int last) {
    QList<int> tall;
    const QList<RowColumn>& cols = model_->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols.at(c).lines > 1) tall << c;
    if (tall.isEmpty()) return;
    const qsizetype stride = tall.size();
    // Rows added after the last keep the widths measured before them.
    if (naturalWidths_.size() != model_->rowCount() * stride) naturalWidths_.resize(model_->rowCount() * stride, -1);
    const QFontMetrics fm(font());
    QHeaderView* side = verticalHeader();
    const int one = side->defaultSectionSize();
    // A header whose updates are on works out where each resized row now stands (every row's
    // place again); off, the table finds the places once, on its next turn.
    const bool updates = side->updatesEnabled();
    side->setUpdatesEnabled(false);
    for (int r = std::max(first, 0); r <= last; ++r) {
        int lines = 1;
        for (qsizetype i = 0; i < stride; ++i)
            lines = std::max(lines, cellLineCount(r, tall.at(i), naturalWidths_[r * stride + i]));
        // Only rows whose height changes are sized: most rows keep the default.
        if (const int height = one + fm.lineSpacing() * (lines - 1); side->sectionSize(r) != height)
            side->resizeSection(r, height);
    }
    side->setUpdatesEnabled(updates);
    viewport()->update();
}

void RowTableView::setBodyHeight(int pixels) {
    bodyHeight_ = pixels;
    applyBodyHeight();
}

void RowTableView::applyBodyHeight() {
    if (bodyHeight_ <= 0) return;
    // As the view lays out its heading, bar and frame around the rows.
    const QHeaderView* top = horizontalHeader();
    const int heading =
        top->isHidden() ? 0 : std::min(std::max(top->minimumHeight(), top->sizeHint().height()), top->maximumHeight());
    const int bar =
        horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->sizeHint().height() : 0;
    const int frame = height() - contentsRect().height();
    setFixedHeight(bodyHeight_ + heading + bar + frame);
}

void RowTableView::setFillColumn(int column) {
    fillColumn_ = column;
    applyColumnWidths();
}

void RowTableView::setColumnsShareRoom(bool on) {
    shareRoom_ = on;
    applyColumnWidths();
}

void RowTableView::applyColumnWidths() {
    const QList<RowColumn>& cols = model_->columns();
    const bool fill = fillColumn_ >= 0 && fillColumn_ < cols.size();
    if (!fill && !shareRoom_) return;
    QList<int> least;
    for (const RowColumn& c : cols) least << c.width;
    // The body and the heading both span exactly the viewport's width, so
    // nothing scrolls sideways and both stay in step.
    QList<int> widths = least;
    if (fill) {
        const int sum = std::accumulate(least.begin(), least.end(), 0);
        widths[fillColumn_] += std::max(0, viewport()->width() - sum);
    } else {
        widths = columnsFilling(least, viewport()->width());
    }
    bool changed = false;
    QHeaderView* top = horizontalHeader();
    for (int c = 0; c < cols.size(); ++c)
        if (top->sectionSize(c) != widths.at(c)) {
            top->resizeSection(c, widths.at(c));
            changed = true;
        }
    // Cells of several lines wrap anew at their new widths.
    if (changed) fitRowHeights(0, model_->rowCount() - 1);
}

void RowTableView::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    applyColumnWidths();
}

bool RowTableView::event(QEvent* e) {
    const bool done = QTableView::event(e);
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
        applyBodyHeight();
        naturalWidths_.clear();  // measured in the old font
        fitRowHeights(0, model_->rowCount() - 1);
    }
    return done;
}

void RowTableView::setActionColumn(int column, const QString& symbol, const QColor& colour, const QString& toolTip) {
    model_->setActionColumn(column, toolTip);
    actionSymbol_ = symbol;
    actionColour_ = colour;
    viewport()->update();
}

QRect RowTableView::actionRect(int row) const {
    const int column = model_->actionColumn();
    if (column < 0 || row < 0 || row >= model_->rowCount()) return {};
    return hitArea(visualRect(model_->index(row, column)));
}

void RowTableView::setHeaderGradient(const QColor& from, const QColor& to, qreal pointSize) {
    auto* header = static_cast<GradientHeader*>(horizontalHeader());
    header->from = from;
    header->to = to;
    header->drawn = true;
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(pointSize);
    header->setFont(f);
    header->titleFont = f;
    header->heightChanged = [this] { applyBodyHeight(); };
    header->setFixedHeight(QFontMetrics(f).height() + 16);
    header->fitHeight();
    applyBodyHeight();
}

QStringList RowTableView::headingLines(int column) const {
    if (column < 0 || column >= model_->columnCount()) return {};
    auto* header = static_cast<GradientHeader*>(horizontalHeader());
    if (header->drawn) return header->titleLines(column);
    // The style's own heading: one line between its margins.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return {header->fontMetrics().elidedText(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                                             Qt::ElideRight, header->sectionSize(column) - 2 * margin)};
}

void RowTableView::keyPressEvent(QKeyEvent* e) {
    const bool act = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Delete;
    if (act && model_->actionColumn() >= 0 && currentIndex().isValid() &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        e->accept();
        if (!model_->actionOff(currentIndex().row())) emit actionTriggered(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(e);
}

void RowTableView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // The keyboard's way in starts on the first row shown. A click sets the
    // current row itself; the view never scrolls on the way in.
    if (!currentIndex().isValid() && model_->rowCount() > 0 && e->reason() != Qt::MouseFocusReason) {
        const int column = model_->actionColumn() >= 0 ? model_->actionColumn() : 0;
        const int row = qMax(0, rowAt(0));
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
    }
    viewport()->update();
}

void RowTableView::mousePressEvent(QMouseEvent* e) {
    pressedAction_ = QPersistentModelIndex();
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() == model_->actionColumn() &&
        hitArea(visualRect(at)).contains(e->position().toPoint())) {
        // The pressed row becomes current where it stands: a row cut at the
        // view's edge is not scrolled into view under the pointer.
        pressedAction_ = at;
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void RowTableView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressedAction_.isValid()) {
        const QModelIndex pressed = pressedAction_;
        pressedAction_ = QPersistentModelIndex();
        e->accept();
        if (hitArea(visualRect(pressed)).contains(e->position().toPoint()) && !model_->actionOff(pressed.row()))
            emit actionTriggered(pressed.row());
        return;
    }
    pressedAction_ = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(e);
}

void RowTableView::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on a row's action acts once: its second press is not a press of the action
    // (Qt's view would make it one and the release would act again).
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() == model_->actionColumn() &&
        hitArea(visualRect(at)).contains(e->position().toPoint())) {
        pressedAction_ = QPersistentModelIndex();
        e->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void RowTableView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void RowTableView::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(viewport());
    if (!currentIndex().isValid()) {
        focusmark::paint(p, QRectF(viewport()->rect()), 4);
        return;
    }
    const int row = currentIndex().row();
    const QRect first = visualRect(model_->index(row, 0));
    const QRect last = visualRect(model_->index(row, model_->columnCount() - 1));
    focusmark::paint(p, QRectF(first.united(last)), 4);
}

}  // namespace app
