#pragma once
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "printing/core/models/bill_print_data.h"
#include "shell/outcome.h"

namespace app {

// Fetches everything needed to print one bill in one request and turns the
// answer into a BillPrintData. Shows nothing: the caller words a failure.
class BillPrintDataService {
public:
    static inline const QString kBasePath = QStringLiteral("/applications/varorivova/printing");
    static inline const QString kPrintDataPath = QStringLiteral("/get_all_bill_print_data.php");
    static inline const QString kDefaultFailure = QStringLiteral("Failed to load bill print data");
    static constexpr std::chrono::milliseconds kTimeLimit{30000};

    // `baseAddress` is the printing folder below the API server's address.
    explicit BillPrintDataService(QString baseAddress = kBasePath) : baseAddress(std::move(baseAddress)) {}

    // POSTs billType, bill_id, billNo, branch_code. Fails on a status other
    // than 200 (the body is logged, never returned), a "success" that is not
    // JSON true (with the answer's "message"), a time-out, a transport
    // failure or an answer that does not decode.
    QCoro::Task<Outcome<BillPrintData>> fetchBillPrintData(QString billId, QString billNo, QString billType,
                                                          QString branchCode);

    // Reads an answer body of status 200 (the second half of the fetch).
    static Outcome<BillPrintData> readAnswer(const QByteArray& body, const QString& billId, const QString& billNo);

    static void setTimeLimitForTesting(std::chrono::milliseconds limit);

    QString baseAddress;
};

}  // namespace app
