/*
 * Shows a searchable list of cloths over its anchor and finishes with the name of the chosen one.
 * Typing runs `filter`, which picks the matching cloths into `shown_` and has `rebuildKeys` make
 * one row for each. `shown_`, `rows_` and `highlight_` belong together: row i shows cloth i, and
 * the highlight is an index into both. The search field keeps the focus throughout, and
 * `eventFilter` reads the arrow keys and Enter from it; both Enter and a row click end in
 * `finish`.
 */
#include "ui/cloth_picker.h"
#include "shell/json_as_text.h"
#include "shell/theme.h"
#include "ui/glyph_icons.h"
#include "ui/modal_overlay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

// The rows, the search and the result all read the name here, so what is chosen is exactly the
// text that was shown.
QString nameOf(const QJsonObject& cloth) { return jsonAsText(cloth.value(QStringLiteral("cloth_name"))); }

// One row: badge, bold name, chevron; a click chooses it.
class ClothRow : public QFrame {
public:
    ClothRow(const QString& name, QWidget* parent, std::function<void()> onClick)
        : QFrame(parent), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("ClothRow"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        auto* badge = glyphLabel(QStringLiteral("⌒"), theme::kPrimary, 16, this);
        badge->setFixedSize(32, 32);
        badge->setStyleSheet(theme::css("background:rgba(17,81,138,0.10);border-radius:16px;color:@primary;"));
        row->addWidget(badge);
        auto* label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("ClothName"));
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        row->addWidget(label, 1);
        chevron_ = new QLabel(QStringLiteral("›"), this);
        row->addWidget(chevron_);
        // Colours the chevron too, so it has to come after the chevron is made.
        setHighlighted(false);
    }
    // The frame's rules are bound to the object name "ClothRow" set in the constructor; renaming
    // the row without changing them would lose both looks.
    void setHighlighted(bool on) {
        setProperty("highlighted", on);
        setStyleSheet(on ? theme::css("#ClothRow{background:rgba(17,81,138,0.08);border:1.5px solid @primary;border-radius:12px;}")
                         : theme::css("#ClothRow{background:white;border:1px solid @cardBorder;border-radius:12px;}"));
        chevron_->setStyleSheet(on ? theme::css("color:@primary;font-size:18px;") : QStringLiteral("color:grey;font-size:18px;"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A press that is dragged off the row still delivers its release here, with a position
        // outside the row, and then chooses nothing.
        if (rect().contains(e->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
    QLabel* chevron_;
};
}  // namespace

// `shown_` is copied from `all_`, not from the moved-from argument, which works because `all_` is
// declared first in the class. The picker therefore opens with the whole list and the first row
// highlighted.
ClothPicker::ClothPicker(QWidget* anchor, QList<QJsonObject> clothList, const Texts& texts)
    : ModalOverlay(anchor), all_(std::move(clothList)), shown_(all_), scrollAnim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("ClothPicker"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(20, 18, 20, 20);
    col->setSpacing(0);
    auto* title = new QLabel(texts.title, card());
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    col->addWidget(title);
    col->addSpacing(12);
    search_ = new QLineEdit(card());
    // The visible label doubles as the object name, so changing that text also changes the name
    // the field is found by.
    search_->setObjectName(texts.searchLabel);
    search_->setPlaceholderText(texts.searchLabel);
    search_->setFixedWidth(560);
    search_->addAction(glyphIcon(QStringLiteral("⌕"), theme::kPrimary, 16),
                       QLineEdit::LeadingPosition);
    col->addWidget(search_);
    col->addSpacing(12);

    auto* box = new QWidget(card());
    box->setFixedSize(560, 420);
    // The order of the pages matters: `rebuildKeys` selects the list as 0 and the no-match text as
    // 1.
    auto* stack = new QStackedLayout(box);
    scroll_ = new QScrollArea(box);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A click into the list must not take the focus from the search field, where the arrow keys
    // and Enter are read.
    scroll_->setFocusPolicy(Qt::NoFocus);
    rowsBox_ = new QWidget(scroll_);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 8, 0);
    rowsLayout_->setSpacing(6);
    scroll_->setWidget(rowsBox_);
    stack->addWidget(scroll_);
    noMatch_ = new QLabel(texts.noMatch, box);
    noMatch_->setAlignment(Qt::AlignCenter);
    stack->addWidget(noMatch_);
    col->addWidget(box);

    scrollAnim_->setDuration(100);
    connect(scrollAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &ClothPicker::filter);
    // Comes last because it needs the rows' layout and the no-match label made above.
    rebuildKeys();
}

QWidget* ClothPicker::initialFocus() const { return search_; }

QStringList ClothPicker::shownNames() const {
    QStringList out;
    for (const auto& c : shown_) out << nameOf(c);
    return out;
}

bool ClothPicker::showsNoMatch() const { return shown_.isEmpty(); }

void ClothPicker::filter(const QString& text) {
    // The search text is used as typed: not trimmed.
    const QString needle = text.toLower();
    // An empty search matches every name and brings the full list back. "SHI" finds both "Shirt"
    // and "T-shirt", while "shi " with its blank finds neither.
    shown_.clear();
    for (const auto& c : all_)
        if (nameOf(c).toLower().contains(needle)) shown_ << c;
    // Reset before the rows are rebuilt, which paints the highlight. An old index of 5 with two
    // matches left would mark no row and make Enter read past the end of `shown_`.
    highlight_ = 0;
    rebuildKeys();
    // A scroll still running from an earlier arrow key would carry the list away from the first match.
    scrollAnim_->stop();
    scroll_->verticalScrollBar()->setValue(0);
    search_->setFocus();
}

// Deletes the old rows at once, which also takes them out of the layout, so it must not be called
// from a row's own click. Only the stretch is left then; on the first call the layout is empty and
// `takeAt(-1)` gives null, which is harmless to delete.
void ClothPicker::rebuildKeys() {
    qDeleteAll(rows_);
    rows_.clear();
    delete rowsLayout_->takeAt(rowsLayout_->count() - 1);  // the old stretch (none at first)
    for (int i = 0; i < shown_.size(); ++i) {
        const QString name = nameOf(shown_[i]);
        // The row keeps its own copy of the name, not an index into `shown_`.
        auto* row = new ClothRow(name, rowsBox_, [this, name] { finish(name); });
        rowsLayout_->addWidget(row);
        rows_ << row;
    }
    // Takes up the spare height, so a few matches stay at the top and are not spread over the box.
    rowsLayout_->addStretch();
    static_cast<QStackedLayout*>(noMatch_->parentWidget()->layout())->setCurrentIndex(shown_.isEmpty() ? 1 : 0);
    paintHighlight();
}

void ClothPicker::paintHighlight() {
    // The cast holds because `rebuildKeys` alone fills `rows_`, and only with ClothRow objects.
    for (int i = 0; i < rows_.size(); ++i) static_cast<ClothRow*>(rows_[i])->setHighlighted(i == highlight_);
}

void ClothPicker::scrollToHighlighted(bool animated) {
    if (shown_.isEmpty() || !rows_.value(highlight_)) return;
    // Brings the rows' layout up to date before their positions are read below.
    rowsBox_->adjustSize();
    QWidget* row = rows_[highlight_];
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Centres the row in the view as far as the range allows. With a view 420 high, a row 52 high
    // at 460 gives 460 + 26 - 210 = 276; the first row gives -184 and is held at the minimum.
    const int target = qBound(bar->minimum(), row->y() + row->height() / 2 - scroll_->viewport()->height() / 2, bar->maximum());
    scrollAnim_->stop();
    if (!animated) {
        bar->setValue(target);
        return;
    }
    // Starts from where the list stands now, so quick arrow presses carry on from a half-finished
    // scroll without a jump.
    scrollAnim_->setStartValue(bar->value());
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

bool ClothPicker::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == search_ && ev->type() == QEvent::KeyPress) {
        // Seen, never consumed: the search field still gets every key.
        auto* k = static_cast<QKeyEvent*>(ev);
        // With no matches the upper bound is -1, so Down does nothing. These two bounds and the
        // reset in `filter` keep `highlight_` valid for Enter.
        if (k->key() == Qt::Key_Down && highlight_ < shown_.size() - 1) {
            ++highlight_;
            paintHighlight();
            scrollToHighlighted(true);
        } else if (k->key() == Qt::Key_Up && highlight_ > 0 && !shown_.isEmpty()) {
            --highlight_;
            paintHighlight();
            scrollToHighlighted(true);
        } else if (k->key() == Qt::Key_Return && !(k->modifiers() & Qt::KeypadModifier) && !shown_.isEmpty()) {
            finish(nameOf(shown_[highlight_]));
        }
    }
    return ModalOverlay::eventFilter(obj, ev);
}

}  // namespace app
