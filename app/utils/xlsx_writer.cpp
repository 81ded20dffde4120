#include "utils/xlsx_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <deque>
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

// Writes a sheet's rows to an open workbook as they are made, in order: the
// sheet and its headings with the first rows, each look's format when a cell
// first uses it.
class SheetStream {
public:
    SheetStream(const XlsxLibrary& x, lxw_workbook* book) : x_(x), book_(book) {}

    // `sheet` writes its rows here from now on.
    void feed(SheetSpec& sheet) { sheet.stream_ = this; }

    // Writes the rows `sheet` holds after those written before, and empties them.
    void write(SheetSpec& sheet) {
        if (!sheet_) start(sheet);
        for (const QList<SheetCell>& cells : std::as_const(sheet.rows)) {
            for (qsizetype c = 0; error_ == LXW_NO_ERROR && c < cells.size(); ++c) {
                const SheetCell& cell = cells.at(c);
                if (cell.isNumber)
                    error_ = x_.writeNumber(sheet_, next_, lxw_col_t(c), cell.number, formatOf(sheet, cell.look));
                else if (!cell.text.isEmpty() || cell.look >= 0)
                    error_ = writeText(x_, sheet_, next_, lxw_col_t(c), cell.text, formatOf(sheet, cell.look));
            }
            ++next_;
        }
        sheet.rows.clear();
    }

    lxw_error error() const { return error_; }

private:
    void start(const SheetSpec& sheet) {
        const QByteArray name = sheet.name.left(31).toUtf8();
        sheet_ = x_.addWorksheet(book_, sheet.name.isEmpty() ? nullptr : name.constData());
        if (!sheet_) {
            error_ = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return;
        }
        lxw_format* headerFormat = formatOf(sheet, sheet.headerLook);
        for (int c = 0; error_ == LXW_NO_ERROR && c < sheet.headers.size(); ++c)
            error_ = writeText(x_, sheet_, 0, lxw_col_t(c), sheet.headers[c], headerFormat);
        next_ = sheet.headers.isEmpty() ? 0 : 1;
    }

    lxw_format* formatOf(const SheetSpec& sheet, int look) {
        if (look < 0 || look >= sheet.looks.size()) return nullptr;
        if (formats_.size() < size_t(sheet.looks.size())) formats_.resize(size_t(sheet.looks.size()), nullptr);
        lxw_format*& f = formats_[size_t(look)];
        if (f) return f;
        f = x_.addFormat(book_);
        if (!f) {
            error_ = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return nullptr;
        }
        const CellLook& wanted = sheet.looks.at(look);
        if (wanted.bold) x_.setBold(f);
        if (const auto colour = colourOf(wanted.fill)) {
            x_.setPattern(f, LXW_PATTERN_SOLID);
            x_.setBgColor(f, *colour);
        }
        if (!wanted.numberFormat.isEmpty()) {
            numberFormats_.push_back(wanted.numberFormat.toUtf8());
            x_.setNumFormat(f, numberFormats_.back().constData());
        }
        return f;
    }

    const XlsxLibrary& x_;
    lxw_workbook* book_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t next_ = 0;  // the row the next one written goes to
    lxw_error error_ = LXW_NO_ERROR;
    std::vector<lxw_format*> formats_;       // by look, made when first used
    std::deque<QByteArray> numberFormats_;  // kept alive until the workbook is closed
};

QList<SheetCell>& SheetSpec::addRow() {
    if (stream_) stream_->write(*this);
    QList<SheetCell>& row = rows.emplaceBack();
    row.reserve(headers.size());
    return row;
}

void SheetSpec::appendRow(QList<SheetCell> cells) {
    if (stream_) stream_->write(*this);
    rows.append(std::move(cells));
}

Outcome<QByteArray> writeWorkbook(const std::function<void(SheetSpec&)>& fill) {
    const XlsxLibrary& x = library();
    if (!x.error.isEmpty()) return Outcome<QByteArray>::failure(x.error);
    // libxlsxwriter writes only to a file: build it in a private folder and read it back.
    QTemporaryDir dir;
    if (!dir.isValid()) return Outcome<QByteArray>::failure(QStringLiteral("No temporary folder"));
    const QString path = dir.filePath(QStringLiteral("sheet.xlsx"));
    const QByteArray tmp = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);

    // Each row goes to a temporary file as the next one starts, rows in order
    // (the only order this writer writes). Its text cells are written in the
    // row ("inline strings") instead of a table of the workbook's strings:
    // every reader shows the same values and looks.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = x.workbookNew(file.constData(), &options);
    if (!book) return Outcome<QByteArray>::failure(QStringLiteral("Could not start the workbook"));
    lxw_error error = LXW_NO_ERROR;
    {
        SheetStream stream(x, book);
        SheetSpec sheet;
        stream.feed(sheet);
        fill(sheet);
        stream.write(sheet);  // the last rows, or the headings of a sheet without rows
        error = stream.error();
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

Outcome<QByteArray> buildWorkbook(const SheetSpec& spec) {
    return writeWorkbook([&spec](SheetSpec& sheet) {
        sheet.name = spec.name;
        sheet.headers = spec.headers;
        sheet.headerLook = spec.headerLook;
        sheet.looks = spec.looks;
        for (const QList<SheetCell>& row : spec.rows) sheet.appendRow(row);
    });
}

}  // namespace app
