#pragma once
#include <QFrame>
#include <QString>

class QLabel;

namespace app {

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
