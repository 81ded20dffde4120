#pragma once

namespace engine { class PluginRegistrar; }

// Reports the network connection kind from QNetworkInformation (the glib
// backend, else the default one) and sends changes as events. When no backend
// is available the network counts as present ("other").
void ConnectivityPluginRegister(engine::PluginRegistrar* registrar);
