#include "utils/xlsx_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <map>
#include <mutex>
#include <vector>

#include "utils/system_library.h"

namespace app {

namespace {

// A cell holds at most this many characters.
constexpr qsizetype kMaxCellText = 32767;

// libxlsxwriter is loaded by its soname when the first workbook is built (the
// package libxlsxwriter4), not when the program starts: start-up does not wait
// for it, and a machine without it fails only its Excel exports, with a reason.
constexpr char kXlsxLibrary[] = "libxlsxwriter.so.4";

// The library's functions this writer calls.
struct XlsxLibrary {
    decltype(&::workbook_new_opt) workbookNew = nullptr;
    decltype(&::workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&::workbook_add_format) addFormat = nullptr;
    decltype(&::workbook_close) close = nullptr;
    decltype(&::format_set_bold) setBold = nullptr;
    decltype(&::format_set_pattern) setPattern = nullptr;
    decltype(&::format_set_bg_color) setBgColor = nullptr;
    decltype(&::format_set_num_format) setNumFormat = nullptr;
    decltype(&::worksheet_write_string) writeString = nullptr;
    decltype(&::worksheet_write_number) writeNumber = nullptr;
    decltype(&::lxw_strerror) errorText = nullptr;
    QString error;  // why it cannot be used; empty when it can
};

XlsxLibrary load(const QByteArray& soname) {
    XlsxLibrary lib;
    const SystemLibrary library(soname);
    if (!library.isLoaded()) {
        lib.error = QStringLiteral(
                        "Could not load %1, the library that writes Excel files (%2). Install the "
                        "libxlsxwriter4 package and save again.")
                        .arg(QString::fromUtf8(soname), library.loadError());
        return lib;
    }
    auto resolve = [&](auto& fn, const char* name) {
        if (!library.resolve(fn, name) && lib.error.isEmpty())
            lib.error = QStringLiteral("%1 has no %2: install a newer libxlsxwriter4 package to save Excel files.")
                            .arg(QString::fromUtf8(soname), QString::fromLatin1(name));
    };
    resolve(lib.workbookNew, "workbook_new_opt");
    resolve(lib.addWorksheet, "workbook_add_worksheet");
    resolve(lib.addFormat, "workbook_add_format");
    resolve(lib.close, "workbook_close");
    resolve(lib.setBold, "format_set_bold");
    resolve(lib.setPattern, "format_set_pattern");
    resolve(lib.setBgColor, "format_set_bg_color");
    resolve(lib.setNumFormat, "format_set_num_format");
    resolve(lib.writeString, "worksheet_write_string");
    resolve(lib.writeNumber, "worksheet_write_number");
    resolve(lib.errorText, "lxw_strerror");
    return lib;
}

std::mutex gLibraryMutex;
QByteArray gLibraryName = kXlsxLibrary;
std::map<QByteArray, XlsxLibrary> gLibraries;  // by soname, each loaded once and kept

// Workbooks are built on worker threads: the first one loads the library.
const XlsxLibrary& library() {
    const std::lock_guard lock(gLibraryMutex);
    auto at = gLibraries.find(gLibraryName);
    if (at == gLibraries.end()) at = gLibraries.emplace(gLibraryName, load(gLibraryName)).first;
    return at->second;
}

lxw_error writeText(const XlsxLibrary& x, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text,
                    lxw_format* format) {
    const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
    return x.writeString(sheet, row, col, utf8.constData(), format);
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

void setXlsxLibraryForTesting(const QByteArray& soname) {
    const std::lock_guard lock(gLibraryMutex);
    gLibraryName = soname.isEmpty() ? QByteArray(kXlsxLibrary) : soname;
}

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
    const XlsxLibrary& x = library();
    if (!x.error.isEmpty()) return Outcome<QByteArray>::failure(x.error);
    // libxlsxwriter writes only to a file: build it in a private folder and read it back.
    QTemporaryDir dir;
    if (!dir.isValid()) return Outcome<QByteArray>::failure(QStringLiteral("No temporary folder"));
    const QString path = dir.filePath(QStringLiteral("sheet.xlsx"));
    const QByteArray tmp = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);

    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = x.workbookNew(file.constData(), &options);
    if (!book) return Outcome<QByteArray>::failure(QStringLiteral("Could not start the workbook"));
    const QByteArray name = spec.name.left(31).toUtf8();
    lxw_worksheet* sheet = x.addWorksheet(book, spec.name.isEmpty() ? nullptr : name.constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    std::vector<QByteArray> numberFormats;  // kept alive until the workbook is closed
    std::vector<lxw_format*> formats;
    formats.reserve(size_t(spec.looks.size()));
    for (const CellLook& look : spec.looks) {
        lxw_format* f = x.addFormat(book);
        if (!f) {
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        if (look.bold) x.setBold(f);
        if (const auto colour = colourOf(look.fill)) {
            x.setPattern(f, LXW_PATTERN_SOLID);
            x.setBgColor(f, *colour);
        }
        if (!look.numberFormat.isEmpty()) {
            numberFormats.push_back(look.numberFormat.toUtf8());
            x.setNumFormat(f, numberFormats.back().constData());
        }
        formats.push_back(f);
    }
    auto formatOf = [&](int look) -> lxw_format* {
        return look >= 0 && size_t(look) < formats.size() ? formats[size_t(look)] : nullptr;
    };

    lxw_format* headerFormat = formatOf(spec.headerLook);
    for (int c = 0; error == LXW_NO_ERROR && c < spec.headers.size(); ++c)
        error = writeText(x, sheet, 0, lxw_col_t(c), spec.headers[c], headerFormat);
    const lxw_row_t first = spec.headers.isEmpty() ? 0 : 1;
    for (qsizetype r = 0; error == LXW_NO_ERROR && r < spec.rows.size(); ++r) {
        const QList<SheetCell>& cells = spec.rows.at(r);
        for (qsizetype c = 0; error == LXW_NO_ERROR && c < cells.size(); ++c) {
            const SheetCell& cell = cells.at(c);
            const auto row = lxw_row_t(first + r);
            if (cell.isNumber)
                error = x.writeNumber(sheet, row, lxw_col_t(c), cell.number, formatOf(cell.look));
            else if (!cell.text.isEmpty() || cell.look >= 0)
                error = writeText(x, sheet, row, lxw_col_t(c), cell.text, formatOf(cell.look));
        }
    }
    const lxw_error closed = x.close(book);  // also frees the workbook
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        return Outcome<QByteArray>::failure(QString::fromUtf8(x.errorText(error != LXW_NO_ERROR ? error : closed)));

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return Outcome<QByteArray>::failure(in.errorString());
    QByteArray bytes = in.readAll();
    if (bytes.isEmpty()) return Outcome<QByteArray>::failure(QStringLiteral("The workbook is empty"));
    return Outcome<QByteArray>::success(std::move(bytes));
}

}  // namespace app
