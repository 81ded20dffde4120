#include "reports/report_frame.h"

#include <algorithm>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/animated_gradient_button.h"
#include "shell/detached_task.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/busy_view.h"
#include "ui/date_picker.h"
#include "ui/gradient_bar.h"
#include "ui/offline_banner.h"
#include "ui/row_table.h"

namespace app {

namespace {

// A text filter of the card. A filled field keeps its label as a small
// caption over its text, as a picker field's caption stands over its value;
// an empty one says its label in its placeholder, and one with an example
// shows the example there (and the caption over it) while it has the focus.
// The field is as high as a picker field (the style sheet's min-height),
// caption or not, so that typing never moves the card.
// The field follows its own events rather than an event filter's: the
// focus-out that ~QWidget sends once ~QLineEdit has run (a focused field
// closed with its tab, its area or the window) still reaches filters, and a
// filter would treat what is left of the field as a line edit; the field's
// own handlers are no longer called by then.
class TextFilterField : public QLineEdit {
public:
    TextFilterField(const QString& placeholder, const QString& caption, QString hint, QWidget* parent)
        : QLineEdit(parent), caption_(new QLabel(caption, this)), placeholder_(placeholder), hint_(std::move(hint)) {
        setPlaceholderText(placeholder_);
        caption_->setObjectName(QStringLiteral("caption"));
        caption_->setProperty("look", QStringLiteral("reportCaption"));
        caption_->setTextFormat(Qt::PlainText);
        caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption_->hide();
        connect(this, &QLineEdit::textChanged, this, &TextFilterField::place);
    }

protected:
    bool event(QEvent* e) override {
        const bool handled = QLineEdit::event(e);
        switch (e->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                if (!hint_.isEmpty()) setPlaceholderText(e->type() == QEvent::FocusIn ? hint_ : placeholder_);
                place();
                break;
            case QEvent::Polish:
            case QEvent::Show:
            case QEvent::Resize:
            case QEvent::FontChange:
            case QEvent::StyleChange: place(); break;
            default: break;
        }
        return handled;
    }

private:
    void place() {
        caption_->ensurePolished();
        const int caption = caption_->sizeHint().height();
        // The style sheet makes the field 52 high (a picker field's height); larger text needs
        // border and padding (1 and 8 px each side), the caption and one line of text.
        const int needed = 2 * 9 + caption + fontMetrics().height();
        if (needed > 52 && minimumHeight() != needed) setMinimumHeight(needed);
        const bool shown = !text().isEmpty() || (!hint_.isEmpty() && hasFocus());
        caption_->setVisible(shown);
        caption_->setGeometry(10, 4, std::max(0, width() - 20), caption);
        const QMargins margins(0, shown ? caption - 6 : 0, 0, 0);
        if (textMargins() != margins) setTextMargins(margins);
    }
    QLabel* caption_;
    QString placeholder_, hint_;
};

const QDate kFirstDay(2000, 1, 1);
// The table's least height where it takes the room left: a heading and five rows.
constexpr int kLeastTableHeight = 220;
const QDate kLastDay(2101, 1, 1);

// A label that lets clicks through to the button it sits on.
QLabel* passiveLabel(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A field of the filters card that opens a picker: a symbol, a small
// caption over its value in bold, and a chevron or nothing at the end.
QPushButton* pickerField(const QString& caption, const QString& symbol, bool chevron, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setProperty("look", QStringLiteral("reportField"));
    b->setAccessibleName(caption);
    auto* row = new QHBoxLayout(b);
    // The field is never narrower than its caption, value and marks, nor lower than 52.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(12, 4, 12, 4);
    row->addStrut(52 - 8);
    row->addWidget(passiveLabel(symbol, b, QStringLiteral("icon")));
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* cap = passiveLabel(caption, b, QStringLiteral("caption"));
    cap->setProperty("look", QStringLiteral("reportCaption"));
    col->addWidget(cap);
    auto* value = passiveLabel(QString(), b, QStringLiteral("value"));
    value->setProperty("look", QStringLiteral("reportValue"));
    col->addWidget(value);
    row->addLayout(col, 1);
    if (chevron) row->addWidget(passiveLabel(QStringLiteral("▾"), b, QStringLiteral("chevron")));
    return b;
}

void setFieldValue(QPushButton* field, const QString& value, const QString& icon = QString()) {
    if (auto* v = field->findChild<QLabel*>(QStringLiteral("value")); v && v->text() != value) v->setText(value);
    if (!icon.isEmpty())
        if (auto* i = field->findChild<QLabel*>(QStringLiteral("icon")); i && i->text() != icon) i->setText(icon);
}

// A centred white card with a symbol, a title, an optional line and "Retry".
// The card stands in a row between two stretches, so that the height it is
// given is the height its wrapped lines need at the width it gets.
QWidget* panel(const QString& name, const QString& symbol, QLabel*& title, const QString& line,
               std::function<void()> retry, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* outer = new QVBoxLayout(page);
    auto* card = new QFrame(page);
    card->setObjectName(name);
    card->setProperty("look", QStringLiteral("reportPanel"));
    card->setMaximumWidth(560);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(24, 20, 24, 20);
    auto* icon = new QLabel(symbol, card);
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("look", QStringLiteral("reportPanelIcon"));
    col->addWidget(icon);
    title = new QLabel(card);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(name + QStringLiteral("Text"));
    title->setProperty("look", QStringLiteral("reportPanelTitle"));
    col->addWidget(title);
    if (!line.isEmpty()) {
        auto* l = new QLabel(line, card);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
    }
    auto* button = new QPushButton(QStringLiteral("↻  Retry"), card);
    button->setObjectName(name + QStringLiteral("Retry"));
    button->setProperty("look", QStringLiteral("reportRetry"));
    QObject::connect(button, &QPushButton::clicked, card, [retry] { retry(); });
    col->addWidget(button, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    return page;
}

// Tiles of the same width that wrap by the width they are given: 5 a line
// from 1100, 4 from 840, 3 from 680, 2 from 480, else 1; 12 apart, lines 10 apart.
class TileFlow : public QWidget {
public:
    explicit TileFlow(QWidget* parent) : QWidget(parent) {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    static int perLine(int width) {
        if (width >= 1100) return 5;
        if (width >= 840) return 4;
        if (width >= 680) return 3;
        if (width >= 480) return 2;
        return 1;
    }
    QList<QWidget*> tiles() const { return findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QList<QWidget*> t = visibleTiles();
        if (t.isEmpty()) return 0;
        const int n = perLine(width);
        const int lines = int((t.size() + n - 1) / n);
        return lines * tileHeight() + (lines - 1) * kLineGap;
    }
    QSize sizeHint() const override { return {1100, heightForWidth(1100)}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
    void relayout() {
        const QList<QWidget*> t = visibleTiles();
        const int n = perLine(width());
        const int w = (width() - kGap * (n - 1)) / n;
        const int h = tileHeight();
        for (qsizetype i = 0; i < t.size(); ++i)
            t[i]->setGeometry(int(i % n) * (w + kGap), int(i / n) * (h + kLineGap), w, h);
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    static constexpr int kGap = 12;
    static constexpr int kLineGap = 10;
    QList<QWidget*> visibleTiles() const {
        QList<QWidget*> out;
        for (QWidget* t : tiles())
            if (!t->isHidden()) out << t;
        return out;
    }
    int tileHeight() const {
        int h = 0;
        for (QWidget* t : visibleTiles()) h = std::max(h, t->sizeHint().height());
        return h;
    }
};

}  // namespace

ReportFrame::ReportFrame(const ReportSpec& spec, QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent),
      state_(new ReportState(spec, UserContext{std::move(userId), std::move(branchCode), std::move(loginType), {}}, this)) {
    setObjectName(QStringLiteral("Report") + spec.name);
    setProperty("look", QStringLiteral("reportPage"));
    setAttribute(Qt::WA_StyledBackground);
    // The page scrolls when the window is too low for the card, the table's
    // least height and the bars: nothing is squeezed below its text, and a
    // table without a height of its own takes the room left.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    page_ = scroll;
    scroll->setObjectName(QStringLiteral("ReportPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ReportPageBody"));
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(12, 8, 12, 8);
    root->setSpacing(8);

    banner_ = new OfflineBanner(this);
    root->addWidget(banner_);
    if (spec.card == ReportSpec::Card::Buttons)
        buildButtons(root);
    else if (spec.card != ReportSpec::Card::None)
        buildCard(root);

    showRow_ = new QWidget(this);
    auto* showRow = new QHBoxLayout(showRow_);
    showRow->setContentsMargins(0, 0, 0, 0);
    showRow->addStretch();
    show_ = new AnimatedGradientButton(
        QStringLiteral("Show"),
        [this] {
            // The card folds only for a read that goes out: a refused one keeps
            // the dates its warning names in view.
            const quint64 sent = state_->fetchesSent();
            startDetached(state_->fetch());
            if (state_->fetchesSent() != sent) foldFiltersForTable();
        },
        showRow_);
    show_->setObjectName(QStringLiteral("ReportShow"));
    show_->hide();
    showRow->addWidget(show_);
    showRow_->setMinimumHeight(show_->sizeHint().height());
    root->addWidget(showRow_);
    // The active filters stand under "Show": shown, hidden or growing as filters change,
    // the bar never moves "Show" from under the pointer.
    if (spec.chips) buildChipsBar(root);

    content_ = new QStackedWidget(this);
    table_ = new RowTableView({}, content_);
    table_->setObjectName(QStringLiteral("ReportTable"));
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHeaderGradient(theme::kPrimary, theme::kAccent, 9.5);
    if (spec.paging) {
        // The line after the last row: a ring while a page loads, "End of records" after the last page.
        auto* page = new QWidget(content_);
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        table_->setParent(page);
        col->addWidget(table_, 1);
        listEnd_ = new QLabel(page);
        listEnd_->setObjectName(QStringLiteral("ReportListEnd"));
        listEnd_->setAlignment(Qt::AlignCenter);
        listEnd_->setTextFormat(Qt::PlainText);
        col->addWidget(listEnd_);
        tablePage_ = page;
        content_->addWidget(page);
    } else {
        content_->addWidget(table_);
    }
    busy_ = busyView(content_, 160, QStringLiteral("ReportLoading"));
    content_->addWidget(busy_);
    QLabel* offlineTitle = nullptr;
    offlinePanel_ = panel(QStringLiteral("ReportOffline"), QStringLiteral("⊘"), offlineTitle,
                          spec.offlineLine,
                          [this] { startDetached(state_->fetch()); }, content_);
    offlineTitle->setText(QStringLiteral("No internet connection"));
    content_->addWidget(offlinePanel_);
    errorPanel_ = panel(QStringLiteral("ReportError"), QStringLiteral("⚠"), errorText_, QString(),
                        [this] { startDetached(state_->fetch()); }, content_);
    content_->addWidget(errorPanel_);
    if (spec.tableHeight > 0) {
        content_->setFixedHeight(spec.tableHeight);
        root->addWidget(content_);
    } else if (spec.tableBodyHeight > 0) {
        // The table holds its own height (refreshTable); the panels take as much.
        content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        root->addWidget(content_);
    } else {
        content_->setMinimumHeight(kLeastTableHeight);
        root->addWidget(content_, 1);
    }

    footer_ = new GradientBar(this);
    footer_->setObjectName(QStringLiteral("ReportFooter"));
    footerLines_ = new QVBoxLayout(footer_);
    footerLines_->setContentsMargins(14, 8, 14, 8);
    root->addSpacing(4);
    root->addWidget(footer_);
    // Under a table of a height of its own the totals follow it at once; the
    // room left goes between them and the save buttons' bar at the bottom.
    if (spec.tableBodyHeight > 0 || spec.tableHeight > 0) root->addStretch(1);

    savesRow_ = new QWidget(this);
    auto* saves = new QHBoxLayout(savesRow_);
    saves->setContentsMargins(0, 0, 0, 0);
    pdf_ = new AnimatedGradientButton(QStringLiteral("Save as PDF"), nullptr, savesRow_);
    pdf_->setObjectName(QStringLiteral("ReportSavePdf"));
    excel_ = new AnimatedGradientButton(QStringLiteral("Save as Excel"), nullptr, savesRow_);
    excel_->setObjectName(QStringLiteral("ReportSaveExcel"));
    saves->addStretch();
    saves->addWidget(pdf_);
    saves->addStretch();
    saves->addWidget(excel_);
    saves->addStretch();
    root->addWidget(savesRow_);
    if (spec.savesWithShow || spec.card == ReportSpec::Card::Buttons) savesRow_->hide();
    if (state_->user().showsAdvert()) {
        advert_ = new QuenbysBannerAd(this);
        root->addWidget(advert_, 0, Qt::AlignHCenter);
        root->addSpacing(8);
    }

    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(state_, &ReportState::changed, this, &ReportFrame::refresh);
    connect(state_, &ReportState::rowsReplaced, this, [this] {
        refreshTable();
        if (state_->spec().scrollToTopOnLoad) table_->scrollToTop();
    });
    connect(state_, &ReportState::notice, this,
            [this](const QString& text, NoticeKind kind) { showCustomSnackBar(this, text, kind); });
    refreshTable();
    state_->start();
}

QWidget* ReportFrame::tableHost() const { return tablePage_ ? tablePage_ : table_; }

// A window too low for the open card, the table and the save buttons: "Show"
// folds the card to its header (its pill counts the filters set, a click opens
// it again), so the rows and the buttons come into view without scrolling.
void ReportFrame::foldFiltersForTable() {
    if (!header_ || !state_->filtersExpanded() || page_->verticalScrollBar()->maximum() <= 0) return;
    state_->setFiltersExpanded(false);
}

// A table of a height of its own holds it while the window has room for it
// and the rest of the page; in a lower window it gives way, down to the least
// height, so that the footer and the save buttons stay in view.
void ReportFrame::fitTableToWindow() {
    const ReportSpec& spec = state_->spec();
    if (spec.tableHeight <= 0 && spec.tableBodyHeight <= 0) return;
    QLayout* layout = page_->widget()->layout();
    // Everything but the table, as the page's layout needs it.
    const int held = spec.tableHeight > 0 ? content_->minimumHeight() : content_->minimumSizeHint().height();
    const int rest = layout->minimumSize().height() - held;
    const int room = page_->viewport()->height() - rest;
    if (spec.tableHeight > 0) {
        const int h = std::clamp(room, std::min(kLeastTableHeight, spec.tableHeight), spec.tableHeight);
        if (content_->minimumHeight() != h) content_->setFixedHeight(h);
        return;
    }
    // The table's heading, bar and frame around its body stay; the body gives
    // way until the whole table is at its least height (a heading of two
    // lines takes from the body, not from the room of the save buttons).
    const int around = table_->height() - table_->viewport()->height();
    const int least = std::min(std::max(kLeastTableHeight - around, 0), spec.tableBodyHeight);
    const int body = std::clamp(room - around, least, spec.tableBodyHeight);
    if (table_->viewport()->height() != body) table_->setBodyHeight(body);
}

void ReportFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitTableToWindow();
}

void ReportFrame::nearEnd() {
    // Asks for the next page once the rows come near their end.
    const QScrollBar* bar = table_->verticalScrollBar();
    if (!state_->hasMore() || state_->isLoading() || state_->isLoadingMore() || bar->maximum() <= 0) return;
    const int rowHeight = std::max(1, table_->verticalHeader()->defaultSectionSize());
    const int below = table_->verticalScrollMode() == QAbstractItemView::ScrollPerPixel
                          ? bar->maximum() - bar->value()
                          : (bar->maximum() - bar->value()) * rowHeight;
    if (below < state_->spec().paging->nearEnd) startDetached(state_->fetchMore());
}

void ReportFrame::buildCard(QVBoxLayout* root) {
    const ReportSpec& spec = state_->spec();
    if (spec.card == ReportSpec::Card::Inline) {
        // No card: the choices (with the badge) in one row, the dates in the next.
        if (!spec.choices.isEmpty() || !spec.badge.isEmpty()) {
            auto* row = new QHBoxLayout;
            for (const ReportChoice& c : spec.choices) {
                QPushButton* field = pickerField(c.label, QString(), true, this);
                field->setObjectName(QStringLiteral("ReportChoice_") + c.key);
                const QString key = c.key;
                connect(field, &QPushButton::clicked, this, [this, key] { startDetached(pickChoice(key)); });
                choiceFields_.insert(c.key, field);
                field->hide();  // with "Show"
                row->addWidget(field, 1);
            }
            if (!spec.badge.isEmpty()) {
                badge_ = new QLabel(spec.badge, this);
                badge_->setObjectName(QStringLiteral("ReportBadge"));
                badge_->setTextFormat(Qt::PlainText);
                badge_->setStyleSheet(theme::css("background:@greenDark;color:white;border-radius:12px;padding:4px 10px;font-weight:600;"));
                row->addWidget(badge_, 0, Qt::AlignVCenter);
            }
            root->addLayout(row);
        }
        if (spec.dated) root->addWidget(datesRow(this));
        return;
    }
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("ReportFilters"));
    card->setProperty("look", QStringLiteral("reportCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QPushButton(card);
    header_ = header;
    header->setObjectName(QStringLiteral("ReportFiltersHeader"));
    header->setAccessibleName(QStringLiteral("Filters"));
    header->setMinimumHeight(44);
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(14, 6, 14, 6);
    hrow->addWidget(passiveLabel(QStringLiteral("☷"), header, QStringLiteral("icon")));
    hrow->addWidget(passiveLabel(QStringLiteral("Filters"), header, QStringLiteral("ReportFiltersTitle")));
    pill_ = passiveLabel(QString(), header, QStringLiteral("ReportActivePill"));
    pill_->hide();
    hrow->addWidget(pill_);
    hrow->addStretch();
    chevron_ = passiveLabel(QStringLiteral("▴"), header, QStringLiteral("ReportFiltersChevron"));
    hrow->addWidget(chevron_);
    connect(header, &QPushButton::clicked, this, [this] { state_->setFiltersExpanded(!state_->filtersExpanded()); });
    col->addWidget(header);

    body_ = new QWidget(card);
    body_->setObjectName(QStringLiteral("ReportFiltersBody"));
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(8);
    const bool small = spec.card == ReportSpec::Card::Small;
    const bool textsInOpen = spec.card == ReportSpec::Card::Full && !spec.textsInMore;
    auto choiceField = [this](const ReportChoice& c) {
        QPushButton* field = pickerField(c.label, QString(), true, body_);
        field->setObjectName(QStringLiteral("ReportChoice_") + c.key);
        const QString key = c.key;
        connect(field, &QPushButton::clicked, this, [this, key] { startDetached(pickChoice(key)); });
        choiceFields_.insert(c.key, field);
        return field;
    };
    if (spec.card == ReportSpec::Card::Full || small) {
        for (const ReportChoice& c : spec.choices)
            if (!textsInOpen || c.besideText.isEmpty()) body->addWidget(choiceField(c));
    }
    if (textsInOpen) {
        // The text filters in the open, two to a line; a selector may share a text's line.
        QHBoxLayout* pair = nullptr;
        for (const ReportTextFilter& t : spec.texts) {
            if (t.alone) {
                body->addWidget(makeTextField(t, body_));
                pair = nullptr;
                continue;
            }
            if (!pair) {
                pair = new QHBoxLayout;
                body->addLayout(pair);
            }
            pair->addWidget(makeTextField(t, body_), 1);
            for (const ReportChoice& c : spec.choices)
                if (c.besideText == t.key) pair->addWidget(choiceField(c), 1);
            if (pair->count() >= 2) pair = nullptr;
        }
    }
    if (spec.dated) body->addWidget(datesRow(body_));
    if (small) {
        // The text filters one under the other, always shown.
        for (const ReportTextFilter& t : spec.texts) body->addWidget(makeTextField(t, body_));
    }
    if (spec.card == ReportSpec::Card::Full) {
        if (!spec.texts.isEmpty() && spec.textsInMore) {
            moreToggle_ = new QToolButton(body_);
            moreToggle_->setObjectName(QStringLiteral("ReportMoreFilters"));
            moreToggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
            moreToggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            moreToggle_->setFocusPolicy(Qt::StrongFocus);
            connect(moreToggle_, &QToolButton::clicked, this,
                    [this] { state_->setMoreFiltersExpanded(!state_->moreFiltersExpanded()); });
            body->addWidget(moreToggle_);
            moreBody_ = new QWidget(body_);
            auto* grid = new QVBoxLayout(moreBody_);
            grid->setContentsMargins(0, 0, 0, 0);
            QHBoxLayout* pair = nullptr;
            for (qsizetype i = 0; i < spec.texts.size(); ++i) {
                QLineEdit* field = makeTextField(spec.texts[i], moreBody_);
                // The first field spans the card, and so does one asked to stand alone; the rest stand in pairs.
                if (i == 0 || spec.texts[i].alone) {
                    grid->addWidget(field);
                    pair = nullptr;
                    continue;
                }
                if (!pair) {
                    pair = new QHBoxLayout;
                    grid->addLayout(pair);
                }
                pair->addWidget(field, 1);
                if (pair->count() == 2) pair = nullptr;
            }
            body->addWidget(moreBody_);
        }
        if (!spec.resetLabel.isEmpty()) {
            reset_ = new QPushButton(spec.resetLabel, body_);
            reset_->setObjectName(QStringLiteral("ReportResetFilters"));
            reset_->setProperty("look", QStringLiteral("reportReset"));
            connect(reset_, &QPushButton::clicked, this, [this] { state_->resetAllFilters(); });
            body->addWidget(reset_, 0, Qt::AlignRight);
        }
    }
    col->addWidget(body_);
    root->addWidget(card);
}

QWidget* ReportFrame::datesRow(QWidget* parent) {
    const ReportSpec& spec = state_->spec();
    auto* row = new QWidget(parent);
    auto* dates = new QHBoxLayout(row);
    dates->setContentsMargins(0, 0, 0, 0);
    fromField_ = pickerField(spec.fromLabel, QStringLiteral("▦"), false, row);
    fromField_->setObjectName(QStringLiteral("ReportFromDate"));
    toField_ = pickerField(spec.toLabel, QStringLiteral("▦"), false, row);
    toField_->setObjectName(QStringLiteral("ReportToDate"));
    connect(fromField_, &QPushButton::clicked, this, [this] { startDetached(pickFrom()); });
    connect(toField_, &QPushButton::clicked, this, [this] { startDetached(pickTo()); });
    dates->addWidget(fromField_, 1);
    dates->addWidget(toField_, 1);
    return row;
}

void ReportFrame::buildButtons(QVBoxLayout* root) {
    const ReportSpec& spec = state_->spec();
    buttonsRow_ = new QWidget(this);
    buttonsRow_->setObjectName(QStringLiteral("ReportChoiceButtons"));
    auto* row = new QHBoxLayout(buttonsRow_);
    row->setContentsMargins(0, 0, 0, 0);
    for (const ReportChoice& c : spec.choices) {
        const QString key = c.key;
        auto* b = new AnimatedGradientButton(c.placeholder, [this, key] { startDetached(pickChoice(key)); }, buttonsRow_);
        b->setObjectName(QStringLiteral("ReportChoice_") + c.key);
        b->setAccessibleName(c.label);
        choiceButtons_.insert(c.key, b);
        row->addWidget(b);
    }
    row->addStretch();
    buttonsRow_->hide();
    root->addWidget(buttonsRow_);
    if (spec.dated) root->addWidget(datesRow(this));
}

void ReportFrame::buildChipsBar(QVBoxLayout* root) {
    auto* bar = new QFrame(this);
    chipsBar_ = bar;
    bar->setObjectName(QStringLiteral("ReportChips"));
    bar->setProperty("look", QStringLiteral("reportCard"));
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(12, 6, 12, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(passiveLabel(QStringLiteral("☷"), bar));
    auto* title = passiveLabel(QStringLiteral("Active filters"), bar, QStringLiteral("ReportChipsTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    head->addWidget(title);
    head->addStretch();
    clearAll_ = new QPushButton(QStringLiteral("⌫  Clear all"), bar);
    clearAll_->setObjectName(QStringLiteral("ReportClearAll"));
    clearAll_->setProperty("look", QStringLiteral("reportReset"));
    connect(clearAll_, &QPushButton::clicked, this, [this] { state_->resetAllFilters(); });
    head->addWidget(clearAll_);
    col->addLayout(head);
    chipsBox_ = new QWidget(bar);
    new QVBoxLayout(chipsBox_);
    chipsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(chipsBox_);
    bar->hide();
    root->addWidget(bar);
}

QPushButton* ReportFrame::chip(const QString& id) const {
    return chipsBox_ ? chipsBox_->findChild<QPushButton*>(QStringLiteral("ReportChip_") + id) : nullptr;
}

void ReportFrame::refreshChips() {
    const QList<ReportChip> chips = state_->activeChips();
    QStringList texts;
    for (const ReportChip& c : chips) texts << c.id + QLatin1Char('\n') + c.text();
    chipsBar_->setVisible(!chips.isEmpty());
    if (texts == chipTexts_) return;
    chipTexts_ = texts;
    // Made afresh when the chips change; the old ones go on the next turn,
    // as one of them may be the button whose click removed its filter.
    const bool hadFocus = chipsBox_->isAncestorOf(QApplication::focusWidget());
    for (QWidget* old : chipsBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        for (QPushButton* b : old->findChildren<QPushButton*>()) b->setObjectName(QString());
        old->deleteLater();
    }
    auto* lines = static_cast<QVBoxLayout*>(chipsBox_->layout());
    QHBoxLayout* line = nullptr;
    QWidget* row = nullptr;
    int inLine = 0;
    QPushButton* first = nullptr;
    QWidget* previous = clearAll_;
    for (const ReportChip& c : chips) {
        if (!line || inLine == 4) {
            row = new QWidget(chipsBox_);
            line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addStretch();
            lines->addWidget(row);
            row->show();  // shown now, not on the layout's next turn
            inLine = 0;
        }
        auto* b = new QPushButton(c.text() + QStringLiteral("  ✕"), row);
        b->setObjectName(QStringLiteral("ReportChip_") + c.id);
        b->setAccessibleName(QStringLiteral("Remove ") + c.text());
        b->setProperty("look", QStringLiteral("reportChip"));
        const QString id = c.id;
        connect(b, &QPushButton::clicked, this, [this, id] { state_->removeChip(id); });
        line->insertWidget(line->count() - 1, b);
        b->show();
        // Tab reaches the chips right after "Clear all", in their order.
        QWidget::setTabOrder(previous, b);
        previous = b;
        if (!first) first = b;
        ++inLine;
    }
    if (hadFocus) (first ? static_cast<QWidget*>(first) : clearAll_)->setFocus(Qt::OtherFocusReason);
}

QLineEdit* ReportFrame::makeTextField(const ReportTextFilter& t, QWidget* parent) {
    auto* field = new TextFilterField(t.icon + QStringLiteral("  ") + t.label, t.label, t.hint, parent);
    field->setObjectName(QStringLiteral("ReportText_") + t.key);
    field->setAccessibleName(t.label);
    field->setProperty("look", QStringLiteral("reportText"));
    if (t.numeric) field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const QString key = t.key;
    connect(field, &QLineEdit::textChanged, this, [this, key, field] { state_->setFilterText(key, field->text()); });
    textFields_.insert(t.key, field);
    return field;
}

QCoro::Task<> ReportFrame::pickFrom() {
    QPointer<ReportFrame> self(this);
    const QDate initial = std::clamp(state_->fromDate().date(), kFirstDay, kLastDay);
    const std::optional<QDate> day = co_await pickDate(this, kFirstDay, kLastDay, initial, state_->spec().fromLabel);
    if (!self || !day) co_return;
    state_->setFromDate(QDateTime(*day, QTime(0, 0)));
}

QCoro::Task<> ReportFrame::pickTo() {
    QPointer<ReportFrame> self(this);
    // The picker opens on a day it offers: on From when To lies before it.
    const QDate first = std::clamp(state_->fromDate().date(), kFirstDay, kLastDay);
    const QDate initial = std::clamp(state_->toDate().date(), first, kLastDay);
    const std::optional<QDate> day = co_await pickDate(this, first, kLastDay, initial, state_->spec().toLabel);
    if (!self || !day) co_return;
    state_->setToDate(QDateTime(*day, QTime(0, 0)));
}

QCoro::Task<> ReportFrame::pickChoice(QString key) {
    QPointer<ReportFrame> self(this);
    const ReportSpec& spec = state_->spec();
    for (const ReportChoice& c : spec.choices) {
        if (c.key != key) continue;
        std::optional<QString> picked;
        if (c.pick)
            picked = co_await c.pick(*this);
        else
            picked = co_await SelectorSheet::ask(this, c.sheetTitle, c.items, state_->choice(key));
        if (!self || !picked) co_return;
        state_->setChoice(key, *picked);
        co_return;
    }
}

QLabel* ReportFrame::footerValue(const QString& name) const { return footer_->findChild<QLabel*>(name); }

QWidget* ReportFrame::currentContent() const { return content_->currentWidget(); }

QWidget* ReportFrame::offlineBanner() const { return banner_; }

void ReportFrame::refresh() {
    const ReportState& s = *state_;
    const ReportSpec& spec = s.spec();
    banner_->setOffline(s.isOffline());
    if (spec.card == ReportSpec::Card::Inline) {
        for (const ReportChoice& c : spec.choices)
            if (QPushButton* f = choiceFields_.value(c.key)) {
                const QString v = s.choice(c.key);
                setFieldValue(f, v.isEmpty() && !c.placeholder.isEmpty() ? c.placeholder : v,
                              c.fieldIcon ? c.fieldIcon(v) : QStringLiteral("▤"));
                f->setVisible(s.showButtonVisible());
            }
    }
    if (chipsBar_) refreshChips();
    if (spec.savesWithShow) savesRow_->setVisible(s.showButtonVisible());
    if (header_) {
        const int active = s.activeFiltersCount();
        pill_->setVisible(spec.card == ReportSpec::Card::Full && active > 0);
        pill_->setText(QStringLiteral("Active: %1").arg(active));
        chevron_->setText(s.filtersExpanded() ? QStringLiteral("▴") : QStringLiteral("▾"));
        body_->setVisible(s.filtersExpanded());
        for (const ReportChoice& c : spec.choices)
            if (QPushButton* f = choiceFields_.value(c.key)) {
                const QString v = s.choice(c.key);
                setFieldValue(f, v, c.fieldIcon ? c.fieldIcon(v) : QStringLiteral("▤"));
            }
        if (moreToggle_) {
            moreToggle_->setText(QStringLiteral("More filters  ") +
                                 (s.moreFiltersExpanded() ? QStringLiteral("▴") : QStringLiteral("▾")));
            moreBody_->setVisible(s.moreFiltersExpanded());
        }
        for (auto it = textFields_.cbegin(); it != textFields_.cend(); ++it)
            if (it.value()->text() != s.filterText(it.key())) it.value()->setText(s.filterText(it.key()));
    }
    // The dates row, whichever card (or none) holds it.
    if (fromField_) setFieldValue(fromField_, s.fromDate().toString(QStringLiteral("dd-MM-yyyy")));
    if (toField_) setFieldValue(toField_, s.toDate().toString(QStringLiteral("dd-MM-yyyy")));
    show_->setVisible(s.showButtonVisible());
    if (buttonsRow_) {
        buttonsRow_->setVisible(s.showButtonVisible());
        savesRow_->setVisible(s.showButtonVisible());
        for (const ReportChoice& c : spec.choices)
            if (AnimatedGradientButton* b = choiceButtons_.value(c.key)) {
                const QString v = s.choice(c.key);
                b->setLabel(v.isEmpty() ? c.placeholder : v);
            }
    }

    if (listEnd_) {
        const bool ring = s.isLoadingMore();
        const bool end = !s.hasMore() && !s.rows().empty();
        listEnd_->setText(ring ? QStringLiteral("◌  Loading…") : end ? QStringLiteral("End of records") : QString());
        listEnd_->setVisible(ring || end);
    }
    if (s.isLoading())
        content_->setCurrentWidget(busy_);
    else if (s.isOffline())
        content_->setCurrentWidget(offlinePanel_);
    else if (s.hasError()) {
        errorText_->setText(s.errorMessage());
        content_->setCurrentWidget(errorPanel_);
    } else
        content_->setCurrentWidget(tableHost());
    bool stale = !s.isLoading() && table_->rowCount() != int(s.rows().size());
    if (!stale && s.spec().columnsFollowCard) {
        QStringList titles;
        for (const ReportColumn& c : s.shownColumns()) titles << c.title;
        stale = titles != tableTitles_;
    }
    if (stale) refreshTable();

    // Made current also before the tab is first shown; a footer of no lines is hidden.
    const bool footerShown = (spec.footerWhileLoading || !s.isLoading()) && !s.isOffline() && !s.hasError();
    footer_->setVisible(footerShown && refreshFooter() > 0);

    // A save button is inert without rows or while busy. Its action starts
    // the export on the next turn, so that the action is not replaced while
    // it runs (the export makes the buttons inert at once).
    const bool canSave = s.canSave();
    if (canSave != pdf_->hasAction()) {
        ReportState* state = state_;
        pdf_->setOnTap(canSave ? std::function<void()>([state] { QTimer::singleShot(0, state, [state] { startDetached(state->exportPdf()); }); })
                               : std::function<void()>());
        excel_->setOnTap(canSave ? std::function<void()>([state] { QTimer::singleShot(0, state, [state] { startDetached(state->exportExcel()); }); })
                                 : std::function<void()>());
    }
    fitTableToWindow();
}

void ReportFrame::refreshTable() {
    const QList<ReportColumn> columns = state_->shownColumns();
    QStringList titles;
    for (const ReportColumn& c : columns) titles << c.title;
    if (titles != tableTitles_) {
        QList<RowColumn> rc;
        for (const ReportColumn& c : columns) {
            RowColumn col{c.title, c.width, c.align, c.bold, c.colour, c.boldWhen};
            col.lines = c.lines;
            if (c.colourOfRow) {
                // The table's rows are the state's, in the same order.
                const ReportState* state = state_;
                col.colourOfRow = [state, of = c.colourOfRow](int row) {
                    const std::vector<RawJson>& rows = state->rows();
                    return row >= 0 && size_t(row) < rows.size() ? of(rows[size_t(row)]) : QColor();
                };
            }
            rc.append(std::move(col));
        }
        QWidget* host = table_->parentWidget();
        auto* fresh = new RowTableView(rc, host);
        fresh->setObjectName(table_->objectName());
        fresh->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh->setHeaderGradient(theme::kPrimary, theme::kAccent, 9.5);
        // The columns' widths are their least: a wider page shares its room among them.
        fresh->setColumnsShareRoom(true);
        const ReportSpec& spec = state_->spec();
        if (spec.alternateRows) fresh->rows()->setRowFills(theme::kGrey100, QColor(Qt::white));
        fresh->rows()->setHeadersAlignedWithCells(spec.headersAligned);
        if (spec.tableBodyHeight > 0) fresh->setBodyHeight(spec.tableBodyHeight);
        // Tab reaches the new table where it reached the old one, between "Show" and the
        // save buttons as they stand on the page (a new widget joins the chain at its end).
        QWidget::setTabOrder(table_, fresh);
        if (tablePage_) {
            delete tablePage_->layout()->replaceWidget(table_, fresh);
            table_->deleteLater();
            table_ = fresh;
        } else {
            const bool shown = content_->currentWidget() == table_;
            content_->insertWidget(content_->indexOf(table_), fresh);
            content_->removeWidget(table_);
            table_->deleteLater();
            table_ = fresh;
            if (shown) content_->setCurrentWidget(table_);
        }
        if (state_->spec().paging)
            connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { nearEnd(); });
        tableTitles_ = titles;
    }
    // A page added to the same rows goes after them, where the user scrolled to.
    const int want = int(state_->rows().size());
    if (state_->rowsEpoch() == tableEpoch_ && table_->rowCount() > 0 && table_->rowCount() < want) {
        table_->rows()->growRowSource(want);
        return;
    }
    tableEpoch_ = state_->rowsEpoch();
    // Each row's texts are made when the table first draws or measures it: a report of a hundred
    // thousand rows shows its first rows at once.
    table_->rows()->setRowSource(want, [state = QPointer<const ReportState>(state_), columns](int row) {
        return state ? state->tableRow(size_t(row), columns) : QStringList();
    });
}

int ReportFrame::refreshFooter() {
    const ReportSpec& spec = state_->spec();
    const QList<ReportFooterLine> lines =
        spec.footerOf         ? spec.footerOf(*state_)
        : spec.footerWithCard ? spec.footerWithCard(state_->rows(), state_->currentQuery())
        : spec.footer         ? state_->rowsFooter()
                              : QList<ReportFooterLine>();
    if (spec.footerTiles) {
        // Caption over value, both centred, as tiles that wrap by width.
        auto* flow = static_cast<TileFlow*>(footerTiles_);
        if (!flow) {
            flow = new TileFlow(footer_);
            flow->setObjectName(QStringLiteral("ReportFooterTiles"));
            footerTiles_ = flow;
            footerLines_->addWidget(flow);
        }
        QList<QWidget*> tiles = flow->tiles();
        while (tiles.size() < lines.size()) {
            auto* tile = new QWidget(flow);
            auto* col = new QVBoxLayout(tile);
            col->setContentsMargins(4, 2, 4, 2);
            col->setSpacing(0);
            for (int i = 0; i < 2; ++i) {
                auto* l = new QLabel(tile);
                l->setTextFormat(Qt::PlainText);
                l->setAlignment(Qt::AlignCenter);
                l->setProperty("look", i == 0 ? QStringLiteral("reportFooterText") : QStringLiteral("reportFooterLarge"));
                col->addWidget(l);
            }
            tile->show();
            tiles << tile;
        }
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            tiles[i]->setVisible(i < lines.size());
            if (i >= lines.size()) continue;
            const QList<QLabel*> labels = tiles[i]->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            labels[0]->setText(lines[i].left);
            labels[0]->setObjectName(lines[i].leftName);
            labels[1]->setText(lines[i].right);
            labels[1]->setObjectName(lines[i].rightName);
            labels[1]->setStyleSheet(lines[i].rightColour.isValid()
                                         ? QStringLiteral("color: %1;").arg(lines[i].rightColour.name(QColor::HexRgb))
                                         : QString());
        }
        flow->relayout();
        return int(lines.size());
    }
    // One row of two labels per line, made once and then only given new texts.
    while (footerLines_->count() < lines.size()) {
        auto* row = new QWidget(footer_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* left = new QLabel(row);
        auto* right = new QLabel(row);
        for (QLabel* l : {left, right}) {
            l->setTextFormat(Qt::PlainText);
            l->setProperty("look", QStringLiteral("reportFooterText"));
        }
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(left);
        h->addStretch();
        h->addWidget(right);
        footerLines_->addWidget(row);
    }
    for (int i = 0; i < footerLines_->count(); ++i) {
        QWidget* row = footerLines_->itemAt(i)->widget();
        row->setVisible(i < lines.size());
        if (i >= lines.size()) continue;
        const ReportFooterLine& line = lines[i];
        const QList<QLabel*> labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        labels[0]->setText(line.left);
        labels[0]->setObjectName(line.leftName);
        labels[1]->setText(line.right);
        labels[1]->setObjectName(line.rightName);
        const QString look = line.larger ? QStringLiteral("reportFooterLarge") : QStringLiteral("reportFooterText");
        if (labels[1]->property("look").toString() != look) {
            labels[1]->setProperty("look", look);
            labels[1]->style()->unpolish(labels[1]);
            labels[1]->style()->polish(labels[1]);
        }
        labels[1]->setStyleSheet(line.rightColour.isValid()
                                     ? QStringLiteral("color: %1;").arg(line.rightColour.name(QColor::HexRgb))
                                     : QString());
    }
    return int(lines.size());
}

}  // namespace app
