#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// One recorded request.
struct RecordedRequest {
    QByteArray method;
    QString path;   // without the query
    QByteArray query;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
};

// One scripted answer.
struct Answer {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    int delayMs = 0;       // wait before answering
    int trickleMs = 0;     // send the body one byte every N ms
    bool close = false;    // close the connection without an answer
    // With `close`: the machine's connectivity check says the network is down from this request on,
    // until a request of the same path gets an answer that is not so.
    bool networkDown = false;
    bool never = false;    // keep the connection open and never answer
    bool noLength = false; // no Content-Length: the body ends when the connection closes
    bool held = false;     // answered only when the test calls release(path): "answers late" without a clock
    int cutAfter = -1;     // >= 0: the head and this many bytes of the body, then the connection closed
    qint64 declaredLength = -1;  // >= 0: the head declares this Content-Length whatever the body holds
    // Sent in pieces (Transfer-Encoding: chunked) with no Content-Length, as the stand-in sends its long lists.
    bool chunked = false;
    // With `chunked`, >= 0: the pieces of the body's first this many bytes, the rest held until the
    // test calls release(path) (never, for an answer that stops half way).
    qint64 holdRestAfter = -1;

    static Answer json(const QByteArray& body, int status = 200) { Answer a; a.body = body; a.status = status; return a; }
    static Answer closed() { Answer a; a.close = true; return a; }
    // A closed connection with the network down, as the connectivity check tells it.
    static Answer offline() { Answer a = closed(); a.networkDown = true; return a; }
    static Answer silent() { Answer a; a.never = true; return a; }
    // An answer that begins (status, headers, `bytes` of `body`) and is cut off there.
    static Answer cut(const QByteArray& body, int bytes) { Answer a = json(body); a.cutAfter = bytes; return a; }
    Answer heldBack() const { Answer a = *this; a.held = true; return a; }
    Answer inPieces() const { Answer a = *this; a.chunked = true; return a; }
    Answer inPiecesHoldingAfter(qint64 bytes) const { Answer a = inPieces(); a.holdRestAfter = bytes; return a; }
    // An answer whose head declares `length` bytes and then sends only the start of a JSON object:
    // a program that takes no answer that long stops reading at its head.
    static Answer declaring(qint64 length) { Answer a = json("{"); a.declaredLength = length; return a; }
};

// The request limit for a case whose answer never comes (Answer::silent).
// Set it for that case alone: every other request of the case is answered
// by this server on the test's own thread, which a loaded machine or a
// sanitizer build may keep from turning for far longer than 300 ms.
inline constexpr std::chrono::milliseconds kSilenceLimit{2000};

// A small HTTP/1.1 server on 127.0.0.1 driven by the test's event loop. It
// records every request and answers each path from a script: a fixed
// answer, a queue of answers, or a function of the request.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    ScriptedServer();
    ~ScriptedServer() override;

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT"

    void on(const QString& path, const Answer& answer);            // every request
    void queue(const QString& path, const Answer& answer);         // next request only (FIFO, before `on`)
    // The next answer of a read: a closed connection is queued for its second
    // send too (the program sends a read once more when its connection closed
    // before the answer), so that the read fails as a whole.
    void queueRead(const QString& path, const Answer& answer);
    // The requests a read answered so makes: two for a closed connection.
    static int sendsOfRead(const Answer& answer) { return answer.close ? 2 : 1; }
    void onRequest(const QString& path, std::function<Answer(const RecordedRequest&)> fn);

    const QList<RecordedRequest>& requests() const { return requests_; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    int count(const QString& path) const { return requestsTo(path).size(); }
    // Decoded form fields of a body, in order.
    static QList<QPair<QString, QString>> formFields(const QByteArray& body);
    void clear() { requests_.clear(); }
    // Whether some scripted answer never comes (Answer::silent): a test then
    // needs a short request limit, every other test the program's own.
    // Only the paths `onPath` takes, when given.
    bool scriptsSilence(const std::function<bool(const QString& path)>& onPath = {}) const;
    // Sends the held answers of `path` (see Answer::held); gives how many were sent.
    int release(const QString& path);
    // A server that closes a kept-alive connection idle for `idle` since its last answer, met at
    // its worst: a request that arrives on such a connection finds it closed as it arrives (it is
    // recorded, and counted in closedOnArrival, but not answered). Off (0) by default.
    void closeIdleAfter(std::chrono::milliseconds idle) { idleClose_ = idle; }
    int closedOnArrival() const { return closedOnArrival_; }
    // The connections open now (a client that closes one is seen when its close arrives).
    int openConnections() const { return int(open_.size()); }

signals:
    void requestReceived(const QString& path);

private:
    void onConnection();
    void onData(QTcpSocket* s);
    void respond(QTcpSocket* s, const RecordedRequest& req);

    QTcpServer* server_;
    QHash<QString, Answer> fixed_;
    QHash<QString, QList<Answer>> queued_;
    QHash<QString, std::function<Answer(const RecordedRequest&)>> fns_;
    QList<RecordedRequest> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QString, QList<std::function<void()>>> held_;
    std::chrono::milliseconds idleClose_{0};
    QHash<QTcpSocket*, qint64> lastAnswerAt_;  // on `clock_`, per kept-alive connection
    QElapsedTimer clock_;
    int closedOnArrival_ = 0;
    QString downPath_;  // the path whose `offline()` answer put the connectivity check at "none"
    QSet<QTcpSocket*> open_;
};

}  // namespace testsupport
