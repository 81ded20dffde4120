#pragma once
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QScrollArea;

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
// It opens with the keyboard focus on the tile of `current`, the value chosen
// now (on the first tile when none is), so that Enter at once keeps it.
class SelectorSheet : public QDialog {
    Q_OBJECT
public:
    SelectorSheet(const QString& title, const QList<SelectorItem>& items, QWidget* parent = nullptr,
                  const QString& current = QString());
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, QString title, QList<SelectorItem> items,
                                                   QString current = QString());
    std::optional<QString> choice() const { return choice_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<QString> choice_;
    QString current_;
    QScrollArea* tiles_ = nullptr;
    QPixmap below_;  // the window below where the sheet stands, drawn in its rounded corners
};

}  // namespace app
