#pragma once
#include <QList>

class QTableView;

namespace app {

// Column widths for a view `available` pixels wide: each column keeps at
// least its own width, and room left over is shared in proportion to them
// (the parts add up to `available` exactly).
QList<int> columnsFilling(const QList<int>& widths, int available);

// Keeps a table's columns at `widths`, widened in proportion whenever its
// viewport is wider than their sum (a wide window leaves no empty band).
void fillColumns(QTableView* table, QList<int> widths);

}  // namespace app
