#pragma once

namespace engine { class PluginRegistrar; }

// Reports the network connection kind from QNetworkInformation (the glib
// backend, else the default one) and sends changes as events. The backend is
// loaded by the first check, not at start; changes are sent from then on.
// When no backend is available the network counts as present ("other").
void ConnectivityPluginRegister(engine::PluginRegistrar* registrar);
