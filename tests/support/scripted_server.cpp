/*
 * Plays an HTTP/1.1 server for tests, on the test's own thread, so no request is read unless the
 * event loop runs. Bytes gather in a buffer per socket until a whole request stands there; it is
 * then recorded, announced by a signal and matched by its path to a scripted answer. The answer
 * goes out at once, after a delay, or when the test releases it. Some answers also change the
 * connectivity that the shared fake plugins report.
 */
#include "scripted_server.h"

#include "fake_plugins.h"

#include <algorithm>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace testsupport {

ScriptedServer::ScriptedServer() : server_(new QTcpServer(this)) {
    clock_.start();
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &ScriptedServer::onConnection);
}

ScriptedServer::~ScriptedServer() {
    // The fake plugins outlive this server, so a network still down is brought back here for
    // whatever runs next.
    if (!downPath_.isEmpty()) FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
}

quint16 ScriptedServer::port() const { return server_->serverPort(); }
QString ScriptedServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

// A second call for the same path replaces the first answer, while queue() adds to what already
// waits.
void ScriptedServer::on(const QString& path, const Answer& answer) { fixed_.insert(path, answer); }
void ScriptedServer::queue(const QString& path, const Answer& answer) { queued_[path].append(answer); }
void ScriptedServer::onRequest(const QString& path, std::function<Answer(const RecordedRequest&)> fn) {
    fns_.insert(path, std::move(fn));
}

void ScriptedServer::queueRead(const QString& path, const Answer& answer) {
    for (int i = 0; i < sendsOfRead(answer); ++i) queue(path, answer);
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out << r;
    return out;
}

QList<QPair<QString, QString>> ScriptedServer::formFields(const QByteArray& body) {
    QList<QPair<QString, QString>> out;
    if (body.isEmpty()) return out;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // The plus signs go before the percent decoding, so that an encoded plus survives:
        // "a=1%2B2+x&b" gives (a, "1+2 x") and (b, "").
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    return out;
}

void ScriptedServer::onConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        open_.insert(s);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The socket's address is the key in these tables and may be used again by a later
            // socket, so its entries go before it is deleted.
            buffers_.remove(s);
            lastAnswerAt_.remove(s);
            open_.remove(s);
            s->deleteLater();
        });
    }
}

// One signal may bring part of a request or several requests: what is incomplete stays in the
// buffer for the next call, and the loop goes on while whole requests remain.
void ScriptedServer::onData(QTcpSocket* s) {
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    while (true) {
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        RecordedRequest req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        const QByteArray target = first.value(1);
        const int q = target.indexOf('?');
        req.path = QString::fromUtf8(q < 0 ? target : target.left(q));
        req.query = q < 0 ? QByteArray() : target.mid(q + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0) req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const int length = req.headers.value("content-length", "0").toInt();
        // A body not fully here leaves the buffer untouched, and the head is parsed again when
        // more arrives. For a head of 35 bytes and Content-Length 3 the request is whole at 35 + 4
        // + 3 = 42 bytes.
        if (buf.size() < end + 4 + length) return;
        req.body = buf.mid(end + 4, length);
        buf.remove(0, end + 4 + length);
        requests_.append(req);
        // Sent after recording and before an answer is chosen, so a directly connected slot can
        // still script the answer to this very request.
        emit requestReceived(req.path);
        // Only a connection that has had an answer can be idle. With a limit of 50 ms and an
        // answer at 100, a request at 149 is answered and one at 150 is closed.
        if (idleClose_.count() > 0 && lastAnswerAt_.contains(s) &&
            clock_.elapsed() - lastAnswerAt_.value(s) >= idleClose_.count()) {
            ++closedOnArrival_;
            buffers_.remove(s);
            lastAnswerAt_.remove(s);
            open_.remove(s);
            s->abort();
            return;
        }
        respond(s, req);
    }
}

void ScriptedServer::respond(QTcpSocket* s, const RecordedRequest& req) {
    Answer a;
    // Queued answers come first, then the path's function, then its fixed answer; a drained queue
    // falls through to the other two.
    if (auto it = queued_.find(req.path); it != queued_.end() && !it->isEmpty())
        a = it->takeFirst();
    else if (auto f = fns_.find(req.path); f != fns_.end())
        a = (*f)(req);
    else if (auto fx = fixed_.find(req.path); fx != fixed_.end())
        a = *fx;
    else
        a = Answer::json(R"({"status":"error","message":"not scripted"})", 404);

    // The network goes down with an offline answer and comes back when the same path is asked
    // again with an answer that is not (other paths' requests of the same screen may cross it).
    if (a.networkDown) {
        // Takes effect when the answer is chosen, even if its sending is delayed or held.
        FakePlugins::instance().connectivity = {QStringLiteral("none")};
        downPath_ = req.path;
    } else if (!downPath_.isEmpty() && req.path == downPath_) {
        FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
        downPath_.clear();
    }
    // The sending may run long after this call, when the client has already gone; the guarded
    // pointer is then null.
    QPointer<QTcpSocket> sock(s);
    auto send = [this, sock, a, path = req.path] {
        if (!sock) return;
        if (a.never) return;
        if (a.close) {
            open_.remove(sock);
            sock->abort();
            return;
        }
        if (a.chunked) {
            sock->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n");
            // Idle time counts from the head of an answer, not from its last byte.
            lastAnswerAt_.insert(sock, clock_.elapsed());
            // Pieces of 256 KiB, as the stand-in writes them; the empty piece ends the body.
            const auto pieces = [sock](const QByteArray& body, qsizetype from, qsizetype to, bool last) {
                if (!sock) return;
                // A body of 300000 bytes goes as pieces of 40000 and 93e0 (hex). An empty body
                // writes no piece here, since a piece of size 0 would end the answer.
                for (qsizetype at = from; at < to; at += 256 * 1024) {
                    const qsizetype n = std::min<qsizetype>(256 * 1024, to - at);
                    sock->write(QByteArray::number(n, 16) + "\r\n");
                    sock->write(body.constData() + at, n);
                    sock->write("\r\n");
                }
                if (last) sock->write("0\r\n\r\n");
            };
            // Holding after 10 bytes of a 4-byte body sends all 4, but the ending piece still
            // waits for release().
            const qsizetype held = a.holdRestAfter < 0 ? a.body.size() : std::min<qsizetype>(a.holdRestAfter, a.body.size());
            pieces(a.body, 0, held, held == a.body.size() && a.holdRestAfter < 0);
            if (a.holdRestAfter >= 0)
                held_[path].append([pieces, body = a.body, held] { pieces(body, held, body.size(), true); });
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType;
        head += a.noLength ? QByteArray("\r\nConnection: close\r\n\r\n")
                           : "\r\nContent-Length: " +
                                 QByteArray::number(a.declaredLength >= 0 ? a.declaredLength : a.body.size()) +
                                 "\r\nConnection: keep-alive\r\n\r\n";
        sock->write(head);
        lastAnswerAt_.insert(sock, clock_.elapsed());
        // The head still declares the full length: "abcdef" cut after 2 declares 6 and sends "ab",
        // so the client can tell that the body is incomplete.
        if (a.cutAfter >= 0) {
            sock->write(a.body.left(a.cutAfter));
            sock->disconnectFromHost();  // after what was written
            return;
        }
        if (a.trickleMs <= 0) {
            sock->write(a.body);
            if (a.noLength) sock->disconnectFromHost();
            return;
        }
        // The timer belongs to the socket and ends with it. The first byte goes after one
        // interval, not with the head: 5 bytes at 20 ms take about 100 ms.
        auto* timer = new QTimer(sock);
        auto pos = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, sock, [sock, timer, pos, body = a.body] {
            if (*pos >= body.size()) {
                timer->stop();
                return;
            }
            sock->write(body.mid((*pos)++, 1));
        });
        timer->start(a.trickleMs);
    };
    if (a.held)
        held_[req.path].append(send);
    else if (a.delayMs > 0)
        QTimer::singleShot(a.delayMs, this, send);
    else
        send();
}

// Looks only at fixed answers and those still queued; what an onRequest function may return is not
// seen.
bool ScriptedServer::scriptsSilence(const std::function<bool(const QString& path)>& onPath) const {
    for (auto it = fixed_.cbegin(); it != fixed_.cend(); ++it)
        if (it->never && (!onPath || onPath(it.key()))) return true;
    for (auto it = queued_.cbegin(); it != queued_.cend(); ++it)
        for (const Answer& a : *it)
            if (a.never && (!onPath || onPath(it.key()))) return true;
    return false;
}

int ScriptedServer::release(const QString& path) {
    // The list is taken out before it runs, because a send may hold back the rest of its own body
    // under the same path. That rest waits for another release().
    const QList<std::function<void()>> sends = held_.take(path);
    for (const auto& send : sends) send();
    return int(sends.size());
}

}  // namespace testsupport
