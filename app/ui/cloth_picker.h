#pragma once
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include "ui/modal_overlay.h"

class QLineEdit;
class QScrollArea;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace app {

// What the cloth picker says: its title, the search field's label and the
// text shown when nothing matches.
struct ClothPickerTexts {
    QString title = QStringLiteral("Select Cloth");
    QString searchLabel = QStringLiteral("Search Cloth");
    QString noMatch = QStringLiteral("No cloth found");
};

// The searchable cloth picker: typed text filters the shop's cloths (any
// case, anywhere in the name), the arrow keys move the highlight, Enter or a
// click on a row chooses; the result is the chosen `cloth_name`. Escape or
// a click outside closes it without a choice. Used by bill items and the
// cloth-rates settings.
class ClothPicker : public ModalOverlay {
    Q_OBJECT
public:
    using Texts = ClothPickerTexts;
    ClothPicker(QWidget* anchor, QList<QJsonObject> clothList, const Texts& texts = Texts());

    QLineEdit* searchField() const { return search_; }
    QStringList shownNames() const;
    int highlight() const { return highlight_; }
    bool showsNoMatch() const;
    QWidget* row(int index) const { return rows_.value(index); }
    QScrollArea* list() const { return scroll_; }

protected:
    QWidget* initialFocus() const override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void filter(const QString& text);
    void rebuildKeys();
    void paintHighlight();
    void scrollToHighlighted(bool animated);

    QList<QJsonObject> all_;
    QList<QJsonObject> shown_;
    int highlight_ = 0;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QLabel* noMatch_;
    QList<QWidget*> rows_;
    QVariantAnimation* scrollAnim_;
};

}  // namespace app
