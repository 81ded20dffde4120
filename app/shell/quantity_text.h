#pragma once
// A quantity as the program shows it, the same in tables, footers, PDFs and
// spreadsheets: the number the server gives, whole numbers without decimals,
// others with up to two. A row of 2.5 pieces reads 2.5 wherever it shows,
// never 3 in one place and 2.5 in its total.
#include <QString>
#include <QStringView>

namespace app {

// Whole numbers plainly ("3", also for "3.00"), others with up to two
// decimals, the second rounded half away from zero ("2.5", "1.25", "0.33"
// for 0.333, "1.26" for 1.255); no grouping, "." as the point, a value that
// rounds to zero without a sign. `text` is read as every number of the
// program is (JsonText::Decimal: "1,500.0" gives "1500"); no number gives "0".
QString quantityText(QStringView text);
// A computed quantity (a sum of rows) written the same way.
QString quantityText(double value);
// The number a spreadsheet cell holds for `value`: rounded as quantityText
// writes it, so that the cell reads as the table and the PDF do.
double quantityNumber(double value);

}  // namespace app
