#pragma once
// The export kit and the value readers every report shares: the file-name
// cleaner, the shop's name and logo for a PDF's head, the export folders and
// file saving, and the readers of a row's texts, numbers and dates.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include <functional>

#include "shell/json_text.h"
#include "shell/money.h"
#include "shell/outcome.h"
#include "shell/quantity_text.h"

namespace app::reportkit {

inline const QString kPdfFolder = QStringLiteral("Quenbys_Reports/PDF_Files");
inline const QString kExcelFolder = QStringLiteral("Quenbys_Reports/Excel_Files");
inline const QString kExcelSound = QStringLiteral("quenbys_dhwani/excel.wav");
inline const QString kShopDetailsPath = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
inline const QString kLogosFolder = QStringLiteral("/applications/user_logos");

// Each of < > : " / \ | ? * line feed, carriage return and tab becomes "_";
// then white space is trimmed from both ends.
QString cleanFileName(const QString& name);
// A bill type made ready for file names: trimmed, each space "_", cleaned
// ("Dry Clean" gives "Dry_Clean").
QString filePrefixOf(const QString& label);

// The shop's name and logo for the head of a report PDF.
struct ShopHeader {
    QString shopName;
    QImage logo;  // null when there is none
};
// Fetches them (the shop details, then the logo named there), each within
// 20 seconds. Every failure is silent: what could not be had stays empty.
// The details count only when `status` is "success" exactly.
QCoro::Task<ShopHeader> fetchShopHeader(QString userId, QString branchCode);

// Makes sure both export folders exist; failures are ignored.
void prepareExportFolders();
// Writes a finished export below the Downloads folder (the documents folder
// when there is none), whole or not at all, replacing a file of that name;
// a PDF is then opened when asked (a failure to open is ignored). The path.
QCoro::Task<Outcome<QString>> saveExport(QByteArray bytes, QString fileName, QString subFolder, bool open);
// Opens a written file with its default program, without waiting; a failure is only logged.
void openFile(const QString& path);
// Plays the spreadsheet sound without waiting for it; a sound that cannot
// play is only logged.
void playExcelSound();

// Readers of one row value.
// Its text: "" when missing or null.
QString text(const RawJson& row, QStringView key);
// Its value as a real number: JSON numbers and numeric text ("5.0",
// "1,500.00"); 0 when missing or no number.
double number(const RawJson& value);
inline double number(const RawJson& row, QStringView key) { return number(row.value(key)); }
// `value` with exactly `decimals` decimals, half away from zero, no grouping.
QString fixed(double value, int decimals);
// A quantity or a sum of them as the program shows every quantity
// (`quantityText`: "5", "4.5", "1.25"), in the table, footer, PDF alike.
// A spreadsheet cell holds `quantityNumber` of it.
inline QString quantity(double value) { return quantityText(value); }

// "N/A" when missing or blank; else the value read as an ISO date or
// date-time (a space may stand for the "T"; a zone is turned into local
// time) and written "dd-MM-yyyy"; text that is no date as it came.
QString formatDate(const RawJson& value);
// The same as "dd-MM-yyyy HH:mm"; text that is no date-time trimmed.
QString formatDateTime(const RawJson& value);
// The moment of a date or date-time text, in local time; none when it is none.
std::optional<QDateTime> readDateTime(const QString& text);

// A service's one spelling in lower case: "washing", "dryclean" (also for
// "dry clean" and "dry-clean"), "press", "other" (also for "others"); any
// other text trimmed and in lower case.
QString serviceWord(const QString& text);
// The service colours of the report tables by `serviceWord`: washing purple,
// dry clean green, press orange, other blue; `otherwise` for any other text.
QColor serviceColour(const QString& text, const QColor& otherwise);

// "₹" with Indian grouping and two decimals ("₹1,23,456.50"), made once.
const RupeeFormat& indianRupees();

// Cell makers of the report tables: a cell of `row` at 0-based `index`.
using Cell = std::function<QString(const RawJson& row, int index)>;
// The text of a key; `missing` (when not null) for a missing key.
Cell textCell(const QString& key, const QString& missing = QString());
// The key read as a date (`formatDate`).
Cell dateCell(const QString& key);
// The key read as an amount and written with `indianRupees()`.
Cell moneyCell(const QString& key);
// The key read as a number with `decimals` decimals (`fixed`).
Cell fixedCell(const QString& key, int decimals);
// The key read as a quantity (`quantity`).
Cell quantityCell(const QString& key);
// The 1-based position.
QString position(const RawJson&, int index);

}  // namespace app::reportkit
