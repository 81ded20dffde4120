/*
 * Narrows a list of texts as the user types and hands back the one picked. Each edit of the search
 * field rebuilds `shown_` and the list widget together, so a row number means the same entry in
 * both, and the highlight, clicks and Enter all work by index. Focus is kept in the search field,
 * whose event filter takes the arrows and Enter before the field sees them. Only a pick sets
 * `choice_`, so a dialog closed any other way leaves it empty.
 */
#include "ui/searchable_list_dialog.h"
#include "shell/theme.h"
#include "ui/drawn_symbols.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

namespace {

// Less the card's 3 px margins at top and bottom this leaves 48 px, so the 32 px badge has 8 px
// above and below it.
constexpr int kRowHeight = 54;

// One row: a place badge, the text and a chevron; the highlighted row has a
// light blue tint and a teal border, the others are white with a faint one.
class PlaceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex&) const override {
        return {opt.rect.width(), kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool current = opt.state & QStyle::State_Selected;
        const QRectF card = QRectF(opt.rect).adjusted(4, 3, -4, -3);
        p->setPen(QPen(current ? theme::kTeal : theme::kGrey300, current ? 1.6 : 1.0));
        p->setBrush(current ? theme::kLightBlueFill : QColor(Qt::white));
        p->drawRoundedRect(card, 12, 12);
        const QRectF badge(card.left() + 10, card.center().y() - 16, 32, 32);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::kCyanFill);
        p->drawEllipse(badge);
        symbols::paint(*p, symbols::kLocation, badge.adjusted(6, 6, -6, -6), theme::kCyanDark);
        p->setPen(theme::kBodyText);
        // The width leaves out the 32 px badge and 60 px more: 22 around the badge and 38 at the
        // right edge, so the text ends 10 px before the chevron's box, which starts 28 px from
        // that edge.
        const QRectF text(badge.right() + 12, card.top(), card.width() - badge.width() - 60, card.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    opt.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, int(text.width())));
        p->setPen(theme::kMuted);
        p->drawText(QRectF(card.right() - 28, card.top(), 20, card.height()), Qt::AlignCenter, QStringLiteral("›"));
        p->restore();
    }
};

}  // namespace

SearchableListDialog::SearchableListDialog(const QString& title, const QStringList& entries, QWidget* parent,
                                           const Texts& texts, const QString& current)
    : QDialog(parent), all_(entries), current_(current), shown_(entries) {
    setObjectName(QStringLiteral("SearchableListDialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(560);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    heading->setFont(f);
    lay->addWidget(heading);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("SearchField"));
    search_->setPlaceholderText(texts.searchLabel);
    search_->setAccessibleName(texts.searchLabel);
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    lay->addWidget(search_);

    area_ = new QStackedWidget(this);
    area_->setFixedHeight(420);
    list_ = new QListWidget(area_);
    list_->setObjectName(QStringLiteral("EntryList"));
    list_->setFocusPolicy(Qt::NoFocus);  // typing always goes to the search field
    list_->setItemDelegate(new PlaceRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Holds only while the delegate gives every row the same height.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* none = new QLabel(texts.emptyText, area_);
    none->setObjectName(QStringLiteral("NoResults"));
    none->setAlignment(Qt::AlignCenter);
    // The order sets the page numbers applyFilter() switches by: 0 the list, 1 the message.
    area_->addWidget(list_);
    area_->addWidget(none);
    lay->addWidget(area_);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(search_, &QLineEdit::textChanged, this, &SearchableListDialog::applyFilter);

    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(120);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { list_->verticalScrollBar()->setValue(v.toInt()); });

    // Fills the list by the same path as typing. It comes last because it reaches `list_`,
    // `area_`, `search_` and `scroll_`, which must exist by then.
    applyFilter(QString());
}

// Compares lower-cased text with the query's outer blanks cut: " Ber " finds both "Berlin" and
// "Amber". The entries shown keep their order and spelling.
void SearchableListDialog::applyFilter(const QString& query) {
    const QString q = query.toLower().trimmed();
    shown_.clear();
    for (const QString& entry : all_)
        if (q.isEmpty() || entry.toLower().contains(q)) shown_ << entry;
    list_->clear();
    list_->addItems(shown_);
    // indexOf gives -1 when `current_` is not listed, which max turns into row 0; of equal entries
    // the first is taken.
    highlight_ = q.isEmpty() ? std::max<int>(0, int(shown_.indexOf(current_))) : 0;
    area_->setCurrentIndex(shown_.isEmpty() ? 1 : 0);
    showHighlight(false);
}

// Stops at both ends instead of wrapping: with three rows shown, Down on row 2 gives 3 and changes
// nothing. With no rows every move is refused.
void SearchableListDialog::moveHighlight(int delta) {
    const int next = highlight_ + delta;
    if (next < 0 || next >= shown_.size()) return;
    highlight_ = next;
    showHighlight(true);
}

// Marks the highlighted row and brings it to the middle of the list area.
void SearchableListDialog::showHighlight(bool animated) {
    if (shown_.isEmpty()) return;
    QScrollBar* bar = list_->verticalScrollBar();
    const int from = bar->value();
    list_->setCurrentRow(highlight_);
    // Jumps there at once to learn from the bar where centring ends up, as the list's ends limit
    // it; an animated move then returns to `from` and glides.
    list_->scrollToItem(list_->item(highlight_), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    // A glide still running would go on writing its old positions over this one. `from` was read
    // midway through it, so a held arrow key carries on from where the list stands.
    scroll_->stop();
    if (animated && from != to) {
        bar->setValue(from);
        scroll_->setStartValue(from);
        scroll_->setEndValue(to);
        scroll_->start();
    }
    search_->setFocus();
}

void SearchableListDialog::choose(int row) {
    if (row < 0 || row >= shown_.size()) return;
    choice_ = shown_.at(row);
    accept();
}

bool SearchableListDialog::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == search_ && ev->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(ev);
        switch (key->key()) {
            case Qt::Key_Down: moveHighlight(1); return true;
            case Qt::Key_Up: moveHighlight(-1); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Qt reports the keypad's key as Key_Enter or marks it with KeypadModifier. It is
                // swallowed here, so it neither chooses nor reaches the dialog.
                if (mainEnterOnly_ && (key->key() == Qt::Key_Enter || key->modifiers() & Qt::KeypadModifier))
                    return true;
                if (!shown_.isEmpty()) choose(highlight_);
                return true;  // never falls through to a default button
            default: break;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void SearchableListDialog::showEvent(QShowEvent* ev) {
    QDialog::showEvent(ev);
    search_->setFocus();
    showHighlight(false);  // again at the list's own size: the current value may be far down
}

// Not a coroutine itself: the dialog is built as soon as this is called, before the returned task
// is awaited.
QCoro::Task<std::optional<QString>> SearchableListDialog::ask(QWidget* parent, QString title, QStringList entries,
                                                              Texts texts, QString current) {
    return askChoice(new SearchableListDialog(title, entries, parent, texts, current));
}

}  // namespace app

