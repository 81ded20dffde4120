// The garment label builders on any texts: no crash; every TSPL value stays inside its quotes
// (no control character, every quote and backslash escaped) and the label keeps its commands;
// every ZPL field stays a field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QStringList>

#include "printing/labels/label_print_sheet.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A quoted TSPL value read C-style from `at` (just after the opening quote); the index after
// its closing quote, or -1.
qsizetype skipQuoted(const QString& line, qsizetype at) {
    for (qsizetype i = at; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return -1;
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= line.size()) return -1;
            const QChar next = line[i + 1];
            if (next != QLatin1Char('"') && next != QLatin1Char('\\')) return -1;  // every backslash is escaped
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) return i + 1;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int dpi = (data[0] & 1) ? 300 : 203;
    const int serialTotal = data[1] % 40;
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)).split(QChar(0x1F));
    app::LabelPrintJob job;
    job.shopName = parts.value(0);
    job.clientName = parts.value(1);
    job.serviceType = parts.value(2);
    job.billNo = parts.value(3);
    job.totalQty = serialTotal;

    const QString tspl = app::LabelPrintSheet::_buildTsplLabel(job, 1, dpi, 1, serialTotal);
    check(tspl.endsWith(QLatin1Char('\n')));
    const QStringList lines = tspl.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    check(lines.size() == 13);  // the label's 13 commands, however hostile the texts
    for (const QString& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] != QLatin1Char('"')) continue;
            i = skipQuoted(line, i + 1);
            check(i > 0);
            --i;
        }
    }

    const QString zpl = app::LabelPrintSheet::_buildZplLabel(job, 1, dpi, 1, serialTotal);
    check(zpl.startsWith(QStringLiteral("^XA")) && zpl.endsWith(QStringLiteral("^XZ\n")));
    check(zpl.count(QStringLiteral("^FS")) == zpl.count(QStringLiteral("^FD")));
    check(!zpl.contains(QLatin1Char('~')));
    (void)app::LabelPrintSheet::_payload(job, app::LabelPrintSheet::_labelSerial(1, serialTotal));
    return 0;
}
