#pragma once
#include <QString>

#include "billing/bill_kind.h"

class QWidget;

namespace app {

// The summary screen of a bill of `kind` (`DryCleanBillingSummaryScreen` and
// its siblings), made from the ten summary values in their order. The items
// screen's "View Bill" pushes what this returns.
QWidget* makeBillSummaryScreen(BillKind kind, QString userId, QString branchCode, QString loginType, QString userType,
                               QString billId, QString billNo, QString bdate, QString delidate, QString clientName,
                               QString whatsappNo);

}  // namespace app
