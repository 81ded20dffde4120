/*
 * Fetches a bill as a PDF, stores it in a private temporary folder and offers it in the share
 * sheet. fetchAndShare builds the form fields and the file name and awaits fetchBillPdf, which
 * tests the answer step by step and records the first failure in a PdfFetch. Only a file written
 * whole goes on to the sheet. The detailed reason stays in PdfFetch; fetchAndShare reduces it to a
 * ShareEnd.
 */
#include "utils/bill_share_files.h"

#include <QDebug>
#include <QDir>

#include "shell/api_client.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "utils/private_files.h"

namespace app::BillShareFiles {

std::optional<QString> privateFolder() { return privateTempFolder(QString()); }

std::optional<QString> billsFolder() { return privateTempFolder(QStringLiteral("bills")); }

QString namePart(const QString& billId, const QString& billNo) {
    // The id wins over the number: id "7" gives "ID_7", and the number "A/12" without an id gives
    // "A_12".
    QString name = billId.isEmpty() ? billNo : QStringLiteral("ID_") + billId;
    // These characters are path separators or not allowed in Windows file names; a slash left in
    // would point into another folder.
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    return name;
}

bool isPdfAnswer(const QByteArray& contentType, const QByteArray& body) {
    // Contained, not equal, since the header may carry parameters after the type.
    if (!contentType.toLower().contains("application/pdf")) return false;
    // The signature opens the file; only white space may come before it (an
    // HTML page that mentions "%PDF-" is no PDF).
    qsizetype i = 0;
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n' ||
                               body[i] == '\f' || body[i] == '\0'))
        ++i;
    // Past the end of the body mid gives fewer than five bytes, so an empty or blank body is
    // refused.
    return body.mid(i, 5) == "%PDF-";
}

bool writeWhole(const QString& path, const QByteArray& bytes) { return writeFileWhole(path, bytes); }

// Only a result that ended in the call itself has `call` filled in, so the reason is tested first.
bool PdfFetch::offline() const { return why == Why::Call && SafeNet::isNetworkIssue(call); }

QCoro::Task<PdfFetch> fetchBillPdf(QString path, FormFields fields, QString fileName, std::chrono::milliseconds limit) {
    PdfFetch out;
    const ApiResult r = co_await ApiClient::instance().postRead(path, fields, limit, ApiClient::kDocumentMaxAnswer);
    // Tested before the general failure because a timeout has an end of its own, which
    // fetchAndShare passes on to its caller.
    if (r.failure == ApiFailure::Timeout) {
        out.end = PdfFetch::End::TimedOut;
        out.failure = r.errorText;
        out.why = PdfFetch::Why::Call;
        out.call = r;
        co_return out;
    }
    if (!r.answered()) {
        out.failure = r.errorText.left(200);
        out.why = PdfFetch::Why::Call;
        out.call = r;
        co_return out;
    }
    // An answer that arrived may still be a refusal; its body is logged in part only and is not
    // taken for a bill.
    if (r.status != 200) {
        qDebug().noquote() << "Bill PDF refused: HTTP" << r.status << QString::fromUtf8(r.body.left(200));
        out.failure = QStringLiteral("Exception: Failed to generate PDF. HTTP ") + QString::number(r.status);
        out.why = PdfFetch::Why::Status;
        out.status = r.status;
        co_return out;
    }
    // A status of 200 is no proof of a PDF: a server can send an HTML page with it.
    if (!isPdfAnswer(r.contentType, r.body)) {
        qDebug().noquote() << "Expected PDF, got: " + QString::fromLatin1(r.contentType.left(100)).toLower() +
                                  ", body: " + QString::fromUtf8(r.body.left(200));
        out.failure = QStringLiteral("Exception: Server did not return a PDF.");
        out.why = PdfFetch::Why::NotPdf;
        co_return out;
    }
    const auto folder = billsFolder();
    // Without a folder the path stays empty, and the test below then stops before writing.
    const QString file = folder ? *folder + QLatin1Char('/') + fileName : QString();
    if (!folder || !writeWhole(file, r.body)) {
        qDebug().noquote() << "Bill PDF not written:" << fileName;
        out.failure = QStringLiteral("Exception: The bill PDF could not be written.");
        out.why = PdfFetch::Why::File;
        co_return out;
    }
    // Set only once the file is written, so a result marked Saved has its path in `file`.
    out.end = PdfFetch::End::Saved;
    out.file = file;
    co_return out;
}

QCoro::Task<ShareEnd> fetchAndShare(QString path, QString billId, QString billNo, QString branchCode,
                                   std::chrono::milliseconds limit) {
    const FormFields fields{{QStringLiteral("bill_id"), billId},
                            {QStringLiteral("billNo"), billNo},
                            {QStringLiteral("branch_code"), branchCode}};
    // Used for the file, the text and the subject, so all three agree: id "7" gives
    // "Bill_ID_7.pdf".
    const QString name = namePart(billId, billNo);
    const PdfFetch fetched = co_await fetchBillPdf(path, fields, QStringLiteral("Bill_") + name + QStringLiteral(".pdf"), limit);
    if (fetched.end == PdfFetch::End::TimedOut) co_return ShareEnd::TimedOut;
    if (fetched.end != PdfFetch::End::Saved) co_return ShareEnd::Failed;
    const QString file = fetched.file;
    // The sheet's answer (shared or dismissed) is the user's choice; only a
    // sheet that could not be offered is a failure.
    const QString text = QStringLiteral("Here is your bill: Bill_") + name + QStringLiteral(".pdf");
    const QString subject = QStringLiteral("Bill ") + name;
    // Built before the co_await: GCC 12 mishandles braced temporaries in it.
    const QStringList files{file};
    const auto shared = co_await ShareSheet::shareFiles(files, text, subject);
    // Tests whether the sheet gave an answer, not which one, so a dismissed sheet also ends as
    // Shared.
    if (!shared) {
        qDebug().noquote() << "Share sheet failed:" << shared.error().left(200);
        co_return ShareEnd::Failed;
    }
    co_return ShareEnd::Shared;
}

}  // namespace app::BillShareFiles
