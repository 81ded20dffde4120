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

// The .xlsx bytes of the clients' workbook: a row of titles, then a row per
// client, written as each is made: the serial number from 1, then the keys'
// values as the server sent them. Server text stays text (a value such as
// "=HYPERLINK(...)" never becomes a formula); a number stays a number unless
// it has more digits than a cell keeps exactly. Uses plain values only: it may
// run on a worker thread while the window goes on drawing.
Outcome<QByteArray> writeClientWorkbook(const std::vector<RawJson>& clients);

}  // namespace app
