/*
 * Packs the ten summary values into a BillSummaryRoute for makeBillSummary, so a caller needs no
 * include of the summary screen itself. The route is filled by position and all ten are QStrings,
 * so the compiler would not notice two of them swapped.
 */
#include "billing/bill_summary_link.h"

#include "billing/bill_summary_screen.h"

namespace app {

QWidget* makeBillSummaryScreen(BillKind kind, QString userId, QString branchCode, QString loginType, QString userType,
                               QString billId, QString billNo, QString bdate, QString delidate, QString clientName,
                               QString whatsappNo) {
    return makeBillSummary(kind, BillSummaryRoute{std::move(userId), std::move(branchCode), std::move(loginType),
                                                  std::move(userType), std::move(billId), std::move(billNo),
                                                  std::move(bdate), std::move(delidate), std::move(clientName),
                                                  std::move(whatsappNo)});
}

}  // namespace app
