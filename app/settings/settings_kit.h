#pragma once
// The settings tabs' form kit: the field shell, the required-field hint, the
// section title, the tips box, the intro card, the error panel with Retry,
// the clearable text field and the save button. Widgets only; no requests.
#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "shell/theme.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace app {

namespace settings_look {
inline const QRgb kBrandBlue = theme::kPrimary.rgba();
inline const QRgb kBrandTeal = theme::kAccent.rgba();
}  // namespace settings_look

// `input` inside a thin frame of the pale brand gradient, 1.2 px round it.
QFrame* fieldShell(QWidget* input, QWidget* parent);
// "ⓘ" and the bold text on a pale orange box; the text wraps. Named "RequiredHint".
QFrame* requiredHint(const QString& text, QWidget* parent);
// The symbol on a pale round badge in the deep blue, then the bold title.
QWidget* sectionTitle(const QString& title, const QString& symbol, QWidget* parent);
// The heading ("Tips:" unless given), then one "• tip" line per tip, in order.
QFrame* tipsBox(const QStringList& tips, QWidget* parent, const QString& heading = QStringLiteral("Tips:"));
// A white rounded card: the symbol on a round badge and the sentence beside it.
QFrame* introCard(const QString& symbol, const QString& text, QWidget* parent);
// A white rounded card for a form section; its layout is a QVBoxLayout.
QFrame* settingsCard(QWidget* parent);
// The busy indicator the tabs show while loading. Named "Spinner".
QWidget* settingsSpinner(QWidget* parent);
// `content` in a frameless vertical scroll area that takes no focus of its own.
QScrollArea* scrollingPage(QWidget* content, QWidget* parent);

// The symbol and colour of a service's field, in the order washing, dry
// clean, press, other.
struct ServiceLook {
    QString symbol;
    QColor colour;
};
ServiceLook serviceLook(int index);

// A labelled text field in the field shell: the label above, `symbol` in
// `colour` at its start, a clear button ("Clear") while its trimmed text is
// not empty. With `allowed`, typing and pasting keep only the characters it
// matches. The field is named after its label; the shell holds the label.
struct LabelledField {
    QFrame* shell = nullptr;
    QLineEdit* edit = nullptr;
};
LabelledField labelledField(const QString& label, const QString& symbol, const QColor& colour, QWidget* parent,
                            const QRegularExpression& allowed = QRegularExpression());

// The error panel: a symbol, the error text (plain, centred) and "Retry".
class SettingsErrorPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsErrorPanel(QWidget* parent = nullptr);
    // A panel on a new scrolling page of `body`, at the top of it.
    static SettingsErrorPanel* addPage(QStackedWidget* body);
    void setText(const QString& text);
    QString text() const;
    QPushButton* retryButton() const { return retry_; }

signals:
    void retryRequested();

private:
    QLabel* text_;
    QPushButton* retry_;
};

// The wide save button: the brand gradient while enabled, grey while not,
// "…" in place of its label while busy. Enter and the keypad's Enter press
// it while it has the focus and is enabled. Busy, it stays enabled and keeps
// the focus, and takes the keys and clicks without acting (BusyAction).
class SettingsSaveButton : public QPushButton {
    Q_OBJECT
public:
    SettingsSaveButton(const QString& label, QWidget* parent = nullptr);
    void setBusy(bool busy);
    // Busy or not, and enabled as `enabled` says while it is not busy.
    void setBusy(bool busy, bool enabled);
    bool isBusy() const { return busy_; }
    // A button that serves several forms changes its label with the form.
    void setLabel(const QString& label) {
        label_ = label;
        setBusy(busy_);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    QString label_;
    bool busy_ = false;
};

}  // namespace app
