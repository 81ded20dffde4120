#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "shell/outcome.h"

namespace app {

class SheetStream;

// How a cell looks: bold, a background fill ("#E8F0FE") and an Excel number
// format ("#,##0.00"). The default look is a plain cell.
struct CellLook {
    bool bold = false;
    QString fill;
    QString numberFormat;
    bool operator==(const CellLook&) const = default;
};

// One cell: a text or a number, in one of the sheet's looks (-1: plain).
struct SheetCell {
    QString text;
    bool isNumber = false;
    double number = 0;
    int look = -1;

    static SheetCell textCell(QString text, int look = -1) { return SheetCell{std::move(text), false, 0, look}; }
    static SheetCell numberCell(double number, int look = -1) { return SheetCell{QString(), true, number, look}; }
};
using SheetRows = QList<QList<SheetCell>>;

// A workbook of one sheet: a row of headings, then the rows. The looks the
// cells name by index are listed once.
//
// Written as it is made (writeWorkbook), the name and headings are set before
// the first row, and each row goes to the file when the next one is added:
// `rows` then holds only the rows not yet written.
struct SheetSpec {
    QString name;  // the sheet's name; "" for the writer's default
    QStringList headers;
    int headerLook = -1;
    SheetRows rows;
    QList<CellLook> looks;

    // The index of `look` in `looks`, added when new.
    int lookIndex(const CellLook& look);

    // A new last row with room for a cell under each heading, to fill with <<
    // before the next row is added (the reference is to that row in `rows`).
    QList<SheetCell>& addRow();
    // `cells` as the new last row.
    void appendRow(QList<SheetCell> cells);

private:
    friend class SheetStream;
    SheetStream* stream_ = nullptr;  // the file the rows go to as they are made
};

// The .xlsx bytes of the sheet `fill` makes, each row written as the next one
// is added (libxlsxwriter's constant-memory mode: a row at a time in a
// temporary file), so a sheet of 100,000 rows never holds them all.
// libxlsxwriter is loaded on first use: a failure says so when it cannot be
// loaded, and `fill` is not called. Text is always written as a text cell, so
// a value such as "=HYPERLINK(...)" never becomes a formula; text longer than
// a cell holds is cut. Uses plain values only: it may run on a worker thread
// while the window goes on drawing.
Outcome<QByteArray> writeWorkbook(const std::function<void(SheetSpec&)>& fill);

// The .xlsx bytes of a sheet made whole beforehand, written as writeWorkbook writes.
Outcome<QByteArray> buildWorkbook(const SheetSpec& sheet);

// Tests: the file name of the library to load instead of libxlsxwriter.so.4
// ("" for that one again), to see an export fail where it is missing.
void setXlsxLibraryForTesting(const QByteArray& soname);

}  // namespace app
