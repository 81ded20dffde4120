/*
 * Encodes text as printable ASCII bytes, one line per call, with text() handing appendText an
 * empty buffer.
 */
#include "printing/renderers/esc_pos_builder.h"

namespace app {

QByteArray EscPosBuilder::text(const QString& t) const {
    QByteArray out;
    appendText(out, t);
    return out;
}

void EscPosBuilder::appendText(QByteArray& out, const QString& t) const {
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        // A line feed or tab inside the text also becomes "?", so one call stays one line.
        if (c >= 0x20 && c <= 0x7e) {
            out += char(c);
        } else {
            out += '?';
            // A character beyond the basic plane is one "?", not two.
            if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) ++i;
        }
    }
    out += '\n';
}

}  // namespace app
