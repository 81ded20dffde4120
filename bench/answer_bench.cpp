// Hostile answers: how long a 50 MB answer takes to end as a failure, and how much memory the
// program needs for it (the scripted server in the same process holds its own copy of the
// body, which is counted in the high-water mark too); and how long a notice takes to cut a
// message of many megabytes to its lines.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include "scripted_server.h"
#include "shell/api_client.h"
#include "shell/notices.h"
#include "test_env.h"

namespace {

long memoryMiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    const QString path = QStringLiteral("/applications/varorivova/setting/get_cloth_rate.php");
    const QByteArray body = R"({"status":"error","message":")" + QByteArray(50 * 1024 * 1024, 'x') + R"("})";
    std::printf("before: %ld MiB resident, the 50 MB body held by the scripted server\n", memoryMiB("VmRSS:"));
    for (const bool declared : {true, false}) {
        testsupport::Answer a = testsupport::Answer::json(body);
        a.noLength = !declared;
        server.on(path, a);
        QElapsedTimer t;
        t.start();
        const app::ApiResult r = testsupport::run(
            app::ApiClient::instance().postForm(path, {{QStringLiteral("cloth_name"), QStringLiteral("Shirt")}}, std::chrono::seconds(30)));
        std::printf("50 MB answer %s Content-Length: %s after %lld ms; %ld MiB resident, %ld MiB high-water mark\n",
                    declared ? "with" : "without", r.tooLarge ? "refused as too large" : "ACCEPTED", t.elapsed(),
                    memoryMiB("VmRSS:"), memoryMiB("VmHWM:"));
    }
    QFont font;
    for (const int mb : {10, 50}) {
        const QString message = QString(mb * 1024 * 1024, QLatin1Char('y'));
        QElapsedTimer t;
        t.start();
        const QString shown = app::elideToLines(message, font, 500, 6);
        std::printf("notice text of %d MB cut to %lld characters in %lld ms\n", mb, qlonglong(shown.size()), t.elapsed());
    }
    app::ApiClient::instance().shutDown();
    return 0;
}
