#pragma once
// The 200-line bill of the printing benches: the tests' fixture bill with long cloth lines.
#include <vector>

#include "printing/core/models/bill_print_data.h"
#include "printing_fixture.h"

namespace benchbill {

struct Line {
    QString name, qty, rate, amount;
};

inline std::vector<Line> lines(int n) {
    std::vector<Line> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QStringLiteral("Silk Saree With Heavy Zari Border %1").arg(i), QString::number(i % 4 + 1),
                       QStringLiteral("450.50"), QString::number((i % 4 + 1) * 450.5, 'f', 2)});
    return out;
}

// The fixture bill with these lines and totals to match 200 of them.
inline app::BillPrintData bill(const std::vector<Line>& lines) {
    app::BillPrintData d = printtest::fixtureBill();
    d.deliveryDateDisplay.clear();
    d.items.clear();
    for (const Line& l : lines) {
        const QByteArray json = QStringLiteral(R"({"cloth_name":"%1","qty":%2,"rate":"%3","amount":%4})")
                                    .arg(l.name, l.qty, l.rate, l.amount)
                                    .toUtf8();
        d.items << printtest::item(json.constData());
    }
    d.billAmt = 90100;
    d.gstAmt = 4505;
    d.grandAmt = 94605;
    return d;
}

}  // namespace benchbill
