#include "utils/xlsx_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <vector>

namespace app {

namespace {

// A cell holds at most this many characters.
constexpr qsizetype kMaxCellText = 32767;

lxw_error writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format) {
    const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
    return worksheet_write_string(sheet, row, col, utf8.constData(), format);
}

// "#E8F0FE" as libxlsxwriter's 0xRRGGBB; nothing for no colour.
std::optional<lxw_color_t> colourOf(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok || t.size() != 6) return std::nullopt;
    return lxw_color_t(value);
}

}  // namespace

int SheetSpec::lookIndex(const CellLook& look) {
    const qsizetype at = looks.indexOf(look);
    if (at >= 0) return int(at);
    looks.append(look);
    return int(looks.size() - 1);
}

QList<SheetCell>& SheetSpec::addRow() {
    QList<SheetCell>& row = rows.emplaceBack();
    row.reserve(headers.size());
    return row;
}

Outcome<QByteArray> buildWorkbook(const SheetSpec& spec) {
    // libxlsxwriter writes only to a file: build it in a private folder and read it back.
    QTemporaryDir dir;
    if (!dir.isValid()) return Outcome<QByteArray>::failure(QStringLiteral("No temporary folder"));
    const QString path = dir.filePath(QStringLiteral("sheet.xlsx"));
    const QByteArray tmp = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);

    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) return Outcome<QByteArray>::failure(QStringLiteral("Could not start the workbook"));
    const QByteArray name = spec.name.left(31).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, spec.name.isEmpty() ? nullptr : name.constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    std::vector<QByteArray> numberFormats;  // kept alive until the workbook is closed
    std::vector<lxw_format*> formats;
    formats.reserve(size_t(spec.looks.size()));
    for (const CellLook& look : spec.looks) {
        lxw_format* f = workbook_add_format(book);
        if (!f) {
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        if (look.bold) format_set_bold(f);
        if (const auto colour = colourOf(look.fill)) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *colour);
        }
        if (!look.numberFormat.isEmpty()) {
            numberFormats.push_back(look.numberFormat.toUtf8());
            format_set_num_format(f, numberFormats.back().constData());
        }
        formats.push_back(f);
    }
    auto formatOf = [&](int look) -> lxw_format* {
        return look >= 0 && size_t(look) < formats.size() ? formats[size_t(look)] : nullptr;
    };

    lxw_format* headerFormat = formatOf(spec.headerLook);
    for (int c = 0; error == LXW_NO_ERROR && c < spec.headers.size(); ++c)
        error = writeText(sheet, 0, lxw_col_t(c), spec.headers[c], headerFormat);
    const lxw_row_t first = spec.headers.isEmpty() ? 0 : 1;
    for (qsizetype r = 0; error == LXW_NO_ERROR && r < spec.rows.size(); ++r) {
        const QList<SheetCell>& cells = spec.rows.at(r);
        for (qsizetype c = 0; error == LXW_NO_ERROR && c < cells.size(); ++c) {
            const SheetCell& cell = cells.at(c);
            const auto row = lxw_row_t(first + r);
            if (cell.isNumber)
                error = worksheet_write_number(sheet, row, lxw_col_t(c), cell.number, formatOf(cell.look));
            else if (!cell.text.isEmpty() || cell.look >= 0)
                error = writeText(sheet, row, lxw_col_t(c), cell.text, formatOf(cell.look));
        }
    }
    const lxw_error closed = workbook_close(book);  // also frees the workbook
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        return Outcome<QByteArray>::failure(QString::fromUtf8(lxw_strerror(error != LXW_NO_ERROR ? error : closed)));

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return Outcome<QByteArray>::failure(in.errorString());
    QByteArray bytes = in.readAll();
    if (bytes.isEmpty()) return Outcome<QByteArray>::failure(QStringLiteral("The workbook is empty"));
    return Outcome<QByteArray>::success(std::move(bytes));
}

}  // namespace app
