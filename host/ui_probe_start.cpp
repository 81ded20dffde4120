/*
 * Loads the probe's module on demand and calls its C entry; an unset variable ends this silently,
 * a failed load with only a warning.
 */
#include "ui_probe_start.h"

#include "engine/module_beside_program.h"

void startUiProbeFromEnvironment(QObject* parent) {
    if (qEnvironmentVariable("PELLOMAR_UI_PROBE").isEmpty()) return;
    QString why;
    using Entry = void (*)(QObject*);
    const auto entry = reinterpret_cast<Entry>(
        engine::moduleBesideProgram(QStringLiteral("pellomar_ui_probe.so"), "pellomar_ui_probe_start", &why));
    if (!entry) {
        qWarning("UI probe: cannot load its module: %s", qPrintable(why));
        return;
    }
    entry(parent);
}
