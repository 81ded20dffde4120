/*
 * Turns a symbol string into a label or an icon. Both functions prefer the drawn form from the
 * symbols helpers and use the font's own glyph when there is none.
 */
#include "ui/glyph_icons.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "ui/drawn_symbols.h"

namespace app {

QLabel* glyphLabel(const QString& symbol, const QColor& colour, int pixelSize, QWidget* parent) {
    auto* l = new QLabel(symbol, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    l->setAlignment(Qt::AlignCenter);
    // The pixmap replaces the text set above, so a drawn symbol leaves the label's text() empty.
    if (symbols::isDrawn(symbol)) l->setPixmap(symbols::pixmap(symbol, colour, pixelSize + 4));
    return l;
}

QIcon glyphIcon(const QString& symbol, const QColor& colour, int pixelSize, int side) {
    if (side <= 0) side = pixelSize + 4;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    // Text is the fallback, used when paint reports that it drew nothing.
    if (!symbols::paint(p, symbol, pm.rect(), colour)) p.drawText(pm.rect(), Qt::AlignCenter, symbol);
    return QIcon(pm);
}

}  // namespace app
