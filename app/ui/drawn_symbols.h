#pragma once
// Symbols that the fonts of a plain desktop lack, drawn with paths so that
// they never show as empty boxes.
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace app::symbols {

// The position target of location fields and lists ("⌖").
inline const QString kLocation = QStringLiteral("\u2316");
// The circled "i" of hints ("ⓘ").
inline const QString kInfo = QStringLiteral("\u24D8");
// The crossed box of a picture that could not load ("⛝").
inline const QString kBrokenPicture = QStringLiteral("\u26DD");
// The outline bin of remove actions ("🗑"); drawn, because the colour emoji
// font that has it is slow to draw and ignores the colour asked for.
inline const QString kBin = QStringLiteral("\U0001F5D1");

// The magnifier of a search action ("🔍"): the colour emoji font draws it
// larger than its line, dark on the bar, and cut at a button's edge.
inline const QString kSearch = QStringLiteral("\U0001F50D");

// A person with a plus, for adding a client ("👤+"): the emoji and the plus
// side by side are too wide for a tab's icon square.
inline const QString kPersonAdd = QStringLiteral("\U0001F464+");

// Whether `symbol` is one of those drawn here.
bool isDrawn(const QString& symbol);
// Draws `symbol` centred in `box` when it is one of those drawn here; false otherwise.
bool paint(QPainter& p, const QString& symbol, const QRectF& box, const QColor& colour);
// `symbol` drawn on a transparent square of `side` pixels.
QPixmap pixmap(const QString& symbol, const QColor& colour, int side);

}  // namespace app::symbols
