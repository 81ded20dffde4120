#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_result.h"
#include "shell/json_text.h"

class QNetworkAccessManager;

namespace app {

using namespace std::chrono_literals;

// Form fields in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;

// A file part of a multipart upload.
struct UploadFile {
    QString field;
    QString fileName;
    QByteArray bytes;
    QByteArray contentType = "application/octet-stream";
};

// Talks to the business server: form POST, GET with a query, multipart
// upload and plain downloads. Each call takes its total time limit (0 for
// none); the limit is a deadline on the whole exchange, not an idle timeout.
// A write (`postForm`, `postMultipart`) is sent once and never again: a
// connection dropped before its answer is a failure, whose outcome the caller
// settles. A read (`postRead`, `get`, `download`) is sent once more, within the
// same limit, when its connection closed before any byte of the answer came,
// as when the server has just closed an idle kept-alive connection.
// Each call also takes the largest answer it accepts: a longer one (by its
// Content-Length or as it arrives) is cut off at once and ends as a failure
// of kind Other, so a hostile or broken server cannot fill the memory or
// freeze a screen that lays its text out.
class ApiClient {
public:
    // JSON answers: records, look-ups, pages.
    static constexpr qint64 kDefaultMaxAnswer = 8 * 1024 * 1024;
    // Whole lists the protocol sends in one answer (the clients, a period's bills, the reports),
    // asked for by name: a shop of 100,000 clients or bills with room to spare (100,000 clients
    // with full records are 50 MB, 100,000 All Bills or Summary rows about 30 MB; the program
    // holds about three times an answer's size while it reads and shows it).
    static constexpr qint64 kListMaxAnswer = 128 * 1024 * 1024;
    // Documents: bill PDFs, the manual.
    static constexpr qint64 kDocumentMaxAnswer = 64 * 1024 * 1024;

    static ApiClient& instance();

    // A form POST that may change data: sent once.
    QCoro::Task<ApiResult> postForm(QString path, FormFields fields, std::chrono::milliseconds limit,
                                    qint64 maxAnswer = kDefaultMaxAnswer);
    // A form POST that only reads (a list, a look-up, a record, a report, a
    // document): sent once more when its connection closed before the answer.
    // Never for a request that stores anything: it could be stored twice.
    QCoro::Task<ApiResult> postRead(QString path, FormFields fields, std::chrono::milliseconds limit,
                                    qint64 maxAnswer = kDefaultMaxAnswer);
    // A read whose answer is a JSON object, as the checks of a write read what the server holds:
    // none when no answer came, its status was not 200 or it is not an object (nothing to go on).
    QCoro::Task<std::optional<RawJson>> readObject(QString path, FormFields fields, std::chrono::milliseconds limit);
    QCoro::Task<ApiResult> get(QString path, FormFields query, std::chrono::milliseconds limit,
                               qint64 maxAnswer = kDefaultMaxAnswer);
    QCoro::Task<ApiResult> postMultipart(QString path, FormFields fields, QList<UploadFile> files,
                                         std::chrono::milliseconds limit, qint64 maxAnswer = kDefaultMaxAnswer,
                                         LimitCovers covers = LimitCovers::WholeExchange);
    // GET of an absolute address (logos, photos, the manual). Without
    // `followRedirects` a redirect ends the call as an answer of its own status.
    QCoro::Task<ApiResult> download(QString url, std::chrono::milliseconds limit,
                                    qint64 maxAnswer = kDocumentMaxAnswer, bool followRedirects = true);

    // "k=v&k2=v2" with every key and value percent-encoded as UTF-8, so
    // "+", "&" and "=" in a value arrive unchanged.
    static QByteArray encodeForm(const FormFields& fields);
    // The full address of an API path on the configured server.
    static QString urlFor(const QString& path);

    // The network manager of the network module (shell/net_backend.h), which this loads;
    // null when it cannot be loaded.
    QNetworkAccessManager* network();
    // Reads of a cap above kDefaultMaxAnswer (whole lists, documents) are sent and taken in on a
    // thread of the network module's own, with their own network manager (not network()); how
    // many are on their way.
    int readsUnderWayOffThread() const;
    // Stops the network manager (at the application's end); later requests fail at once.
    void shutDown();

    // Tests of a lost write: every write (a form POST that may change data, an upload) ends
    // at `cap` at the latest, while reads keep their callers' limits, so that a loaded machine
    // turns no answered read into a time-out. Unset: no cap.
    static void setWriteLimitCapForTesting(std::optional<std::chrono::milliseconds> cap);
    // And every write's limit starts once its request is written out: a row whose write must
    // reach the server is not ended early by a loaded machine that sends it late.
    static void setWriteLimitFromSentForTesting(bool fromSent);
    static std::chrono::milliseconds cappedWriteLimit(std::chrono::milliseconds limit);

private:
    ApiClient() = default;
};

}  // namespace app
