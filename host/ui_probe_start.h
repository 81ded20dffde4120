#pragma once

class QObject;

// Starts the road test's read-only probe (ui_probe.h) when PELLOMAR_UI_PROBE
// names a socket. The probe is a module beside the program
// (pellomar_ui_probe.so), loaded only then: the program itself does not link
// Qt Network, which its local socket needs.
void startUiProbeFromEnvironment(QObject* parent);
