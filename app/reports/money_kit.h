#pragma once
// What the ten money report tabs share on top of the report frame: each
// tab's generation (where its filters stand and when its save buttons
// show), its success test and which failures add a notice, how it writes
// its files, the money texts and the head of its PDF.
#include <QString>

#include "reports/report_frame.h"
#include "reports/report_kit.h"
#include "shell/money.h"

namespace app::moneyreports {

enum class Report { PaidBills, Pendings, PendPaids, Advance, AdvanceSpend, AdvanceRemains, Expenses, Gst, Revenue, NetProfit };

// 1: the dates and selectors stand above the table, the save buttons come
// with "Show"; 2: a filters card with its active count and reset; 3: a card
// of the two dates, short export texts, notices as received.
enum class Generation { One, Two, Three };

// How a report's files are written: through the file saver, or by the
// report itself into the same export folders with its own notices.
enum class Write { Saver, Direct };

// One row of the table of fetch variations.
struct Variation {
    Generation generation;
    SuccessTest success;
    bool failureNotices;  // a failure notice on a status other than 200 and on an answer no JSON object
    bool timeoutNotice;   // a warning on a time-out
    bool refusalNotice;   // a warning on a refusal
    bool otherNotice;     // a failure notice on any other failure
    QString empty;        // the warning on an empty answer ("" for none)
    Write write;
    QString excelSaved;   // the spreadsheet's success text, before the path
    bool noticeBeforeOpen;
    bool savesWithShow;   // the save buttons appear with "Show"
    bool prepareFolders;  // the export folders are made at start
};

const Variation& variation(Report report);

// A spec with the report's generation, success test, notices and export
// texts set from its row; the report then adds what is its own.
ReportSpec frameSpec(Report report);

// The server error notice of the reports that add one.
inline const QString kServerErrorNotice = QStringLiteral("Server error. Please try again.");

// "₹" and the amount with two decimals, no grouping ("₹1500.00").
QString rupeeText(double amount);
// The amount with two decimals, no sign and no grouping ("1500.00").
QString plain(double amount);
using reportkit::indianRupees;

// The head of a money report's PDF: the frame's (logo 50 high, a gap of 8,
// the shop name at 18, a gap of 5, the title at 14, gaps of 10 around the
// table and a gap of 10 above each page's foot), or the GST report's (logo
// 60, shop name 16, a gap of 10, title 14, a gap of 8, date line 10, a gap
// of 12, no gap above the foot).
enum class PdfHead { Frame, Gst };
ReportPdf pdfHead(PdfHead head);

// The cell makers of every report table.
using reportkit::dateCell;
using reportkit::moneyCell;
using reportkit::position;
using reportkit::textCell;

// A time text as "HH:mm" from its first two parts, each padded to two
// digits ("9:5:00" gives "09:05"); "N/A" when missing or blank; a text
// without ":" as it stands (trimmed).
QString shortTime(const RawJson& value);
// The date and time of a row in one cell: "dd-MM-yyyy HH:mm", one part
// alone when the other is "N/A", "N/A" when both are.
QString dateTimeCell(const RawJson& date, const RawJson& time, bool trimDate);

// The amount a money cell shows, read back (for its colour).
double amountOf(const QString& cellText);
// Whether a money cell shows 1000 or more (such amounts stand out, bold).
bool largeAmount(const QString& cellText);
// Dark green from 1000 on, else near-black.
QColor largeAmountGreen(const QString& cellText);
// The files' row of a payment to or from a client (Advance, Pend Paids): the
// PDF's position, date, time, name, mobile, amount with two decimals and mode;
// the sheet's the same without the position, the amount a number.
QStringList paymentPdfRow(const RawJson& row, int index, QStringView amountKey);
QList<SheetCell> paymentSheetRow(const RawJson& row, QStringView amountKey);
// A day as the money files write it, "dd-MM-yyyy".
QString dayText(const QDateTime& moment);

}  // namespace app::moneyreports
