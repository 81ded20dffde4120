#include "shell/net_backend.h"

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
    // Only mapped here, its entry not called: a failure is reported by the first
    // request, which loads it again.
    QThreadPool::globalInstance()->start(
        [] { engine::moduleBesideProgram(QString::fromLatin1(kNetModuleFile), kNetModuleEntry); });
}

}  // namespace app
