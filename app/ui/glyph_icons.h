#pragma once
// Small symbols in a colour: labels for cards and rows, icons for actions
// inside text fields. The symbols the desktop fonts lack are drawn
// (ui/drawn_symbols.h); the rest are text.
#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace app {

// `symbol` as a centred label of `pixelSize` type in `colour`.
QLabel* glyphLabel(const QString& symbol, const QColor& colour, int pixelSize, QWidget* parent);
// `symbol` as an icon: `pixelSize` type centred on a transparent square of
// `side` pixels (0: four more than the type).
QIcon glyphIcon(const QString& symbol, const QColor& colour, int pixelSize, int side = 0);

}  // namespace app
