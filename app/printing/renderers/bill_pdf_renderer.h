#pragma once
#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

namespace app {

struct BillPrintData;

// A bill as a PDF shaped like a receipt roll (76 by 297 mm, margins 3 mm at
// the sides and 4 mm at top and bottom), for the system print dialog. A bill
// too long for one page goes on over further pages of the same format, the
// table's headings repeated, so no line and no total is ever left out.
class BillPdfRenderer {
public:
    static constexpr QSizeF kPageMm{76.0, 297.0};
    static constexpr QMarginsF kMarginsMm{3.0, 4.0, 3.0, 4.0};

    QCoro::Task<QByteArray> render(BillPrintData data) const;
    // The same document, at once.
    QByteArray build(const BillPrintData& data) const;
};

}  // namespace app
