#pragma once
// The one section card of the forms: a white rounded card with a title row
// (a mark and the title) above its content.
#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

namespace app {

// How a screen's cards look.
struct SectionCardLook {
    QString objectName;      // the card's name; its mark is named objectName + "Icon"
    QString frameStyle;      // the card's own style sheet rule body
    QMargins margins;
    QColor accent;           // the mark's colour
    bool markOnDisc = false;  // a 14 px mark on a tinted 28 px disc; otherwise an 18 px mark alone
    QString titleStyle;      // the title's style sheet; empty: bold type

    // The bill and client-edit screens: bordered card, mark on a tinted disc, bold title.
    static SectionCardLook bordered(const QColor& accent);
    // The forms without border: a mark alone and a coloured title.
    static SectionCardLook plain(const QString& objectName, const QColor& accent, const QString& titleColour);
};

// A card with `title` and `symbol`; `*content` receives its content column.
QFrame* sectionCard(const SectionCardLook& look, const QString& title, const QString& symbol, QWidget* parent,
                    QVBoxLayout** content);
// A white rounded card with a thin border and no title row, named `objectName`
// (the payment screens' cards).
QFrame* plainCard(QWidget* parent, const QString& objectName);
// A card holding `content` in its column; without a title, a single widget
// stands in the title row beside the mark.
QFrame* sectionCard(const SectionCardLook& look, const QString& title, const QString& symbol,
                    const QList<QWidget*>& content, QWidget* parent);

}  // namespace app
