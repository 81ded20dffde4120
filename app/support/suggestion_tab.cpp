/*
 * Builds the suggestion form and keeps it in step with SuggestionTabState. An edit goes from the
 * widget to a setter of the state, which emits changed if the value is new, and _refresh() then
 * updates the clear buttons, the greeting, the banner and SEND. The other direction is used when
 * the state empties the form: formReset makes _resetFields() copy its values back into the
 * widgets. The priority list is painted by a delegate from colours and marks stored with the
 * entries.
 */
#include "support/suggestion_tab.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/assets.h"
#include "shell/detached_task.h"
#include "support/suggestion_tab_state.h"
#include "ui/busy_action.h"
#include "ui/offline_banner.h"
#include "shell/theme.h"

namespace app {

namespace {

struct PriorityLook {
    const char* name;
    const char* glyph;
    QColor colour;
};
// The names go to setPriority() as they are, which ignores one that kPriorities lacks: the box
// would then show a choice that the state doesn't hold. Medium must stay in the list, since a sent
// form goes back to it.
const PriorityLook kLooks[] = {
    {"Low", "↓", theme::kGreenDark},
    {"Medium", "–", theme::kWarning},
    {"High", "↑", theme::kDanger},
};

// A priority entry: its coloured mark, its name, and the name in capitals
// as a small badge in its colour.
class PriorityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        QStyledItemDelegate::paint(p, o, index);
        // UserRole holds the colour and UserRole + 1 the mark; the constructor fills both for each
        // entry.
        const QColor colour = index.data(Qt::UserRole).value<QColor>();
        const QString name = index.data(Qt::DisplayRole).toString();
        QRect r = option.rect.adjusted(8, 0, -8, 0);
        // The painter is shared with the rest of the list, so pen, brush, font and render hint are
        // put back at the end.
        p->save();
        p->setPen(colour);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->drawText(QRect(r.left(), r.top(), 18, r.height()), Qt::AlignCenter, index.data(Qt::UserRole + 1).toString());
        // The name uses the palette of the view's own option; initStyleOption() has put the
        // entry's ForegroundRole colour into the copy.
        p->setPen(option.palette.color(QPalette::Text));
        p->setFont(option.font);
        const int nameWidth = QFontMetrics(option.font).horizontalAdvance(name);
        p->drawText(QRect(r.left() + 24, r.top(), nameWidth + 2, r.height()), Qt::AlignVCenter, name);
        QFont small = option.font;
        // Three quarters of the list's font, but at least 6 points: 10 gives 7.5, and 7 gives 6
        // instead of 5.25. A font sized in pixels reports -1 and gets 6 as well.
        small.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.75));
        small.setBold(true);
        const QString caps = name.toUpper();
        const int bw = QFontMetrics(small).horizontalAdvance(caps) + 12;
        // Starts 10 pixels after the name. In a row that begins at 0 with a name 40 wide, the name
        // stands at 32 and the badge at 8 + 24 + 40 + 10 = 82. Its height of 18 with a corner
        // radius of 9 gives round ends.
        const QRect badge(r.left() + 24 + nameWidth + 10, r.center().y() - 9, bw, 18);
        p->setRenderHint(QPainter::Antialiasing);
        QColor tint = colour;
        tint.setAlpha(40);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(badge, 9, 9);
        p->setPen(colour);
        p->setFont(small);
        p->drawText(badge, Qt::AlignCenter, caps);
        p->restore();
    }
    // The base size knows only the text, so 90 pixels are added for the mark, the gaps and the
    // badge. A row is at least 180 x 30.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(s.width() + 90, 180), std::max(s.height(), 30)};
    }
};

QToolButton* clearButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("✕"));
    b->setToolTip(QStringLiteral("Clear"));
    b->setAccessibleName(QStringLiteral("Clear"));
    b->setAutoRaise(true);
    // A click leaves the focus where it is, so the user can go on typing, and Tab passes the
    // button by.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps a label from reading its text as markup. This matters for the greeting,
    // which holds a name from the server: a tag in it is shown as typed.
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

}  // namespace

SuggestionTab::SuggestionTab(QString userId, QString branchCode, QWidget* parent)
    : QWidget(parent), state_(new SuggestionTabState(std::move(userId), std::move(branchCode), this)) {
    setObjectName(QStringLiteral("SuggestionTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SuggestionScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SuggestionPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);

    banner_ = new OfflineBanner(page);
    col->addWidget(banner_);

    auto* greetingCard = new QFrame(page);
    greetingCard->setObjectName(QStringLiteral("SuggestionGreetingCard"));
    auto* gl = new QHBoxLayout(greetingCard);
    gl->addWidget(plainLabel(QStringLiteral("📖"), greetingCard), 0, Qt::AlignTop);
    auto* gcol = new QVBoxLayout;
    gcol->addWidget(plainLabel(QStringLiteral("Suggestion Book"), greetingCard, QStringLiteral("SuggestionBookTitle")));
    greeting_ = plainLabel(state_->greeting(), greetingCard, QStringLiteral("SuggestionGreeting"));
    greeting_->setWordWrap(true);
    gcol->addWidget(greeting_);
    gl->addLayout(gcol, 1);
    col->addWidget(greetingCard);

    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("SuggestionPicture"));
    picture->setAlignment(Qt::AlignCenter);
    const QPixmap book(Assets::path(QStringLiteral("assets/icons/suggestionbook.png")), "PNG");
    // Scaled down to 140 pixels but never up: a height of 300 becomes 140, and 100 stays 100. If
    // the picture can't be loaded, the label stays empty.
    if (!book.isNull()) picture->setPixmap(book.scaledToHeight(std::min(140, book.height()), Qt::SmoothTransformation));
    col->addWidget(picture);

    auto* form = new QFrame(page);
    form->setObjectName(QStringLiteral("SuggestionFormCard"));
    auto* fl = new QVBoxLayout(form);
    fl->setSpacing(8);
    fl->addWidget(plainLabel(QStringLiteral("Write your suggestion"), form, QStringLiteral("SuggestionFormTitle")));

    fl->addWidget(plainLabel(QStringLiteral("Subject"), form));
    auto* subjectRow = new QHBoxLayout;
    subject_ = new QLineEdit(state_->subject(), form);
    subject_->setObjectName(QStringLiteral("SuggestionSubject"));
    subject_->setAccessibleName(QStringLiteral("Subject"));
    subjectClear_ = clearButton(form, QStringLiteral("SuggestionSubjectClear"));
    subjectRow->addWidget(subject_, 1);
    subjectRow->addWidget(subjectClear_);
    fl->addLayout(subjectRow);

    fl->addWidget(plainLabel(QStringLiteral("Priority"), form));
    priority_ = new QComboBox(form);
    priority_->setObjectName(QStringLiteral("SuggestionPriority"));
    priority_->setAccessibleName(QStringLiteral("Priority"));
    // The combo box is the parent, so the delegate is destroyed together with it.
    priority_->setItemDelegate(new PriorityDelegate(priority_));
    for (const PriorityLook& look : kLooks) {
        priority_->addItem(QString::fromUtf8(look.name));
        const int i = priority_->count() - 1;
        priority_->setItemData(i, look.colour, Qt::UserRole);
        priority_->setItemData(i, QString::fromUtf8(look.glyph), Qt::UserRole + 1);
        priority_->setItemData(i, look.colour, Qt::ForegroundRole);
    }
    // The first addItem() made Low the current entry, so the state's own choice has to be set
    // after the loop.
    priority_->setCurrentText(state_->priority());
    fl->addWidget(priority_);

    fl->addWidget(plainLabel(QStringLiteral("Suggestion"), form));
    auto* suggestionRow = new QHBoxLayout;
    suggestion_ = new QPlainTextEdit(form);
    suggestion_->setObjectName(QStringLiteral("SuggestionText"));
    suggestion_->setAccessibleName(QStringLiteral("Suggestion"));
    // Tab leaves the text box instead of writing a tab into it; the keyboard order set below
    // depends on this.
    suggestion_->setTabChangesFocus(true);
    const int line = QFontMetrics(suggestion_->font()).lineSpacing();
    // The frame and the document margin on both sides come on top of the lines. With a line of 16,
    // a frame of 1 and a margin of 4 this is 10, so the box is between 74 and 90 pixels high.
    const int frame = 2 * (suggestion_->frameWidth() + int(suggestion_->document()->documentMargin()));
    suggestion_->setMinimumHeight(4 * line + frame);
    suggestion_->setMaximumHeight(5 * line + frame);
    suggestionClear_ = clearButton(form, QStringLiteral("SuggestionTextClear"));
    suggestionRow->addWidget(suggestion_, 1);
    suggestionRow->addWidget(suggestionClear_, 0, Qt::AlignTop);
    fl->addLayout(suggestionRow);

    send_ = new QPushButton(QStringLiteral("SEND"), form);
    send_->setObjectName(QStringLiteral("SuggestionSend"));
    send_->setAutoDefault(true);  // Enter on the focused button sends
    fl->addWidget(send_);
    col->addWidget(form);
    col->addStretch(1);
    // The page gets its owner here, after its layout is complete.
    scroll->setWidget(page);

    // Connected only after the widgets are filled. Earlier, the Low that the combo box picks by
    // itself would have overwritten the state's priority.
    connect(subject_, &QLineEdit::textChanged, this, [this](const QString& t) { state_->setSubject(t); });
    connect(suggestion_, &QPlainTextEdit::textChanged, this, [this] { state_->setSuggestion(suggestion_->toPlainText()); });
    connect(priority_, &QComboBox::currentTextChanged, this, [this](const QString& t) { state_->setPriority(t); });
    connect(subjectClear_, &QToolButton::clicked, subject_, &QLineEdit::clear);
    connect(suggestionClear_, &QToolButton::clicked, suggestion_, &QPlainTextEdit::clear);
    connect(send_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, so the state decides and not the look of the button.
        if (state_->canSend()) startDetached(state_->sendSuggestion());
    });
    connect(state_, &SuggestionTabState::changed, this, &SuggestionTab::_refresh);
    connect(state_, &SuggestionTabState::formReset, this, &SuggestionTab::_resetFields);
    setTabOrder(subject_, priority_);
    setTabOrder(priority_, suggestion_);
    setTabOrder(suggestion_, send_);
    // The widgets show the starting state before the request for the user's name begins; its
    // answer arrives through changed.
    _refresh();
    startDetached(state_->fetchUserDetails());
}

void SuggestionTab::_refresh() {
    banner_->setOffline(state_->offline());
    greeting_->setText(state_->greeting());
    // Judged by the trimmed text, so a field with nothing but spaces offers no clear button.
    subjectClear_->setVisible(!subject_->text().trimmed().isEmpty());
    suggestionClear_->setVisible(!suggestion_->toPlainText().trimmed().isEmpty());
    BusyAction::show(send_, state_->sending(), state_->canSend());
}

// The state has already taken its new values when this runs. The edits below come back to its
// setters, find equal values and cause no changed, which is why _refresh() is called at the end.
void SuggestionTab::_resetFields() {
    subject_->setText(state_->subject());
    priority_->setCurrentText(state_->priority());
    suggestion_->clear();
    if (QWidget* f = focusWidget(); f && isAncestorOf(f)) f->clearFocus();
    _refresh();
}

}  // namespace app
