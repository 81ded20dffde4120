/*
 * Builds one filled-in bill for tests to render or alter; each call returns a new object, so a
 * change made in one test does not reach another.
 */
#pragma once
// A bill to print, shared by the printing tests.
#include <QDateTime>

#include "printing/core/models/bill_print_data.h"
#include "shell/json_value.h"

namespace printtest {

// The text must be valid JSON, because the parse result is dereferenced without a check.
inline app::JsonValue item(const char* json) { return *app::JsonValue::parse(QByteArray(json)); }

inline app::BillPrintData fixtureBill() {
    app::BillPrintData d;
    d.billId = QStringLiteral("512");
    d.billNo = QStringLiteral("BR01/25-26/0042");
    d.billTitle = QStringLiteral("Dry Clean Bill");
    d.shopName = QStringLiteral("Kelvo Laundry");
    d.shopAddress = QStringLiteral("12 MG Road");
    d.shopArea = QStringLiteral("Indiranagar");
    d.shopCity = QStringLiteral("Bengaluru");
    d.shopContact = QStringLiteral("9876543210");
    d.shopGstNo = QStringLiteral("29ABCDE1234F1Z5");
    d.clientName = QStringLiteral("Asha Rao");
    d.clientMobile = QStringLiteral("9123456780");
    d.billDate = QDateTime(QDate(2025, 3, 5), QTime(10, 15));
    d.deliveryDateDisplay = QStringLiteral(" 08/03/2025 ");
    // One item carries numbers and the other strings, so both forms reach the renderer.
    d.items = {item(R"({"cloth_name":"Shirt","qty":2,"rate":50,"amount":100})"),
               item(R"({"cloth_name":"Silk Saree With Heavy Zari Border","qty":"1","rate":"450.5","amount":"450.50"})")};
    d.billAmt = 550.5;
    d.gstRate = 5;
    // 5% of 550.5 is 27.525, and the sum is 578.025; both need rounding to two decimals when
    // printed.
    d.gstAmt = 27.525;
    d.grandAmt = 578.025;
    d.pendingAmt = 150;
    d.advanceAmt = 0;
    return d;
}

}  // namespace printtest
