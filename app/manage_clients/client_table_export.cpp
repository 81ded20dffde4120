/*
 * Turns the client list into a spreadsheet and supplies the column lists that the on-screen table
 * reads as well. writeClientWorkbook gives writeWorkbook a callback that adds the titles and then
 * one row per client, with cellOf choosing between text and number for each value. The title and
 * key lists run in step, the titles one entry ahead for the serial number, so a new column goes
 * into both at matching places.
 */
#include "manage_clients/client_table_export.h"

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

// Key i stands under title i + 1: "c_name" at 0 belongs to "Name" at 1. C++ builds the static list
// once even if the window and an export's worker thread ask for it together.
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
    // Windows allows no colon in a file name. The stamp is exact to the second, so two calls
    // within one second give the same name.
    stamp.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return QStringLiteral("client_export_") + stamp + QStringLiteral(".xlsx");
}

namespace {

// Whole numbers with more digits than a double keeps exactly go in as text.
constexpr qsizetype kMaxExactDigits = 15;

SheetCell cellOf(const RawJson& value) {
    SheetCell cell;
    // The text is set in every case, so a number that fails the test below still shows its digits.
    cell.text = value.text();
    if (value.isNumber()) {
        const QString& digits = cell.text;
        const bool whole = !digits.contains(QLatin1Char('.'));
        // The minus sign is no digit: "-123456789012345" has 16 characters but counts 15 and stays
        // a number.
        const qsizetype count = digits.size() - (digits.startsWith(QLatin1Char('-')) ? 1 : 0);
        bool ok = false;
        const double number = digits.toDouble(&ok);
        // A whole number of 16 digits, such as 1234567890123456, stays text, while a value with a
        // decimal point becomes a number whatever its length.
        if (ok && (!whole || count <= kMaxExactDigits)) {
            cell.isNumber = true;
            cell.number = number;
        }
    }
    return cell;
}

}  // namespace

Outcome<QByteArray> writeClientWorkbook(const std::vector<RawJson>& clients) {
    const QStringList& keys = ClientTableColumns::keys();
    return writeWorkbook([&](SheetSpec& sheet) {
        sheet.headers = ClientTableColumns::titles();
        for (size_t r = 0; r < clients.size(); ++r) {
            QList<SheetCell>& cells = sheet.addRow();
            // r counts from 0, so the first client gets serial number 1.
            cells.append(SheetCell::numberCell(double(r + 1)));
            for (const QString& key : keys) cells.append(cellOf(clients[r].value(key)));
        }
    });
}

}  // namespace app
