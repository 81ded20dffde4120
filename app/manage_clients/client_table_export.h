#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QList>
#include <QStringList>
#include <vector>

#include "shell/json_text.h"
#include "shell/outcome.h"
#include "utils/xlsx_writer.h"

namespace app {

// The client table's columns: the serial number, then one column per client key.
namespace ClientTableColumns {
// The 21 column titles, in table order ("Sr. No." first).
const QStringList& titles();
// The 20 client keys shown after the serial number, in table order.
const QStringList& keys();
}  // namespace ClientTableColumns

// "client_export_20240506T140322.xlsx" for a local time of 2024-05-06 14:03:22.
QString clientExportFileName(const QDateTime& localTime);

// The clients' rows as plain cells: serial number from 1, then the keys'
// values as the server sent them. Server text stays text; a number stays a
// number unless it has more digits than a cell keeps exactly.
SheetRows clientSheetRows(const std::vector<RawJson>& clients);

// The .xlsx bytes of a one-sheet workbook: a row of titles, then `rows`.
// Text is always written as a text cell, so a value such as "=HYPERLINK(...)"
// never becomes a formula. Uses plain values only: it may run on a worker
// thread while the window goes on drawing.
Outcome<QByteArray> buildClientWorkbook(const SheetRows& rows);

}  // namespace app
