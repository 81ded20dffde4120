#include "ui_probe_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

void startUiProbeFromEnvironment(QObject* parent) {
    if (qEnvironmentVariable("PELLOMAR_UI_PROBE").isEmpty()) return;
    // The module stays loaded for the program's life.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pellomar_ui_probe.so")));
    using Entry = void (*)(QObject*);
    const auto entry = module.load() ? reinterpret_cast<Entry>(module.resolve("pellomar_ui_probe_start")) : nullptr;
    if (!entry) {
        qWarning("UI probe: cannot load its module: %s", qPrintable(module.errorString()));
        return;
    }
    entry(parent);
}
