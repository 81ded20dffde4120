/*
 * Shows one ticket with its conversation and passes clicks, keys and typed text to a state object,
 * which holds the data and makes the requests. The way back is the state's `changed` signal:
 * refresh() then copies the whole state into the widgets, so no handler here updates the display
 * after a request by itself. The constructor must build the widgets and connect the signals before
 * it starts the first load, because that load reports a change at once.
 */
#include "support/ticket_detail_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "support/ticket_detail_page_state.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"

namespace app {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    // By default a QLabel guesses the format, so a ticket or note text that looks like HTML would
    // be drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A pill's look in `colour`: its text in the colour over a light tint of it.
QString pillSheet(const QColor& colour) {
    QColor tint = colour;
    // Alpha 36 of 255 is about 14 % opacity. For #ff8000 the sheet has the text in #ff8000 and the
    // background in rgba(255,128,0,36); name() leaves the alpha out, so the text stays solid.
    tint.setAlpha(36);
    return QStringLiteral("color:%1;background:rgba(%2,%3,%4,%5);border-radius:10px;padding:3px 10px;")
        .arg(colour.name())
        .arg(tint.red())
        .arg(tint.green())
        .arg(tint.blue())
        .arg(tint.alpha());
}

}  // namespace

// The state gets the page as its QObject parent, so it is deleted with the page and needs no
// delete here. It also posts its notices on the page.
TicketDetailPage::TicketDetailPage(SupportTicket ticket, QString sourceType, QString sourceId, QString branchCode,
                                   QString displayName, QString detailPath, QString addNotePath, QString closePath,
                                   QWidget* parent)
    : QWidget(parent),
      state_(new TicketDetailPageState(std::move(ticket), std::move(sourceType), std::move(sourceId),
                                       std::move(branchCode), std::move(displayName), std::move(detailPath),
                                       std::move(addNotePath), std::move(closePath), this)) {
    setObjectName(QStringLiteral("TicketDetailPage"));
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar stays while a load runs, so that the page can always be left.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("TicketDetailBar"));
    auto* bl = new QHBoxLayout(bar);
    back_ = new QToolButton(bar);
    back_->setObjectName(QStringLiteral("TicketDetailBack"));
    back_->setText(QStringLiteral("←"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setAutoRaise(true);
    bl->addWidget(back_);
    bl->addWidget(plainLabel(QStringLiteral("Ticket System"), bar, QStringLiteral("TicketDetailTitle")), 1);
    closeTicket_ = new QPushButton(QStringLiteral("CLOSE TICKET"), bar);
    closeTicket_->setObjectName(QStringLiteral("TicketCloseAction"));
    // Outside a dialog a QPushButton answers Enter only when it is auto-default; without this only
    // Space would press the focused button.
    closeTicket_->setAutoDefault(true);
    bl->addWidget(closeTicket_);
    outer->addWidget(bar);

    content_ = new QStackedWidget(this);
    // The order of the two addWidget calls on `content_` matters: the busy view becomes index 0
    // and the scroll area index 1, and refresh() selects them by these numbers.
    content_->addWidget(busyView(content_, 160, QStringLiteral("TicketDetailBusy")));
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("TicketDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TicketDetailContent"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);

    auto* header = new QFrame(page);
    header->setObjectName(QStringLiteral("TicketDetailHeader"));
    auto* hl = new QVBoxLayout(header);
    hl->addWidget(plainLabel(QStringLiteral("Ticket Details"), header));
    number_ = plainLabel(QString(), header, QStringLiteral("TicketDetailNumber"));
    hl->addWidget(number_);
    auto* chips = new QHBoxLayout;
    statusChip_ = plainLabel(QString(), header, QStringLiteral("TicketDetailStatusChip"));
    priorityChip_ = plainLabel(QString(), header, QStringLiteral("TicketDetailPriorityChip"));
    chips->addWidget(statusChip_);
    chips->addWidget(priorityChip_);
    chips->addStretch(1);
    hl->addLayout(chips);
    col->addWidget(header);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("TicketDetailCard"));
    auto* cl = new QVBoxLayout(card);
    subject_ = plainLabel(QString(), card, QStringLiteral("TicketDetailSubject"));
    subject_->setWordWrap(true);
    message_ = plainLabel(QString(), card, QStringLiteral("TicketDetailMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cl->addWidget(subject_);
    cl->addWidget(message_);
    auto* pills = new QHBoxLayout;
    statusPill_ = plainLabel(QString(), card, QStringLiteral("TicketDetailStatus"));
    priorityPill_ = plainLabel(QString(), card, QStringLiteral("TicketDetailPriority"));
    createdPill_ = plainLabel(QString(), card, QStringLiteral("TicketDetailCreated"));
    pills->addWidget(statusPill_);
    pills->addWidget(priorityPill_);
    pills->addWidget(createdPill_);
    pills->addStretch(1);
    cl->addLayout(pills);
    col->addWidget(card);

    col->addWidget(plainLabel(QStringLiteral("Conversation"), page, QStringLiteral("TicketDetailConversation")));
    // An empty column of its own keeps the notes between the heading and the "No replies yet."
    // label, however often rebuildNotes() fills it again.
    notesColumn_ = new QVBoxLayout;
    notesColumn_->setSpacing(8);
    col->addLayout(notesColumn_);
    noReplies_ = plainLabel(QStringLiteral("No replies yet."), page, QStringLiteral("TicketDetailNoReplies"));
    col->addWidget(noReplies_);
    col->addStretch(1);
    // `page` was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(page);
    content_->addWidget(scroll);
    outer->addWidget(content_, 1);

    // The composer and the lock bar sit outside `content_`, so the busy view does not cover them
    // during a load. refresh() shows exactly one of the two.
    composer_ = new QFrame(this);
    composer_->setObjectName(QStringLiteral("TicketReplyComposer"));
    auto* rl = new QHBoxLayout(composer_);
    reply_ = new QPlainTextEdit(composer_);
    reply_->setObjectName(QStringLiteral("TicketReply"));
    reply_->setAccessibleName(QStringLiteral("Reply"));
    reply_->setPlaceholderText(QStringLiteral("Write a reply..."));
    // Tab moves on to the send button instead of putting a tab character into the reply.
    reply_->setTabChangesFocus(true);
    reply_->installEventFilter(this);
    rl->addWidget(reply_, 1);
    send_ = new QToolButton(composer_);
    send_->setObjectName(QStringLiteral("TicketReplySend"));
    send_->setText(QStringLiteral("➤"));
    send_->setToolTip(QStringLiteral("Send"));
    send_->setAccessibleName(QStringLiteral("Send"));
    rl->addWidget(send_, 0, Qt::AlignBottom);
    outer->addWidget(composer_);

    lockBar_ = new QFrame(this);
    lockBar_->setObjectName(QStringLiteral("TicketLockBar"));
    auto* ll = new QHBoxLayout(lockBar_);
    ll->addWidget(plainLabel(QStringLiteral("🔒"), lockBar_));
    ll->addWidget(plainLabel(QStringLiteral("This ticket is closed."), lockBar_, QStringLiteral("TicketLockText")), 1);
    outer->addWidget(lockBar_);

    connect(back_, &QToolButton::clicked, this, &TicketDetailPage::goBack);
    // Neither this button nor send needs a guard here: _closeTicket() returns at once while a
    // close or a load runs, and _sendReply() while a reply is being sent.
    connect(closeTicket_, &QPushButton::clicked, this, [this] { startDetached(state_->_closeTicket()); });
    connect(send_, &QToolButton::clicked, this, [this] { startDetached(state_->_sendReply()); });
    connect(reply_, &QPlainTextEdit::textChanged, this, [this] {
        // The state sends its own copy of the text, not the field's, so every edit has to be
        // passed on.
        state_->setReply(reply_->toPlainText());
        fitReply();
    });
    connect(state_, &TicketDetailPageState::replySent, this, [this] {
        // Only a stored reply empties the field; after a failed send the text stays for another
        // try. clear() also emits textChanged, which shrinks the field to one line again.
        reply_->clear();
        if (reply_->hasFocus()) reply_->clearFocus();
    });
    connect(state_, &TicketDetailPageState::changed, this, &TicketDetailPage::refresh);
    fitReply();
    // Draws the ticket the page was given, before anything is loaded. The load follows last
    // because it emits `changed` before its first wait, and refresh() touches nearly every widget.
    refresh();
    startDetached(state_->_loadDetail());
}

QList<QWidget*> TicketDetailPage::bubbles() const { return bubbles_; }

void TicketDetailPage::goBack() {
    // Without a navigator around the page there is nothing to go back to, and the call does
    // nothing.
    if (Navigator* nav = Navigator::of(this)) nav->pop();
}

void TicketDetailPage::fitReply() {
    // One to four lines high, as the text grows.
    const int line = QFontMetrics(reply_->font()).lineSpacing();
    // A plain text document gives its height in lines, wrapped ones included, not in pixels. An
    // empty field counts as 1, and 7 lines are held at 4, after which the field scrolls.
    const int lines = std::clamp(int(reply_->document()->size().height()), 1, 4);
    // Frame and margin count twice, for top and bottom: 3 lines of 16 px with a frame of 1 and a
    // margin of 4 give 48 + 10 = 58 px.
    reply_->setFixedHeight(lines * line + 2 * (reply_->frameWidth() + int(reply_->document()->documentMargin())));
}

void TicketDetailPage::refresh() {
    const SupportTicket& t = state_->ticket();
    const bool closed = state_->closed();
    const bool loading = state_->loading();
    content_->setCurrentIndex(loading ? 0 : 1);
    // Hidden during a load as well, since _closeTicket() would ignore the press then.
    closeTicket_->setVisible(!closed && !loading);
    BusyAction::show(closeTicket_, state_->closing());
    composer_->setVisible(!closed);
    lockBar_->setVisible(closed);
    BusyAction::show(send_, state_->replying());
    number_->setText(t.ticketNo);
    statusChip_->setText((closed ? QStringLiteral("✔ ") : QStringLiteral("⏳ ")) + t.status);
    priorityChip_->setText(QStringLiteral("⚑ ") + t.priority);
    subject_->setText(t.subject);
    message_->setText(t.message);
    statusPill_->setText(QStringLiteral("Status: ") + t.status);
    // Only this pill changes colour with its value; the other two keep one fixed colour each.
    statusPill_->setStyleSheet(pillSheet(tickets::statusColor(t.status)));
    priorityPill_->setText(QStringLiteral("Priority: ") + t.priority);
    priorityPill_->setStyleSheet(pillSheet(theme::kOrangeDeep));
    createdPill_->setText(QStringLiteral("Created: ") + t.createdAt);
    createdPill_->setStyleSheet(pillSheet(theme::kSlateGrey));
    // During a load the notes are behind the busy view, so the rows are left alone until it ends.
    // After a failed load the state still has its former notes, and these are shown again.
    if (!loading) rebuildNotes();
}

void TicketDetailPage::rebuildNotes() {
    // The old rows go first, or each refresh would add the whole conversation once more. Deleting
    // a row deletes its children and takes it out of the column; clearing the list then drops the
    // dangling pointers.
    qDeleteAll(bubbles_);
    bubbles_.clear();
    for (const SupportTicketNote& note : state_->notes()) {
        // The side depends on the author's name, compared without case or outer spaces. With the
        // display name "Shop 12", a note by " shop 12 " is the user's own, while "Admin",
        // "Support" or an empty author counts as support.
        const bool support = state_->fromSupport(note);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("TicketNote"));
        row->setProperty("fromSupport", support);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        auto* avatar = plainLabel(support ? QStringLiteral("🎧") : QStringLiteral("👤"), row, QStringLiteral("TicketNoteAvatar"));
        avatar->setFixedSize(32, 32);
        avatar->setAlignment(Qt::AlignCenter);
        auto* bubble = new QFrame(row);
        bubble->setObjectName(QStringLiteral("TicketNoteBubble"));
        // The internal flag is tested first, so it decides the fill whoever wrote the note.
        const QColor fill = note.internal() ? theme::kNoteFill : support ? theme::kLavenderFill : theme::kBlueNoteFill;
        // The selector names the bubble because QLabel is a QFrame too: a bare QFrame rule would
        // also give the labels inside it the fill and round corners.
        bubble->setStyleSheet(QStringLiteral("QFrame#TicketNoteBubble{background:%1;border-radius:12px;}").arg(fill.name()));
        auto* bcol = new QVBoxLayout(bubble);
        auto* top = new QHBoxLayout;
        auto* author = plainLabel(TicketDetailPageState::authorOf(note), bubble, QStringLiteral("TicketNoteAuthor"));
        QFont bold = author->font();
        bold.setBold(true);
        author->setFont(bold);
        top->addWidget(author, 1);
        top->addWidget(plainLabel(note.createdAt, bubble, QStringLiteral("TicketNoteTime")));
        bcol->addLayout(top);
        auto* text = plainLabel(note.note, bubble, QStringLiteral("TicketNoteText"));
        text->setWordWrap(true);
        bcol->addWidget(text);
        // Support's notes on the left, the user's own on the right.
        if (support) {
            rl->addWidget(avatar, 0, Qt::AlignTop);
            rl->addWidget(bubble, 1);
            // The gap on the side away from the avatar keeps the bubble short of the far edge, so
            // the two sides can be told apart.
            rl->addSpacing(40);
        } else {
            rl->addSpacing(40);
            rl->addWidget(bubble, 1);
            rl->addWidget(avatar, 0, Qt::AlignTop);
        }
        // The row has no parent until now; adding it to the column hands it to the content widget,
        // which owns it from here on.
        notesColumn_->addWidget(row);
        bubbles_ << row;
    }
    noReplies_->setVisible(bubbles_.isEmpty());
}

void TicketDetailPage::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier) {
        goBack();
        return;
    }
    if (e->key() == Qt::Key_F5) {
        // A second load is not started over a running one, but the key counts as handled either
        // way. A reload leaves the typed reply as it is.
        if (!state_->loading()) startDetached(state_->_loadDetail());
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TicketDetailPage::eventFilter(QObject* obj, QEvent* ev) {
    // Control+Enter in the reply sends it; Enter alone starts a new line.
    if (obj == reply_ && ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        // Return is the main key and Enter the keypad's. The modifier is tested with & because the
        // keypad key brings a keypad modifier along, which an exact comparison would reject.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            startDetached(state_->_sendReply());
            // Stops the event here, so the editor does not handle the same key press as well.
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

}  // namespace app
