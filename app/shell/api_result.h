#pragma once
#include <QByteArray>
#include <QString>

namespace app {

// What a call's time limit covers: the whole exchange, or sending the
// request and receiving the answer's status and headers (the body is then
// read without a limit, as the uploads want).
enum class LimitCovers { WholeExchange, UntilHeaders };

enum class ApiFailure {
    None,     // an HTTP answer arrived (any status)
    Timeout,  // the call's total time limit ran out
    Network,  // the connection failed (refused, host not found, closed, ...)
    Other,    // anything else (TLS, protocol, bad address, ...)
};

// Outcome of one server call. Never throws: every path ends here.
struct ApiResult {
    int status = 0;      // HTTP status when failure == None
    QByteArray body;     // answer body when failure == None
    QByteArray contentType;
    ApiFailure failure = ApiFailure::Other;
    QString errorText;   // the failure's text form (for logs and SafeNet)
    int networkError = 0;  // QNetworkReply::NetworkError
    bool tooLarge = false;  // the answer passed the call's size limit (failure Other)
    // The connectivity check, asked when the call got no answer, said the network is down. A call
    // that failed while the network was up (the server refused or closed the connection, or was
    // silent) leaves it false: the server, not the network, was not reached.
    bool networkDown = false;

    bool answered() const { return failure == ApiFailure::None; }
    // A failure of `kind` with its text: for an answer that cannot be used
    // (one of an unexpected shape is a failure of kind Other).
    static ApiResult failed(ApiFailure kind, QString text) {
        ApiResult r;
        r.failure = kind;
        r.errorText = std::move(text);
        return r;
    }
};

}  // namespace app
