#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "shell/json_text.h"
#include "shell/outcome.h"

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

// The .xlsx bytes of a one-sheet workbook: a row of titles, then one row per
// client (serial number from 1, then the keys' values). Server text is always
// written as a text cell, so a value such as "=HYPERLINK(...)" never becomes a
// formula. Numbers stay numbers unless they have more digits than a cell keeps.
Outcome<QByteArray> buildClientWorkbook(const std::vector<RawJson>& clients);

}  // namespace app
