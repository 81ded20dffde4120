#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "printing/renderers/esc_pos_builder.h"

namespace app {

struct BillPrintData;
class JsonValue;

// A bill as the ESC/POS byte stream of a 48-column receipt. The layout is
// fixed; nothing is read back from the printer.
class BillEscPosRenderer {
public:
    static constexpr int kWidth = 48;
    static constexpr int kNameWidth = 24;

    QCoro::Task<QByteArray> render(BillPrintData data) const;
    // The same bytes, at once.
    QByteArray build(const BillPrintData& data) const;

    // Text helpers (widths in characters).
    static QString _centerText(const QString& text);
    static QString _centerInColumn(const QString& text);
    // Right-aligned in `width`; a longer value is never cut: it keeps a
    // blank before it and widens its line.
    static QString _rightInColumn(const QString& text, int width);
    static QStringList _wrapName(const QString& text);
    static QString _formatDate(const QDateTime& dateTime);
    // The lines of one item: name pieces, quantity, rate and amount.
    static QStringList itemLines(const JsonValue& item);

private:
    void dashBox(QByteArray& out, const QString& label, const QString& value) const;
    void grandTotalBox(QByteArray& out, const QString& text) const;

    EscPosBuilder builder_;
    const QString _thinLine = QString(kWidth, QLatin1Char('-'));
    const QString _heavyLine = QString(kWidth, QLatin1Char('='));
};

}  // namespace app
