/*
 * Builds the captioned fields, drop-downs, buttons, boxes and dialogs that the forms share, and
 * holds the small text and date rules behind them. The builders keep no state of their own: each
 * widget belongs to the parent passed in, and the form pushes changes back through the show
 * functions, since nothing here follows the form's data. A date travels from the field's `open`
 * callback to the caller, from there through `selectDate`, which reads the old text and formats
 * the picked day, and the caller puts the answer into the field.
 */
#include "ui/client_form.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "shell/theme.h"
#include "ui/date_picker.h"
#include "ui/error_panel.h"
#include "ui/glyph_icons.h"
#include "ui/message_dialog.h"
#include "ui/searchable_list_dialog.h"
#include "ui/typing_filter.h"

namespace app::clientform {

// ---- rules ----------------------------------------------------------------------

QString toTitleCase(const QString& text) {
    // The trailing blank is noted before trimming and put back at the end, so "  jOHN   smith "
    // gives "John Smith ". Without it, a caller that applies this to text while it is typed would
    // swallow each blank before the next word starts.
    if (text.isEmpty()) return text;
    const bool trailing = text.back().isSpace();
    const QString core = text.trimmed();
    // Blanks only must stop here: further down the trailing blank would be added to an empty join
    // and give " ".
    if (core.isEmpty()) return QString();
    QStringList words = core.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
    QString out = words.join(QLatin1Char(' '));
    if (trailing) out += QLatin1Char(' ');
    return out;
}

// Text that is not three whole numbers leaves the start at today. A two-digit year is taken
// literally: "05-06-24" means the year 24 and is raised to 1 January 1900.
QDate pickerStartDate(const QString& fieldText, const QDate& today) {
    QDate start = today;
    const QStringList parts = fieldText.split(QLatin1Char('-'));
    if (parts.size() == 3) {
        bool okD = false, okM = false, okY = false;
        const int d = parts[0].trimmed().toInt(&okD);
        const int m = parts[1].trimmed().toInt(&okM);
        const int y = parts[2].trimmed().toInt(&okY);
        if (okD && okM && okY) {
            // Month then day carried over as calendar arithmetic does.
            const int months = y * 12 + (m - 1);
            // Division rounds toward zero in C++, so months below zero need the shift to round
            // down: -1 gives year -1 and month 12, where plain division would give month 0.
            const int year = months >= 0 ? months / 12 : (months - 11) / 12;
            const int month = months - year * 12 + 1;
            // The day is added to the first of the month, so it may run over: "31-02-2023" becomes
            // 1 February plus 30 days, 3 March 2023. "15-00-2024" lands in December 2023. QDate
            // has no year 0, and such a date leaves today in place.
            const QDate first(year, month, 1);
            if (first.isValid()) start = first.addDays(d - 1);
        }
    }
    const QDate earliest(1900, 1, 1);
    if (start < earliest) return earliest;
    if (start > today) return today;
    return start;
}

// Day and month are padded to two digits, as in "05-03-2024"; `pickerStartDate` reads the same
// order back, so the two must change together.
QString formatPickedDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// The table's order decides when a label holds several of its words: the first row wins, so a more
// specific word must stand before a general one. Only the label is lower-cased here, so a table
// word with a capital never matches.
QString iconForLabel(const QString& label, const QList<IconWord>& table, const QString& fallback) {
    const QString lower = label.toLower();
    for (const IconWord& w : table)
        if (lower.contains(QLatin1String(w.word))) return QString::fromUtf8(w.icon);
    return fallback;
}

// ---- text fields ------------------------------------------------------------------

FieldLook FieldLook::client() {
    // The values are matched to the struct's fields by position: edit style, caption style, icon
    // colour, icon size, Clear colour. Reordering the fields means reordering both looks.
    return {theme::css("QLineEdit{background:white;border:1.5px solid @divider;border-radius:10px;padding:4px 8px;}"
                           "QLineEdit:focus{border-color:@primary;}"),
            theme::css("color:@slate;font-size:11px;padding-left:4px;"), theme::kSlateDark, 20, theme::kSlateLight};
}

FieldLook FieldLook::registration() {
    // The transparent border is as thick as the focused one, so the text does not shift when the
    // field gets the focus.
    return {theme::css("QLineEdit{background:@inputFill;border:1.5px solid transparent;border-radius:10px;padding:4px 8px;}"
                           "QLineEdit:focus{border-color:@teal;}QLineEdit:read-only{color:@slateDark;}"),
            theme::css("color:@slate;font-size:11px;padding-left:4px;"), theme::kSlateDark, 22, theme::kSlateLight};
}

namespace {

// The common part of `textField` and `dateField`. It leaves `clear` null, which `showClear` relies
// on for date fields, and everything it makes hangs below `box`, so deleting the box removes the
// whole field.
TextField captioned(const QString& label, const QString& objectName, const QString& icon, const FieldLook& look,
                    QWidget* parent) {
    TextField f;
    f.box = new QWidget(parent);
    f.column = new QVBoxLayout(f.box);
    f.column->setContentsMargins(0, 0, 0, 0);
    f.column->setSpacing(2);
    auto* caption = new QLabel(label, f.box);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(look.captionStyle);
    f.column->addWidget(caption);
    f.edit = new QLineEdit(f.box);
    f.edit->setObjectName(objectName);
    f.edit->setPlaceholderText(label);
    f.edit->setMinimumHeight(38);
    f.edit->setStyleSheet(look.editStyle);
    f.edit->addAction(glyphIcon(icon, look.iconColour, 15, look.iconSide), QLineEdit::LeadingPosition);
    f.column->addWidget(f.edit);
    return f;
}

// Runs `open` on a click, Enter or Space in a read-only date field.
class DateOpener : public QObject {
public:
    // The field is the parent, so the opener lives exactly as long as the field it watches. `open`
    // must be callable, since it is run without a check.
    DateOpener(QLineEdit* field, std::function<void()> open) : QObject(field), open_(std::move(open)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::MouseButtonRelease) {
            open_();
            // Enter and Space are consumed in the same way as this release, so the line edit never
            // sees them and emits no `returnPressed`: a date field inside an `enterChain` opens
            // its picker instead of passing the focus on.
            return true;
        }
        if (ev->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(ev)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                open_();
                return true;
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void()> open_;
};

}  // namespace

// Clear starts hidden and nothing here shows it again, so the form calls `showClear` whenever the
// text or the read-only state changes.
TextField textField(const TextFieldSpec& spec, const FieldLook& look, QWidget* parent) {
    TextField f = captioned(spec.label, spec.objectName, spec.icon, look, parent);
    QLineEdit* edit = f.edit;
    if (!spec.placeholder) edit->setPlaceholderText(QString());
    f.clear = edit->addAction(glyphIcon(QStringLiteral("✕"), look.clearColour, 15, look.iconSide), QLineEdit::TrailingPosition);
    f.clear->setObjectName(QStringLiteral("Clear"));
    f.clear->setToolTip(QStringLiteral("Clear"));
    f.clear->setVisible(false);
    // Copied out because the connection outlives `spec`, which is only a reference to the caller's
    // object.
    const bool refocus = spec.focusAfterClear;
    QObject::connect(f.clear, &QAction::triggered, edit, [edit, refocus] {
        edit->clear();
        if (refocus) edit->setFocus(Qt::OtherFocusReason);
    });
    // The length limit travels with the pattern: a spec without `allowed` installs no filter and
    // so sets no limit here.
    if (!spec.allowed.isEmpty()) filterTyping(edit, QRegularExpression(spec.allowed), spec.maxLength);
    if (spec.hints) edit->setInputMethodHints(Qt::InputMethodHints(spec.hints));
    return f;
}

void showClear(const TextField& field) {
    // The null check lets date fields, which have no Clear, be passed in like the others.
    if (field.clear) field.clear->setVisible(!field.edit->isReadOnly() && !field.edit->text().trimmed().isEmpty());
}

void showText(QLineEdit* edit, const QString& text) {
    // Setting equal text again would still move the cursor to the end and drop the selection,
    // which would disturb someone typing in the middle of the field.
    if (edit->text() == text) return;
    edit->setText(text);
    edit->setCursorPosition(int(text.size()));
}

// With fields A, B and C, Enter goes from A to B and from B to C, and in C it runs `last`. A
// single field runs `last` directly, and an empty `last` leaves the final Enter unconnected.
void enterChain(const QList<QLineEdit*>& fields, const std::function<void()>& last) {
    for (int i = 0; i < fields.size(); ++i) {
        QLineEdit* from = fields[i];
        if (i + 1 < fields.size()) {
            QLineEdit* to = fields[i + 1];
            // The target is the connection's context, so the link goes away with it and cannot
            // reach a deleted field.
            QObject::connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(Qt::OtherFocusReason); });
        } else if (last) {
            QObject::connect(from, &QLineEdit::returnPressed, from, last);
        }
    }
}

TextField dateField(const QString& label, const QString& objectName, const FieldLook& look, QWidget* parent,
                    std::function<void()> open) {
    TextField f = captioned(label, objectName, QStringLiteral("📅"), look, parent);
    f.edit->setReadOnly(true);
    new DateOpener(f.edit, std::move(open));
    return f;
}

// The text is taken by value because the coroutine is suspended while the picker is open, when a
// reference to the caller's string could already dangle.
QCoro::Task<std::optional<QString>> selectDate(QWidget* anchor, QString fieldText) {
    // Read once, so that the picker's upper limit and its start date agree even across midnight.
    const QDate today = QDate::currentDate();
    const std::optional<QDate> day = co_await pickDate(anchor, QDate(1900, 1, 1), today, pickerStartDate(fieldText, today),
                                                       QStringLiteral("Select date"));
    if (!day) co_return std::nullopt;
    co_return formatPickedDate(*day);
}

// ---- choices ----------------------------------------------------------------------

QComboBox* dropdown(const QString& label, const QStringList& options, const QString& objectName, QWidget* parent,
                    QWidget** box) {
    auto* holder = new QWidget(parent);
    auto* lay = new QVBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto* caption = new QLabel(label, holder);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(FieldLook::client().captionStyle);
    lay->addWidget(caption);
    auto* combo = new QComboBox(holder);
    combo->setObjectName(objectName);
    combo->addItems(options);
    combo->setMinimumHeight(36);
    lay->addWidget(combo);
    if (box) *box = holder;
    return combo;
}

void showDropdownValue(QComboBox* box, const QString& value) {
    const int i = box->findText(value);
    // The match is exact, including case. An unknown value shows the first option with signals
    // blocked, so the form is not told that the list now differs from its stored value.
    const int shown = i < 0 ? 0 : i;
    if (box->currentIndex() != shown) {
        const QSignalBlocker quiet(box);  // showing a value is not choosing one
        box->setCurrentIndex(shown);
    }
}

QPushButton* locationButton(const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setMinimumHeight(40);
    b->setStyleSheet(theme::css(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);color:white;"
        "border-radius:12px;text-align:left;padding:6px 12px;}"
        "QPushButton:disabled{background:@blueGrey200;color:@blueGrey50;}"));
    return b;
}

// The cut is made only at the time of the call: a button 300 wide leaves 210 for the text, while
// one still hidden or at most 150 wide gets all of it. It must be called again with the full text
// after the button is shown or resized. The tooltip keeps the uncut text.
void showLocation(QPushButton* button, const QString& text, bool active) {
    // Cut with an ellipsis once the button has its width.
    const QString shown = button->isVisible() && button->width() > 150
                              ? button->fontMetrics().elidedText(text, Qt::ElideRight, button->width() - 90)
                              : text;
    button->setText(QStringLiteral("🏙  ") + shown + QStringLiteral("  ▾"));
    button->setToolTip(text);
    button->setEnabled(active);
}

// `items` and `look` are taken by value, since both must outlast the caller's arguments while a
// dialog is awaited.
QCoro::Task<std::optional<QString>> showSelectionDialog(QWidget* parent, QStringList items, SelectionLook look) {
    if (items.isEmpty()) {
        QPointer<MessageDialog> none =
            new MessageDialog(QStringLiteral("No options available"), QStringLiteral("Please try again later."), false, parent);
        none->setObjectName(QStringLiteral("NoOptionsDialog"));
        // The button is found by its object name, so this depends on MessageDialog keeping the
        // name "OkButton".
        if (!look.emptyHasOk)
            if (auto* ok = none->findChild<QPushButton*>(QStringLiteral("OkButton"))) ok->hide();
        co_await showAndWait(none);
        co_return std::nullopt;
    }
    auto* dialog = new SearchableListDialog(look.title, items, parent, SearchableListTexts(), look.current);
    // The hint and the Enter rule must be set before `askChoice` is awaited, because the coroutine
    // resumes only once there is an answer.
    dialog->searchField()->setPlaceholderText(look.searchHint);
    dialog->setMainEnterOnly(look.mainEnterOnly);
    co_return co_await askChoice(dialog);
}

// ---- boxes ------------------------------------------------------------------------

QWidget* tipsBox(const QString& title, const QStringList& lines, QWidget* parent, const QColor& titleColour,
                 const QColor& lineColour) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("TipsBox"));
    // The id selector keeps the tint on the box itself; a bare rule would also reach the labels
    // inside it.
    box->setStyleSheet(theme::css("#TipsBox{background:@infoFill;border-radius:12px;}"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(12, 10, 12, 10);
    auto* t = new QLabel(title, box);
    t->setObjectName(QStringLiteral("TipsTitle"));
    // `name()` gives "#rrggbb", so any transparency in the colour is lost.
    t->setStyleSheet(QStringLiteral("font-weight:600;color:%1;").arg(titleColour.name()));
    lay->addWidget(t);
    for (const QString& line : lines) {
        auto* l = new QLabel(QStringLiteral("• ") + line, box);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color:%1;").arg(lineColour.name()));
        lay->addWidget(l);
    }
    return box;
}

QWidget* errorPanel(QWidget* parent, QLabel** text, std::function<void()> retry) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("ErrorPanel"));
    const ErrorPanelParts parts = fillErrorPanel(panel, ErrorPanelLook{}, std::move(retry));
    // `text` may be null when the caller has no need to change the message later.
    if (text) *text = parts.text;
    return panel;
}

}  // namespace app::clientform
