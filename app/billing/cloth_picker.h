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

// The searchable cloth picker: typed text filters the shop's cloths (any
// case, anywhere in the name), the arrow keys move the highlight, Enter or a
// click on a row chooses; the result is the chosen `cloth_name`.
class ClothPicker : public ModalOverlay {
    Q_OBJECT
public:
    ClothPicker(QWidget* anchor, QList<QJsonObject> clothList);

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
