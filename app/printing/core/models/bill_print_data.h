#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "shell/json_value.h"

namespace app {

// One bill ready for printing, as the print data service builds it. Every
// field is always set.
struct BillPrintData {
    QString billId;
    QString billNo;
    QString billTitle;
    QString shopName;
    QString shopAddress;
    QString shopArea;
    QString shopCity;
    QString shopContact;
    QString shopGstNo;
    QString clientName;
    QString clientMobile;
    QDateTime billDate;  // local time
    QString billDateDisplay;
    QString deliveryDateDisplay;
    // The bill's lines as the server sent them (JSON objects); the renderers
    // read "cloth_name", "qty", "rate" and "amount".
    QList<JsonValue> items;
    double billAmt = 0;
    double gstRate = 0;
    double gstAmt = 0;
    double grandAmt = 0;
    double pendingAmt = 0;
    double advanceAmt = 0;
};

}  // namespace app
