#pragma once
// The pieces the client forms (new and edit) and the registration form are
// built from: labelled text fields with an icon, Clear and a typing rule; the
// Enter chain; the read-only date field and its picker; drop-downs; the
// location buttons; the searchable selection dialog; the tips box; the error
// panel; and the title-case rule. What differs between the forms (labels,
// icon words, looks, dialog titles) is passed in.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "shell/theme.h"

#include <qcoro/qcorotask.h>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace app::clientform {

// Leading blanks dropped, each run of blanks one blank, each word's first
// character upper-cased and the rest lower-cased; one trailing blank kept
// when the text ended in white space; blanks only give "".
QString toTitleCase(const QString& text);
// The date the picker opens on: the field's day-month-year (out-of-range
// days and months carry over), else today; kept within 1 January 1900 and today.
QDate pickerStartDate(const QString& fieldText, const QDate& today);
// "dd-MM-yyyy".
QString formatPickedDate(const QDate& date);

// One row of a form's icon table: a label holding `word` (in lower case) gets `icon`.
struct IconWord {
    const char* word;
    const char* icon;
};
// The icon of the first word of `table` that the lower-cased label holds, else `fallback`.
QString iconForLabel(const QString& label, const QList<IconWord>& table, const QString& fallback = QStringLiteral("✎"));

// How a form's text fields look.
struct FieldLook {
    QString editStyle;     // the QLineEdit's style sheet
    QString captionStyle;  // the caption above the field
    QColor iconColour;
    int iconSide = 20;
    QColor clearColour;

    // The client forms: white fields in the form's frame.
    static FieldLook client();
    // The registration form: pale filled fields.
    static FieldLook registration();
};

// One text field.
struct TextFieldSpec {
    QString label;       // the caption above the field and its placeholder
    QString objectName;  // the QLineEdit's
    QString icon;        // the leading symbol
    QString allowed;     // a one-character pattern that typed text must match; empty: any text
    int maxLength = 0;   // of typed text (0: no limit)
    int hints = 0;       // Qt::InputMethodHints
    bool focusAfterClear = true;  // Clear puts the focus back into the field
    bool placeholder = true;      // the label also stands in the empty field
};

struct TextField {
    QWidget* box = nullptr;          // caption and field
    QVBoxLayout* column = nullptr;   // the box's column (room below the field)
    QLineEdit* edit = nullptr;
    QAction* clear = nullptr;        // none on a read-only field
};

TextField textField(const TextFieldSpec& spec, const FieldLook& look, QWidget* parent);
// Shows Clear while the field holds more than blanks and can be typed into.
void showClear(const TextField& field);
// Puts `text` into the field when it differs, the cursor at its end.
void showText(QLineEdit* edit, const QString& text);
// Enter in each field moves the focus to the next; Enter in the last runs `last`.
void enterChain(const QList<QLineEdit*>& fields, const std::function<void()>& last);

// A read-only date field with a calendar icon: a click, Enter or Space runs `open`.
TextField dateField(const QString& label, const QString& objectName, const FieldLook& look, QWidget* parent,
                    std::function<void()> open);
// The picker for a date field's text, titled "Select date", from 1 January
// 1900 to today: the picked day as "dd-MM-yyyy", or none when cancelled.
QCoro::Task<std::optional<QString>> selectDate(QWidget* anchor, QString fieldText);

// A captioned drop-down; `*box` receives the caption and the list together.
QComboBox* dropdown(const QString& label, const QStringList& options, const QString& objectName, QWidget* parent,
                    QWidget** box);
// Shows `value`, or the first option when `value` is none of them.
void showDropdownValue(QComboBox* box, const QString& value);

// A full-width location button: a city icon, the text and a drop-down arrow;
// the house gradient while it has an action, grey and inert without.
QPushButton* locationButton(const QString& objectName, QWidget* parent);
void showLocation(QPushButton* button, const QString& text, bool active);

// The searchable selection dialog.
struct SelectionLook {
    QString title = QStringLiteral("Select Option");
    QString searchHint = QStringLiteral("Search...");
    bool emptyHasOk = false;     // "No options available" with an OK button, or without buttons
    bool mainEnterOnly = true;   // the keypad's Enter chooses nothing
    QString current;             // the value chosen now: highlighted at the open
};
// Opens over `parent` and finishes when it closes: the chosen text, or none.
// No items: "No options available" / "Please try again later." and none.
QCoro::Task<std::optional<QString>> showSelectionDialog(QWidget* parent, QStringList items, SelectionLook look = {});

// A tinted box: `title` in the accent colour and one "• " line per tip.
QWidget* tipsBox(const QString& title, const QStringList& lines, QWidget* parent,
                 const QColor& titleColour = theme::kPrimary, const QColor& lineColour = theme::kInk);

// The failure panel of ui/error_panel.h in its default look, named "ErrorPanel":
// a warning mark, the text (`*text`, plain) and "Retry" with a refresh icon.
QWidget* errorPanel(QWidget* parent, QLabel** text, std::function<void()> retry);

}  // namespace app::clientform
