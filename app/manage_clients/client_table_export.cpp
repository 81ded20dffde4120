#include "manage_clients/client_table_export.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace app {

const QStringList& ClientTableColumns::titles() {
    static const QStringList t = {
        QStringLiteral("Sr. No."),     QStringLiteral("Name"),         QStringLiteral("Country Code"),
        QStringLiteral("Mobile 1"),    QStringLiteral("Mobile 2"),     QStringLiteral("Email"),
        QStringLiteral("Gender"),      QStringLiteral("DOB"),          QStringLiteral("Anniversary"),
        QStringLiteral("House No"),    QStringLiteral("Apartment Name"), QStringLiteral("Building No"),
        QStringLiteral("Nearby"),      QStringLiteral("Street Name"),  QStringLiteral("Landmark"),
        QStringLiteral("Area"),        QStringLiteral("Pin Code"),     QStringLiteral("City"),
        QStringLiteral("State"),       QStringLiteral("Country"),      QStringLiteral("GST No"),
    };
    return t;
}

const QStringList& ClientTableColumns::keys() {
    static const QStringList k = {
        QStringLiteral("c_name"),     QStringLiteral("c_country_code"), QStringLiteral("c_mobileno1"),
        QStringLiteral("c_mobileno2"), QStringLiteral("c_email"),       QStringLiteral("c_gender"),
        QStringLiteral("c_dob"),      QStringLiteral("c_doa"),          QStringLiteral("c_houseNo"),
        QStringLiteral("c_aptNam"),   QStringLiteral("c_buildNo"),      QStringLiteral("c_nearby"),
        QStringLiteral("c_stretNam"), QStringLiteral("c_landmrk"),      QStringLiteral("c_area"),
        QStringLiteral("c_pin"),      QStringLiteral("c_city"),         QStringLiteral("c_state"),
        QStringLiteral("c_country"),  QStringLiteral("c_gst_no"),
    };
    return k;
}

QString clientExportFileName(const QDateTime& localTime) {
    QString stamp = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    stamp.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return QStringLiteral("client_export_") + stamp + QStringLiteral(".xlsx");
}

namespace {

// A cell holds at most this many characters.
constexpr qsizetype kMaxCellText = 32767;
// Whole numbers with more digits than a double keeps exactly go in as text.
constexpr qsizetype kMaxExactDigits = 15;

lxw_error writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text) {
    const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
    return worksheet_write_string(sheet, row, col, utf8.constData(), nullptr);
}

lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const SheetCell& cell) {
    if (cell.isNumber) return worksheet_write_number(sheet, row, col, cell.number, nullptr);
    return writeText(sheet, row, col, cell.text);
}

SheetCell cellOf(const RawJson& value) {
    SheetCell cell;
    cell.text = value.text();
    if (value.isNumber()) {
        const QString& digits = cell.text;
        const bool whole = !digits.contains(QLatin1Char('.'));
        const qsizetype count = digits.size() - (digits.startsWith(QLatin1Char('-')) ? 1 : 0);
        bool ok = false;
        const double number = digits.toDouble(&ok);
        if (ok && (!whole || count <= kMaxExactDigits)) {
            cell.isNumber = true;
            cell.number = number;
        }
    }
    return cell;
}

}  // namespace

SheetRows clientSheetRows(const std::vector<RawJson>& clients) {
    const QStringList& keys = ClientTableColumns::keys();
    SheetRows rows;
    rows.reserve(qsizetype(clients.size()));
    for (size_t r = 0; r < clients.size(); ++r) {
        QList<SheetCell> cells;
        cells.reserve(keys.size() + 1);
        cells.append(SheetCell{QString(), true, double(r + 1)});
        for (const QString& key : keys) cells.append(cellOf(clients[r].value(key)));
        rows.append(std::move(cells));
    }
    return rows;
}

Outcome<QByteArray> buildClientWorkbook(const SheetRows& rows) {
    // libxlsxwriter writes only to a file: build it in a private folder and read it back.
    QTemporaryDir dir;
    if (!dir.isValid()) return Outcome<QByteArray>::failure(QStringLiteral("No temporary folder"));
    const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
    const QByteArray tmp = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);

    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) return Outcome<QByteArray>::failure(QStringLiteral("Could not start the workbook"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    const QStringList& titles = ClientTableColumns::titles();
    for (int c = 0; error == LXW_NO_ERROR && c < titles.size(); ++c) error = writeText(sheet, 0, lxw_col_t(c), titles[c]);
    for (qsizetype r = 0; error == LXW_NO_ERROR && r < rows.size(); ++r) {
        const QList<SheetCell>& cells = rows.at(r);
        for (qsizetype c = 0; error == LXW_NO_ERROR && c < cells.size(); ++c)
            error = writeCell(sheet, lxw_row_t(r + 1), lxw_col_t(c), cells.at(c));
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
