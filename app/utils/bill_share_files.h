#pragma once
#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"

namespace app {

// The bill PDF that the summary shares: fetched from the server, written
// whole into the user's private temporary folder, handed to the share sheet.
namespace BillShareFiles {

// The folder "bills" in this user's private temporary folder (a folder of
// its own under the temporary location, mode 0700), made when missing.
// Nothing when it cannot be made, or is not a folder of this user's alone.
std::optional<QString> billsFolder();
// This user's private temporary folder itself (mode 0700), made when missing.
std::optional<QString> privateFolder();

// The file name part of a bill: "ID_" and the bill id, or the bill number
// when there is no id; \ / : * ? " < > | become "_".
QString namePart(const QString& billId, const QString& billNo);

// A PDF answer: the content type names application/pdf (any case, any
// parameters) and the body starts with the PDF signature "%PDF-", after
// white space at most.
bool isPdfAnswer(const QByteArray& contentType, const QByteArray& body);

// Writes the file whole or not at all; an older file of that path stays
// until the new one is complete.
bool writeWhole(const QString& path, const QByteArray& bytes);

// How a bill PDF fetch ended: the file written, or a failure with its text
// form ("Exception: " and the message for the failures raised here, the
// platform's wording for a failed connection).
struct PdfFetch {
    enum class End { Saved, TimedOut, Failed };
    End end = End::Failed;
    QString file;     // the written file when saved
    QString failure;  // the failure's text form otherwise
    // What failed: the call (with its kind and text), the answer's status
    // (other than 200), an answer that is no PDF, or the file.
    enum class Why { None, Call, Status, NotPdf, File };
    Why why = Why::None;
    int status = 0;
    ApiResult call;  // the failed call, for the failure texts of a screen

    // Answered, but not with status 200 and a PDF.
    bool refused() const { return why == Why::Status || why == Why::NotPdf; }
    // The connection failed and the connectivity check says the network is down: "No internet
    // connection" is said only then.
    bool offline() const;
    // The connection failed (refused or closed) while the network is up.
    bool unreachable() const { return why == Why::Call && call.failure == ApiFailure::Network && !offline(); }
};

// The one fetcher of bill PDFs: POSTs `fields` to `path`, accepts only a
// status 200 answer with a PDF content type and the "%PDF-" signature, and
// writes it whole as `fileName` in the bills folder. A refused body is
// logged cut to 200 characters.
QCoro::Task<PdfFetch> fetchBillPdf(QString path, FormFields fields, QString fileName, std::chrono::milliseconds limit);

// How fetching and sharing the bill ended.
enum class ShareEnd { Shared, TimedOut, Failed };

// POSTs bill_id, billNo, branch_code to `path`, writes the PDF answer to
// "<bills folder>/Bill_<name part>.pdf" and opens the share sheet with it.
// Runs to its end on its own: nothing here belongs to a screen.
QCoro::Task<ShareEnd> fetchAndShare(QString path, QString billId, QString billNo, QString branchCode,
                                   std::chrono::milliseconds limit);

}  // namespace BillShareFiles

}  // namespace app
