#include "shell/net_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace app {

namespace {
NetBackend* gBackend = nullptr;
}  // namespace

NetBackend* netBackend(QString* why) {
    if (gBackend) return gBackend;
    // The module stays loaded: its objects live as long as the program.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kNetModuleFile)));
    using Entry = NetBackend* (*)();
    const auto entry = module.load() ? reinterpret_cast<Entry>(module.resolve(kNetModuleEntry)) : nullptr;
    if (entry) gBackend = entry();
    if (!gBackend && why) *why = QStringLiteral("The network module could not be loaded: ") + module.errorString();
    return gBackend;
}

bool netBackendLoaded() { return gBackend != nullptr; }

}  // namespace app
