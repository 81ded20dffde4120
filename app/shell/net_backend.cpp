#include "shell/net_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThreadPool>

#include "engine/module_beside_program.h"

namespace app {

namespace {
NetBackend* gBackend = nullptr;
}  // namespace

NetBackend* netBackend(QString* why) {
    if (gBackend) return gBackend;
    QString reason;
    using Entry = NetBackend* (*)();
    const auto entry = reinterpret_cast<Entry>(
        engine::moduleBesideProgram(QString::fromLatin1(kNetModuleFile), kNetModuleEntry, &reason));
    if (entry) gBackend = entry();
    if (!gBackend && why) *why = QStringLiteral("The network module could not be loaded: ") + reason;
    return gBackend;
}

bool netBackendLoaded() { return gBackend != nullptr; }

void mapNetModuleAhead() {
    static bool started = false;
    if (started || gBackend) return;
    started = true;
    // Only mapped here: a failure is reported by the first request, which loads it again.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kNetModuleFile));
    QThreadPool::globalInstance()->start([file] { QLibrary(file).load(); });
}

}  // namespace app
