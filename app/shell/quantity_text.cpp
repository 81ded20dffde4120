#include "shell/quantity_text.h"

#include <QLocale>

#include "shell/json_text.h"

namespace app {

QString quantityText(QStringView text) {
    const auto d = JsonText::Decimal::read(text);
    if (!d) return QStringLiteral("0");
    QString two = d->fixed(2);
    // Trailing zeros of the fraction go, and the point with them.
    while (two.endsWith(QLatin1Char('0'))) two.chop(1);
    if (two.endsWith(QLatin1Char('.'))) two.chop(1);
    return two;
}

QString quantityText(double value) {
    // The shortest text that reads back as `value`: a sum of 0.1 and 0.2 is 0.3 here.
    return quantityText(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

double quantityNumber(double value) { return quantityText(value).toDouble(); }

}  // namespace app
