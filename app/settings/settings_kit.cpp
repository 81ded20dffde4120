/*
 * Builds the widgets the settings tabs are made of and hands them back for the caller to place.
 * The pieces nest: a labelled field sits in the field shell, the intro card starts as a settings
 * card, and the error panel's page is a scrolling page. Object names double as style sheet
 * selectors, which keep a frame's background and border off the widgets inside it. The error panel
 * passes a Retry click on as a signal, and the save button restyles itself from its enabled state,
 * so neither knows what is loaded or saved.
 */
#include "settings/settings_kit.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/glyph_icons.h"
#include "ui/typing_filter.h"
#include "shell/theme.h"

namespace app {

using namespace settings_look;

namespace {
// QLabel guesses the format by default, so a text that looks like HTML would be rendered as markup
// instead of shown as written.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = plainLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
// Half the side serves twice: as the glyph's size and as the corner radius, which turns the square
// into a circle. A side of 30 gives a radius of 15, a side of 40 gives 20.
QLabel* badge(const QString& symbol, QWidget* parent, int side) {
    auto* b = glyphLabel(symbol, QColor::fromRgba(kBrandBlue), side / 2, parent);
    b->setFixedSize(side, side);
    b->setStyleSheet(QStringLiteral("background:rgba(17,81,138,0.10);border-radius:%1px;").arg(side / 2));
    return b;
}
}  // namespace

// The line round the field is the outer frame's gradient showing through the 1 px margin left by
// the white inner frame. The inner radius is 14 - 1 = 13, so both curves run parallel. Adding the
// input to the inner layout also makes the inner frame its parent, so it is deleted with the
// shell.
QFrame* fieldShell(QWidget* input, QWidget* parent) {
    auto* outer = new QFrame(parent);
    outer->setObjectName(QStringLiteral("FieldShell"));
    outer->setStyleSheet(QStringLiteral(
        "#FieldShell{border-radius:14px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
        "stop:0 rgba(17,81,138,0.18),stop:1 rgba(0,191,166,0.18));}"));
    auto* inner = new QFrame(outer);
    inner->setObjectName(QStringLiteral("FieldShellInner"));
    inner->setStyleSheet(QStringLiteral("#FieldShellInner{background:white;border-radius:13px;}"));
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(1, 1, 1, 1);  // the 1.2 px frame, on whole pixels
    outerLayout->addWidget(inner);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(8, 4, 8, 4);
    innerLayout->addWidget(input);
    return outer;
}

QFrame* requiredHint(const QString& text, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("RequiredHint"));
    box->setStyleSheet(theme::css("#RequiredHint{background:@orangeFill;border-radius:10px;}"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    // Top alignment keeps the sign beside the first line when the text wraps.
    row->addWidget(glyphLabel(QStringLiteral("ⓘ"), theme::kWarning, 16, box), 0, Qt::AlignTop);
    auto* label = boldLabel(text, box);
    label->setObjectName(QStringLiteral("RequiredHintText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

QWidget* sectionTitle(const QString& title, const QString& symbol, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("SectionTitle"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 6);
    row->addWidget(badge(symbol, w, 30));
    auto* label = boldLabel(title, w);
    label->setObjectName(QStringLiteral("SectionTitleText"));
    row->addWidget(label, 1);
    return w;
}

QFrame* tipsBox(const QStringList& tips, QWidget* parent, const QString& heading) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("TipsBox"));
    box->setStyleSheet(theme::css("#TipsBox{background:@infoFill;border-radius:10px;}"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    auto* head = boldLabel(heading, box);
    head->setObjectName(QStringLiteral("TipsHeading"));
    head->setStyleSheet(theme::css("color:@primary;"));
    col->addWidget(head);
    // An empty list leaves just the heading in the box.
    for (const QString& tip : tips) {
        auto* line = plainLabel(QStringLiteral("• ") + tip, box);
        line->setObjectName(QStringLiteral("Tip"));
        line->setWordWrap(true);
        col->addWidget(line);
    }
    return box;
}

QFrame* settingsCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("SettingsCard"));
    card->setStyleSheet(theme::css("#SettingsCard{background:white;border-radius:16px;border:1px solid @cardLine;}"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    return card;
}

QFrame* introCard(const QString& symbol, const QString& text, QWidget* parent) {
    auto* card = settingsCard(parent);
    // With the new name the #SettingsCard rule no longer matches, so the same look is set again
    // under #IntroCard.
    card->setObjectName(QStringLiteral("IntroCard"));
    card->setStyleSheet(theme::css("#IntroCard{background:white;border-radius:16px;border:1px solid @cardLine;}"));
    // A widget holds one layout at a time. Qt would refuse the row below while the card's column
    // is still installed, so the column goes first; it is still empty here, and no widget is lost
    // with it.
    delete card->layout();
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(badge(symbol, card, 40));
    auto* label = plainLabel(text, card);
    label->setObjectName(QStringLiteral("IntroText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return card;
}

QWidget* settingsSpinner(QWidget* parent) {
    QWidget* box = busyView(parent);
    box->setObjectName(QStringLiteral("Spinner"));
    return box;
}

QScrollArea* scrollingPage(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the area's width, which lets its wrapping labels wrap. The area takes
    // ownership of the content in the next step.
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field, not to the scroll area
    return area;
}

// An index outside 0 to 3 is allowed: -1 or 4 gives the pencil in the brand blue, so a service
// beyond the known four still gets a look.
ServiceLook serviceLook(int index) {
    static const ServiceLook looks[4] = {{QStringLiteral("🧺"), theme::kPurpleMid},
                                         {QStringLiteral("👔"), theme::kGreenDark},
                                         {QStringLiteral("♨"), theme::kWarning},
                                         {QStringLiteral("⚙"), theme::kDeepBlue}};
    return index >= 0 && index < 4 ? looks[index] : ServiceLook{QStringLiteral("✎"), QColor::fromRgba(kBrandBlue)};
}

// The box starts without a parent and gets one in the last step, when fieldShell() lays it out
// inside the shell. Deleting the returned shell therefore deletes the caption, the edit and its
// actions too, and the edit pointer must not be used after that.
LabelledField labelledField(const QString& label, const QString& symbol, const QColor& colour, QWidget* parent,
                            const QRegularExpression& allowed) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* caption = plainLabel(label, box);
    caption->setStyleSheet(theme::css("color:@subtext;font-size:11px;"));
    col->addWidget(caption);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(label);
    edit->setAccessibleName(label);
    edit->setStyleSheet(QStringLiteral("QLineEdit{border:none;background:white;padding:4px 2px;}"));
    edit->addAction(glyphIcon(symbol, colour, 16), QLineEdit::LeadingPosition);
    auto* clear = edit->addAction(glyphIcon(QStringLiteral("✕"), theme::kClearMark, 12), QLineEdit::TrailingPosition);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("Clear"));
    // Hidden by hand because a new field is empty and has sent no textChanged yet. From then on
    // the signal decides, for typed text and for setText() alike; a text of spaces alone keeps the
    // mark hidden.
    clear->setVisible(false);
    QObject::connect(edit, &QLineEdit::textChanged, clear,
                     [edit, clear] { clear->setVisible(!edit->text().trimmed().isEmpty()); });
    QObject::connect(clear, &QAction::triggered, edit, [edit] {
        edit->clear();
        // clear() emits textChanged but not textEdited, which Qt keeps for changes by the user.
        // Emitting it here lets listeners for user edits see the clearing as one.
        emit edit->textEdited(QString());
        edit->setFocus();
    });
    // The default argument is a valid expression with an empty pattern, so both tests are needed:
    // a field without a pattern, or with a broken one, takes any text.
    if (allowed.isValid() && !allowed.pattern().isEmpty()) filterTyping(edit, allowed);
    col->addWidget(edit);
    return {fieldShell(box, parent), edit};
}

SettingsErrorPanel::SettingsErrorPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ErrorPanel"));
    setStyleSheet(theme::css("#ErrorPanel{background:white;border-radius:16px;border:1px solid @cardLine;}"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 24, 20, 24);
    col->addWidget(glyphLabel(QStringLiteral("⚠"), theme::kDanger, 36, this), 0, Qt::AlignHCenter);
    text_ = boldLabel(QString(), this);
    text_->setObjectName(QStringLiteral("ErrorText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    col->addWidget(text_);
    retry_ = new QPushButton(QStringLiteral("↻  Retry"), this);
    retry_->setObjectName(QStringLiteral("Retry"));
    retry_->setAccessibleName(QStringLiteral("Retry"));
    col->addWidget(retry_, 0, Qt::AlignHCenter);
    connect(retry_, &QPushButton::clicked, this, &SettingsErrorPanel::retryRequested);
}

// The stack's page is the scroll area, not the returned panel, so setCurrentWidget() with the
// panel would not show it. The stretch takes the spare height and holds the panel at the top.
SettingsErrorPanel* SettingsErrorPanel::addPage(QStackedWidget* body) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    auto* panel = new SettingsErrorPanel(box);
    col->addWidget(panel);
    col->addStretch();
    body->addWidget(scrollingPage(box, body));
    return panel;
}

// A blank text, such as one of spaces, is replaced so that the panel never shows Retry without a
// reason. Other texts are kept as given, outer spaces included.
void SettingsErrorPanel::setText(const QString& text) {
    text_->setText(text.trimmed().isEmpty() ? QStringLiteral("Something went wrong.") : text);
}
QString SettingsErrorPanel::text() const { return text_->text(); }

SettingsSaveButton::SettingsSaveButton(const QString& label, QWidget* parent) : QPushButton(label, parent), label_(label) {
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    // The first look is set here, because changeEvent() restyles only when the enabled state
    // changes later.
    restyle();
}

// Keeps the enabled state as it is now; a caller that must also change it uses the other overload.
void SettingsSaveButton::setBusy(bool busy) { setBusy(busy, isEnabled()); }

void SettingsSaveButton::setBusy(bool busy, bool enabled) {
    busy_ = busy;
    // The real label stays in label_ while the busy text is shown, so ending the busy state can
    // put it back.
    setText(busy ? BusyAction::kBusyText : label_);
    BusyAction::show(this, busy, enabled, QString());  // the label is the button's own
}

void SettingsSaveButton::keyPressEvent(QKeyEvent* e) {
    // A held key presses once: its repeats skip this branch and go to the base class. Accepting
    // the event keeps the same Enter from also reaching the parent widget.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        if (isEnabled()) click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void SettingsSaveButton::changeEvent(QEvent* e) {
    // Qt sends EnabledChange after the state has changed, also when a parent is enabled or
    // disabled, so restyle() reads the new value. Setting the style sheet raises a different event
    // type, so this does not call itself endlessly.
    if (e->type() == QEvent::EnabledChange) restyle();
    QPushButton::changeEvent(e);
}

void SettingsSaveButton::restyle() {
    setStyleSheet(isEnabled()
                      ? theme::css("QPushButton{color:white;font-weight:700;border:none;border-radius:14px;"
                                       "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,stop:1 @accent);}"
                                       "QPushButton:focus{border:2px solid @focusNavy;}")
                      : theme::css("QPushButton{color:@grey100;font-weight:700;border:none;border-radius:14px;"
                                       "background:@disabledFill;}"));
}

}  // namespace app
