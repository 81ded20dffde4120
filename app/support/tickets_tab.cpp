/*
 * Shows the support ticket list and the sheet that creates a ticket, both working on one shared
 * TicketsTabState. Input goes from the widgets into the state, the state emits changed, and the
 * refresh() of the tab and of the sheet reads the values back into the widgets. List rows carry
 * copies of a ticket's fields for the delegate to paint, plus the ticket's position in the
 * filtered list, which is how a click finds its way back to the ticket. Requests run as
 * coroutines, so code after a co_await must first check that its widget still exists.
 */
#include "support/tickets_tab.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "support/support_requests.h"
#include "support/ticket_detail_page.h"
#include "support/tickets_tab_state.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/offline_banner.h"
#include "shell/theme.h"

namespace app {

namespace {

// TicketsTab::refresh() stores a ticket's fields under these roles, and the delegate and the click
// handler read them back. They start above Qt::UserRole to stay clear of Qt's own roles. IndexRole
// holds a position in the filtered list, not a ticket id, so it means nothing once the filter or
// the tickets change.
enum Role {
    SubjectRole = Qt::UserRole + 1,
    StatusRole,
    NumberRole,
    PriorityRole,
    CreatedRole,
    IndexRole,
};

// The format is forced to plain text because QLabel otherwise guesses, and a text that looks like
// HTML would be rendered as markup. The name is what style sheets and findChild can select the
// label by.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A rounded pill: text in `colour` over a light tint of it.
void drawBadge(QPainter* p, const QRect& r, const QString& text, const QColor& colour, const QFont& font) {
    // The tint is a copy, so the full colour stays available for the text; an alpha of 36 out of
    // 255 lets about 14% of it show.
    QColor tint = colour;
    tint.setAlpha(36);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    // A radius of half the height turns the ends into semicircles: 10 for a badge 20 high.
    p->drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    p->setPen(colour);
    p->setFont(font);
    p->drawText(r, Qt::AlignCenter, text);
}

// Leaves 9 pixels on either side of the centred text. The font must be the one later passed to
// drawBadge(), or the text will not fit the pill.
int badgeWidth(const QString& text, const QFont& font) { return QFontMetrics(font).horizontalAdvance(text) + 18; }

// A ticket card: a strip in the status colour down its left edge, the
// subject (two lines at most) beside the status badge, a row of badges
// (number, priority, creation time), and a chevron. Compact, so that three
// whole cards show in the room the tab has at 1280x720.
class TicketCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kInset = 3;   // between a card and the row's edge
    static constexpr int kPad = 10;    // inside the card, above and below
    static constexpr int kBadge = 20;  // a badge's height
    static constexpr int kGap = 6;     // between the subject and the badges

    // Shared by sizeHint() and paint(), so that the row's height and the positions inside it come
    // from the same measure. It uses the bold face because the subject is drawn in bold.
    static int subjectLine(const QFont& font) {
        QFont bold = font;
        bold.setBold(true);
        return QFontMetrics(bold).lineSpacing();
    }

    // Room for two subject lines is reserved even when the subject needs one. With a bold line of
    // 16 pixels the height is 6 + 20 + 32 + 6 + 20 = 84. The result must not depend on the index,
    // because the list is set to uniform item sizes and measures one row for them all.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {320, 2 * kInset + 2 * kPad + 2 * subjectLine(option.font) + kGap + kBadge};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses the same painter for its other rows, so the pen, brush, font and render
        // hint changed here are put back by restore() at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(4, kInset, -4, -kInset);
        const QString status = index.data(StatusRole).toString();
        const QColor statusColour = tickets::statusColor(status);
        // A selected card is marked like a focused one, so the card stays marked when focus moves
        // away from the list.
        const bool focused = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
        p->setPen(QPen(focused ? theme::kPrimary : theme::kTicketBorder, focused ? 2 : 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(card, 12, 12);
        p->setPen(Qt::NoPen);
        p->setBrush(statusColour);
        // Drawn after the card, so that it covers the card's border along the left edge.
        p->drawRoundedRect(QRect(card.left(), card.top(), 6, card.height()), 3, 3);

        QFont small = option.font;
        // Small text is 85% of the list's size but not below 6 points: 10 becomes 8.5, while 6.5
        // would give 5.5 and is held at 6. A font sized in pixels reports a point size of -1 and
        // so gets 6 too.
        small.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.85));
        // Just the exact closed status gets the tick; any other word, an unknown one included,
        // gets the hourglass.
        const QString statusText = (status == tickets::kClosed ? QStringLiteral("✔ ") : QStringLiteral("⏳ ")) + status;
        const int sw = badgeWidth(statusText, small);
        // The badge is placed from the right, with 34 pixels kept free for the chevron, whose box
        // starts 30 pixels from the card's right edge. Its width follows the status text, so the
        // subject's width has to be worked out after it.
        const QRect statusBadge(card.right() - 34 - sw, card.top() + kPad, sw, kBadge);
        drawBadge(p, statusBadge, statusText, statusColour, small);

        QFont bold = option.font;
        bold.setBold(true);
        const int textLeft = card.left() + 18;
        const int subjectWidth = statusBadge.left() - 10 - textLeft;
        // The floor of 40 gives the eliding a usable width when a long status or a narrow card
        // leaves the subject little or no room.
        const QString subject = elideToLines(index.data(SubjectRole).toString(), bold, std::max(40, subjectWidth), 2);
        p->setPen(theme::kCharcoal);
        p->setFont(bold);
        const int line = subjectLine(option.font);
        // Not clipped: a second line's marks below the base (Devanagari's
        // fallback font reaches lower than the face's line) may use the gap.
        p->drawText(QRect(textLeft, card.top() + kPad, subjectWidth, 2 * line),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, subject);

        int x = textLeft;
        // Counts two subject lines whatever the subject's length, matching sizeHint(), so the
        // badge row sits at the same height on each card.
        const int y = card.top() + kPad + 2 * line + kGap;
        // The order decides what a narrow card loses: badges are placed from the left, so the
        // creation time is the first to be cut or dropped.
        const struct {
            QString text;
            QColor colour;
        } badges[] = {
            {QStringLiteral("No: ") + index.data(NumberRole).toString(), theme::kSlateGrey},
            {QStringLiteral("Priority: ") + index.data(PriorityRole).toString(),
             tickets::priorityColor(index.data(PriorityRole).toString())},
            {QStringLiteral("Created: ") + index.data(CreatedRole).toString(), theme::kSlateGrey},
        };
        for (const auto& b : badges) {
            // A badge gets its natural width or what is left before the chevron, whichever is
            // smaller. With card.right() at 300 and x at 200, 66 pixels are left, so a badge
            // wanting 90 is drawn 66 wide with its text elided to 54. Then x becomes 272, the room
            // left is -6, and the loop stops.
            const int w = std::min(badgeWidth(b.text, small), card.right() - 34 - x);
            if (w <= 20) break;
            drawBadge(p, QRect(x, y, w, kBadge), QFontMetrics(small).elidedText(b.text, Qt::ElideRight, w - 12),
                      b.colour, small);
            x += w + 6;
        }
        p->setPen(theme::kSlateMuted);
        p->setFont(bold);
        p->drawText(QRect(card.right() - 30, card.top(), 24, card.height()), Qt::AlignCenter, QStringLiteral("›"));
        p->restore();
    }
};

// Without focus, the button stays out of the Tab order, and clicking it leaves the cursor in the
// field being edited.
QToolButton* clearButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("✕"));
    b->setToolTip(QStringLiteral("Clear"));
    b->setAccessibleName(QStringLiteral("Clear"));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order is the order in the sheet's combo box, where the first entry is also the fallback for
// a priority that is not listed.
const QList<PriorityItem>& PriorityItem::all() {
    static const QList<PriorityItem> items = {
        {QStringLiteral("Low"), theme::kSlate},
        {QStringLiteral("Medium"), theme::kWarning},
        {QStringLiteral("High"), theme::kDanger},
    };
    return items;
}

// Fills the fields from the state, so a sheet starts with whatever draft the state holds. The
// signals are connected after the filling, which keeps these first values from being written back
// as if the user had typed them.
CreateTicketSheet::CreateTicketSheet(TicketsTabState* state, QWidget* anchor) : ModalOverlay(anchor), state_(state) {
    setObjectName(QStringLiteral("CreateTicketSheet"));
    QWidget* c = card();
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(18, 14, 18, 18);
    col->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(plainLabel(QStringLiteral("🎫"), c));
    titleRow->addWidget(plainLabel(QStringLiteral("Create Ticket"), c, QStringLiteral("CreateTicketTitle")), 1);
    close_ = new QToolButton(c);
    close_->setObjectName(QStringLiteral("CreateTicketClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(close_);
    col->addLayout(titleRow);

    col->addWidget(plainLabel(QStringLiteral("Subject"), c));
    auto* subjectRow = new QHBoxLayout;
    subject_ = new QLineEdit(state_->subject(), c);
    subject_->setObjectName(QStringLiteral("TicketSubject"));
    subject_->setAccessibleName(QStringLiteral("Subject"));
    subject_->setPlaceholderText(QStringLiteral("Example: Payment issue / Order not delivered"));
    subjectClear_ = clearButton(c, QStringLiteral("TicketSubjectClear"));
    subjectRow->addWidget(subject_, 1);
    subjectRow->addWidget(subjectClear_);
    col->addLayout(subjectRow);

    col->addWidget(plainLabel(QStringLiteral("Message"), c));
    auto* messageRow = new QHBoxLayout;
    message_ = new QPlainTextEdit(c);
    message_->setObjectName(QStringLiteral("TicketMessage"));
    message_->setAccessibleName(QStringLiteral("Message"));
    message_->setPlaceholderText(QStringLiteral("Write details clearly so we can help faster..."));
    message_->setPlainText(state_->message());
    // Tab moves on to the priority box instead of inserting a tab character, which would trap
    // keyboard users in the message.
    message_->setTabChangesFocus(true);
    const int line = QFontMetrics(message_->font()).lineSpacing();
    // Fits five lines of text plus the frame and the document margin above and below. With a line
    // of 16, a frame of 1 and a margin of 4, that is 80 + 2 * 5 = 90 pixels.
    message_->setFixedHeight(5 * line + 2 * (message_->frameWidth() + int(message_->document()->documentMargin())));
    messageClear_ = clearButton(c, QStringLiteral("TicketMessageClear"));
    messageRow->addWidget(message_, 1);
    messageRow->addWidget(messageClear_, 0, Qt::AlignTop);
    col->addLayout(messageRow);

    auto* priorityRow = new QHBoxLayout;
    priorityRow->addWidget(plainLabel(QStringLiteral("Priority"), c));
    priority_ = new QComboBox(c);
    priority_->setObjectName(QStringLiteral("TicketPriority"));
    priority_->setAccessibleName(QStringLiteral("Priority"));
    for (const PriorityItem& item : PriorityItem::all()) {
        // The flag is part of the displayed text only; the bare label is kept as item data, and
        // both the lookup below and choosePriority() use that.
        priority_->addItem(QStringLiteral("⚑ ") + item.label, item.label);
        priority_->setItemData(priority_->count() - 1, item.colour, Qt::ForegroundRole);
    }
    // findData() gives -1 for a priority that is not in the list, and max() turns that into row 0,
    // "Low".
    priority_->setCurrentIndex(std::max(0, priority_->findData(state_->chosenPriority())));
    priorityRow->addWidget(priority_, 1);
    col->addLayout(priorityRow);

    submit_ = new QPushButton(QStringLiteral("SUBMIT TICKET"), c);
    submit_->setObjectName(QStringLiteral("TicketSubmit"));
    // Lets Enter press the button when it has focus, as Space does.
    submit_->setAutoDefault(true);
    col->addWidget(submit_);
    auto* tip = plainLabel(QStringLiteral("Tip: Add screenshots/details in message for faster resolution."), c,
                           QStringLiteral("TicketTip"));
    tip->setWordWrap(true);
    col->addWidget(tip);

    connect(subject_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The state must be written before refresh(). That method empties the field when the
        // state's subject is empty, so in the other order the first letter typed into an empty
        // field would be wiped at once.
        state_->setSubject(t);
        refresh();
    });
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        state_->setMessage(message_->toPlainText());
        refresh();
    });
    // Clearing the field emits textChanged, so the handlers above pass the empty text on to the
    // state; the buttons need not touch it.
    connect(subjectClear_, &QToolButton::clicked, subject_, &QLineEdit::clear);
    connect(messageClear_, &QToolButton::clicked, message_, &QPlainTextEdit::clear);
    connect(priority_, &QComboBox::currentIndexChanged, this,
            [this](int i) { state_->choosePriority(priority_->itemData(i).toString()); });
    connect(close_, &QToolButton::clicked, this, [this] { finish(); });
    connect(submit_, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
        // These guarded pointers are locals, so they live in the coroutine's frame and outlast the
        // sheet. That matters because a created ticket makes the tab dismiss the sheet, which may
        // be gone when the await returns.
        QPointer<CreateTicketSheet> self(this);
        QPointer<TicketsTabState> state(state_);
        // Drops a second press while a ticket is still being created, which would otherwise send
        // the same ticket twice.
        if (!state || state->creating()) co_return;
        co_await state->_createTicket();
        if (self) refresh();
    });
    connect(state_, &TicketsTabState::changed, this, &CreateTicketSheet::refresh);
    setTabOrder(subject_, message_);
    setTabOrder(message_, priority_);
    setTabOrder(priority_, submit_);
    refresh();
}

// Runs after each edit and whenever the state reports a change. A field holding nothing but spaces
// counts as empty for its clear button.
void CreateTicketSheet::refresh() {
    subjectClear_->setVisible(!subject_->text().trimmed().isEmpty());
    messageClear_->setVisible(!message_->toPlainText().trimmed().isEmpty());
    BusyAction::show(submit_, state_->creating());
    // The state empties the text after a created ticket.
    if (state_->subject().isEmpty() && !subject_->text().isEmpty()) subject_->clear();
    // clear() re-enters this method through textChanged. The check that the field still has text
    // ends that after one round.
    if (state_->message().isEmpty() && !message_->toPlainText().isEmpty()) message_->clear();
}

// Centres the card along the bottom edge, at most 640 wide, and keeps 24 pixels free above a tall
// one. For an area of 1280x720 at the origin and a card wanting 400 in height, the result is x
// 320, y 320, 640x400. The + 1 is there because QRect::bottom() is the last row inside the
// rectangle, here 719.
QRect CreateTicketSheet::cardGeometry(const QRect& area) const {
    const int width = std::min(area.width(), 640);
    const int height = std::min(area.height() - 24, card()->sizeHint().height());
    return {area.left() + (area.width() - width) / 2, area.bottom() - height + 1, width, height};
}

QWidget* CreateTicketSheet::initialFocus() const { return subject_; }

// Makes the state a child of the tab, so both go together, then builds the widgets, connects them
// and starts the first load. The load comes last because a change it reports runs refresh(), which
// uses nearly every widget made here.
TicketsTab::TicketsTab(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent), state_(new TicketsTabState(std::move(userId), std::move(branchCode), this)) {
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    // The login type and user type are held by the contact page; the tab uses neither.
    Q_UNUSED(loginType);
    Q_UNUSED(userType);
    setObjectName(QStringLiteral("TicketsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TicketsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TicketsPage"));
    auto* col = new QVBoxLayout(page);
    // The deep bottom margin lets the end of the page scroll clear of the floating button, which
    // takes at least 44 pixels plus 16 below it.
    col->setContentsMargins(16, 12, 16, 72);
    col->setSpacing(12);

    banner_ = new OfflineBanner(page);
    col->addWidget(banner_);

    // Header.
    auto* header = new QFrame(page);
    header->setObjectName(QStringLiteral("TicketsHeader"));
    auto* hl = new QVBoxLayout(header);
    auto* top = new QHBoxLayout;
    top->addWidget(plainLabel(QStringLiteral("🎧"), header));
    auto* titles = new QVBoxLayout;
    titles->addWidget(plainLabel(QStringLiteral("Support Desk"), header, QStringLiteral("TicketsTitle")));
    greeting_ = plainLabel(QString(), header, QStringLiteral("TicketsGreeting"));
    // A plain label will not shrink below its text. An explicit minimum lets a long greeting give
    // way on a narrow tab, and refresh() elides it to the width it gets.
    greeting_->setMinimumWidth(40);
    titles->addWidget(greeting_);
    top->addLayout(titles, 1);
    offlinePill_ = plainLabel(QStringLiteral("Offline"), header, QStringLiteral("TicketsOfflinePill"));
    top->addWidget(offlinePill_);
    refresh_ = new QToolButton(header);
    refresh_->setObjectName(QStringLiteral("TicketsRefresh"));
    refresh_->setText(QStringLiteral("⟳"));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    top->addWidget(refresh_);
    hl->addLayout(top);
    auto* counters = new QHBoxLayout;
    // Builds one counter box and hands its number label back through `value`, so that refresh()
    // can update it. The names passed in are the ones counter() matches on.
    auto counterBox = [&](const QString& name, QLabel** value) {
        auto* box = new QFrame(header);
        box->setObjectName(QStringLiteral("TicketsCounter"));
        auto* bl = new QVBoxLayout(box);
        *value = plainLabel(QStringLiteral("0"), box, QStringLiteral("TicketsCount") + name);
        (*value)->setAlignment(Qt::AlignCenter);
        bl->addWidget(*value);
        auto* label = plainLabel(name, box);
        label->setAlignment(Qt::AlignCenter);
        bl->addWidget(label);
        counters->addWidget(box, 1);
    };
    counterBox(QStringLiteral("Open"), &openCount_);
    counterBox(QStringLiteral("New"), &newCount_);
    counterBox(QStringLiteral("Closed"), &closedCount_);
    hl->addLayout(counters);
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(plainLabel(QStringLiteral("Create a ticket & track updates here."), header), 1);
    create_ = new QPushButton(QStringLiteral("CREATE"), header);
    create_->setObjectName(QStringLiteral("TicketsCreate"));
    create_->setAutoDefault(true);
    createRow->addWidget(create_);
    hl->addLayout(createRow);
    col->addWidget(header);

    // Filters, list heading and body in one card.
    auto* glass = new QFrame(page);
    glass->setObjectName(QStringLiteral("TicketsCard"));
    auto* gl = new QVBoxLayout(glass);
    gl->addWidget(plainLabel(QStringLiteral("Filter"), glass, QStringLiteral("TicketsFilterTitle")));
    auto* chipScroll = new QScrollArea(glass);
    chipScroll->setObjectName(QStringLiteral("TicketsChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipRow = new QWidget;
    auto* cl = new QHBoxLayout(chipRow);
    cl->setContentsMargins(0, 0, 0, 0);
    // Chips are appended in the order of kFilters. refresh() and filterChip() use one index for
    // both lists, so nothing may be skipped or inserted here.
    for (const QString& word : TicketsTabState::kFilters) {
        auto* chip = new QPushButton(word, chipRow);
        // Spaces are taken out to make a name that a style sheet can select: "In Progress" would
        // give "TicketsFilterInProgress".
        chip->setObjectName(QStringLiteral("TicketsFilter") + QString(word).remove(QLatin1Char(' ')));
        chip->setProperty("look", "ticketChip");
        chip->setCheckable(true);
        chip->setAutoDefault(true);
        connect(chip, &QPushButton::clicked, this, [this, word] {
            state_->chooseFilter(word);
            refresh();  // a tap on the chosen chip leaves it chosen
        });
        cl->addWidget(chip);
        chips_ << chip;
    }
    cl->addStretch(1);
    chipScroll->setWidget(chipRow);
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 6);
    gl->addWidget(chipScroll);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(plainLabel(QStringLiteral("My Tickets"), glass, QStringLiteral("TicketsListTitle")), 1);
    newBadge_ = plainLabel(QString(), glass, QStringLiteral("TicketsNewBadge"));
    progressBadge_ = plainLabel(QString(), glass, QStringLiteral("TicketsProgressBadge"));
    headingRow->addWidget(newBadge_);
    headingRow->addWidget(progressBadge_);
    gl->addLayout(headingRow);

    body_ = new QStackedWidget(glass);
    // The order of the pages matters, as refresh() picks them by number: 0 is the busy view, 1 the
    // list and 2 the empty notice.
    body_->addWidget(busyView(body_, 160, QStringLiteral("TicketsBusy")));
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("TicketsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // setItemDelegate() does not take ownership, so the list is made the delegate's parent to have
    // it deleted along with it.
    list_->setItemDelegate(new TicketCardDelegate(list_));
    // Allowed because the delegate's sizeHint() ignores the index; it spares the view from
    // measuring each row.
    list_->setUniformItemSizes(true);
    list_->setMinimumHeight(240);
    rows_ = new QStandardItemModel(list_);
    list_->setModel(rows_);
    body_->addWidget(list_);
    auto* empty = new QFrame(body_);
    empty->setObjectName(QStringLiteral("TicketsEmpty"));
    auto* el = new QVBoxLayout(empty);
    el->addWidget(plainLabel(QStringLiteral("No tickets found"), empty, QStringLiteral("TicketsEmptyTitle")), 0, Qt::AlignHCenter);
    emptyHint_ = plainLabel(QString(), empty, QStringLiteral("TicketsEmptyHint"));
    el->addWidget(emptyHint_, 0, Qt::AlignHCenter);
    createNew_ = new QPushButton(QStringLiteral("CREATE NEW TICKET"), empty);
    createNew_->setObjectName(QStringLiteral("TicketsCreateNew"));
    createNew_->setAutoDefault(true);
    el->addWidget(createNew_, 0, Qt::AlignHCenter);
    body_->addWidget(empty);
    gl->addWidget(body_);
    col->addWidget(glass, 1);
    scroll->setWidget(page);

    // A child of the tab rather than of the scrolled page, so it stays in its corner while the
    // page scrolls. No layout holds it: resizeEvent() places it.
    floating_ = new QPushButton(QStringLiteral("Create Ticket"), this);
    floating_->setObjectName(QStringLiteral("TicketsFloatingCreate"));
    floating_->setAutoDefault(true);
    floating_->raise();

    // A plain signal handler cannot await, so the request is started detached and its result
    // arrives through the state's changed signal.
    connect(refresh_, &QToolButton::clicked, this, [this] { startDetached(state_->_fetchTickets()); });
    for (QPushButton* b : {create_, createNew_, floating_})
        connect(b, &QPushButton::clicked, this, [this] { startDetached(_showCreateTicketSheet()); });
    auto open = [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        // The list is asked for again instead of being kept from refresh(), and the row's number
        // is checked against it, as it may be shorter than the list the rows were built from.
        const QList<SupportTicket> shown = state_->_filteredTickets();
        const int i = index.data(IndexRole).toInt();
        if (i >= 0 && i < shown.size()) startDetached(_openTicketDetail(shown[i]));
    };
    // Where the platform activates items on a single click, one click sends both signals; the
    // detailOpen_ check in _openTicketDetail() drops the second.
    connect(list_, &QListView::clicked, this, open);
    connect(list_, &QListView::activated, this, open);  // Enter on the focused card
    connect(state_, &TicketsTabState::changed, this, &TicketsTab::refresh);
    connect(state_, &TicketsTabState::ticketCreated, this, [this] {
        // Focus is taken away only if it is inside the sheet, so a field elsewhere on the screen
        // keeps it. This has to come before dismiss(), while the sheet can still be asked.
        if (QWidget* f = QApplication::focusWidget(); f && sheet_ && sheet_->isAncestorOf(f)) f->clearFocus();
        if (sheet_) sheet_->dismiss();
    });
    // Gives the widgets the state's starting values before the first load has answered.
    refresh();
    startDetached(state_->_initLoad());
}

// Matches the exact names used for the counter boxes; any other name gives null, so callers must
// check.
QLabel* TicketsTab::counter(const QString& name) const {
    if (name == QLatin1String("Open")) return openCount_;
    if (name == QLatin1String("New")) return newCount_;
    if (name == QLatin1String("Closed")) return closedCount_;
    return nullptr;
}

// Relies on the chips being in kFilters order. A word that is not a filter gives index -1 and so
// null.
QPushButton* TicketsTab::filterChip(const QString& word) const {
    const qsizetype i = TicketsTabState::kFilters.indexOf(word);
    return i >= 0 ? chips_[i] : nullptr;
}

// Rebuilds the whole view from the state instead of patching it, so it may be called at any time
// and any number of times. The rows are replaced as well, so no QModelIndex may be kept across a
// call.
void TicketsTab::refresh() {
    banner_->setOffline(state_->offline());
    offlinePill_->setVisible(state_->offline());
    const QString greeting = state_->greeting();
    // The text is cut to the label's present width, which is why resizeEvent() has to call this
    // method too. The tooltip keeps the greeting in full.
    greeting_->setText(greeting_->fontMetrics().elidedText(greeting, Qt::ElideRight, std::max(40, greeting_->width())));
    greeting_->setToolTip(greeting);
    openCount_->setText(QString::number(state_->_countOpen()));
    newCount_->setText(QString::number(state_->_countNew()));
    closedCount_->setText(QString::number(state_->_countClosed()));
    newBadge_->setText(QStringLiteral("New: ") + QString::number(state_->_countNew()));
    progressBadge_->setText(QStringLiteral("Progress: ") + QString::number(state_->_countProgress()));
    // setChecked() does not emit clicked, so setting the chips here does not call the filter
    // handler again.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(TicketsTabState::kFilters[i] == state_->chosenFilter());

    const QList<SupportTicket> shown = state_->_filteredTickets();
    rows_->clear();
    for (int i = 0; i < shown.size(); ++i) {
        const SupportTicket& t = shown[i];
        auto* item = new QStandardItem;
        item->setData(t.subject, SubjectRole);
        item->setData(t.subject, Qt::AccessibleTextRole);
        item->setData(t.status, StatusRole);
        item->setData(t.ticketNo, NumberRole);
        item->setData(t.priority, PriorityRole);
        item->setData(t.createdAt, CreatedRole);
        item->setData(i, IndexRole);
        // The delegate paints from the roles above and does not draw this text; Qt's type-to-find
        // in the list searches it.
        item->setData(t.subject + QStringLiteral(" · ") + t.status, Qt::DisplayRole);
        rows_->appendRow(item);
    }
    emptyHint_->setText(state_->chosenFilter() == QLatin1String("All")
                            ? QStringLiteral("Create a ticket using the button below.")
                            : QStringLiteral("Try changing the filter to see other tickets."));
    // Loading wins over the content, so rows already held are hidden behind the busy view during a
    // load, and the empty notice waits until the load is over.
    body_->setCurrentIndex(state_->loading() ? 0 : shown.isEmpty() ? 2 : 1);
}

void TicketsTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const QSize s = floating_->sizeHint().expandedTo(QSize(150, 44));
    // Keeps the button 20 pixels from the right and 16 from the bottom: in a tab of 1000x700 a
    // button of 150x44 lands at 830, 640.
    floating_->setGeometry(width() - s.width() - 20, height() - s.height() - 16, s.width(), s.height());
    floating_->raise();
    refresh();
}

// F5 does the same as the refresh button and ends here; other keys go on to the base class, which
// lets a parent handle them.
void TicketsTab::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        startDetached(state_->_fetchTickets());
        return;
    }
    QWidget::keyPressEvent(e);
}

QCoro::Task<> TicketsTab::_showCreateTicketSheet() {
    // Three buttons lead here, so this check keeps a second sheet from being stacked on an open
    // one.
    if (sheet_) co_return;
    QPointer<TicketsTab> self(this);
    sheet_ = new CreateTicketSheet(state_, this);
    co_await showOverlay(sheet_);
}

// The ticket is taken by value because the caller's list is gone once this coroutine suspends; a
// reference would dangle.
QCoro::Task<> TicketsTab::_openTicketDetail(SupportTicket ticket) {
    if (detailOpen_) co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    QPointer<TicketsTab> self(this);
    // Set before the first await, so another click while the page is open returns at once. It
    // comes after the navigator check, because an early return past this point would leave the
    // flag set and block later openings.
    detailOpen_ = true;
    auto* page = new TicketDetailPage(ticket, TicketsTabState::_ticketSourceType, state_->userId(),
                                      state_->branchCode(), state_->displayName(), support::kDetailTicketPath,
                                      support::kAddNotePath, support::kCloseTicketPath);
    co_await nav->pushForResult(page);
    // The tab may have been destroyed while the page was open, so no member is touched before this
    // check.
    if (!self) co_return;
    detailOpen_ = false;
    // The page can add a reply or close the ticket, so the list is fetched again to bring the
    // cards and counters up to date.
    co_await state_->_fetchTickets();
}

}  // namespace app
