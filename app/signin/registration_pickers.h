#pragma once
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace app {

// One choice of a bottom-sheet picker.
struct SelectorItem {
    QString value;
    QString label;
    QString icon;  // a glyph drawn in the item's circular badge
    QColor colour;
};

// A modal sheet rising from the bottom of the window: a gradient panel with
// a handle bar, the title and one tile per item. A tile's tap (or Enter on
// it) closes the sheet with the item's value; any other close gives none.
class SelectorSheet : public QDialog {
    Q_OBJECT
public:
    SelectorSheet(const QString& title, const QList<SelectorItem>& items, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, QString title, QList<SelectorItem> items);
    std::optional<QString> choice() const { return choice_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<QString> choice_;
};

// A small modal message: a title (with a warning mark when asked), a plain
// text and one "OK" button.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const QString& title, const QString& text, bool warning, QWidget* parent = nullptr);
    static QCoro::Task<> show(QWidget* parent, QString title, QString text, bool warning);
};

// The tile that shows a chosen value and opens its picker: a filled field
// with the label, a leading icon and an expand arrow; the placeholder in grey
// while nothing is chosen; an optional error text under it. A click, or
// Enter while it has the focus, emits `opened`.
class DecoratedPickerTile : public QFrame {
    Q_OBJECT
public:
    DecoratedPickerTile(const QString& icon, const QString& placeholder, const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString shownText() const;
    bool showsPlaceholder() const { return placeholderShown_; }
    void setErrorText(const QString& error);  // empty: none
    QString errorText() const;

signals:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void restyle();

    QString placeholder_;
    bool placeholderShown_ = true;
    QFrame* box_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace app
