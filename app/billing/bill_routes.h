#pragma once
#include <QString>
#include <optional>

namespace app {

struct BillSummaryRoute;

// The values a created bill travels with, in the order the bill screens take
// them: the items screens take all eleven, the summary the first ten (no
// booking number).
struct BillRoute {
    QString userId, branchCode, loginType, userType;
    QString billId, billNo, bdate, delidate, clientName, whatsappNo;
    std::optional<QString> bookingNo;

    BillSummaryRoute summary() const;
};

// The ten values a summary is opened with, in their order.
struct BillSummaryRoute {
    QString userId, branchCode, loginType, userType;
    QString billId, billNo, bdate, delidate, clientName, whatsappNo;

    // The items of the same bill, reopened without a booking number.
    BillRoute items() const {
        return {userId, branchCode, loginType, userType, billId, billNo, bdate, delidate, clientName, whatsappNo,
                std::nullopt};
    }
};

inline BillSummaryRoute BillRoute::summary() const {
    return {userId, branchCode, loginType, userType, billId, billNo, bdate, delidate, clientName, whatsappNo};
}

}  // namespace app
