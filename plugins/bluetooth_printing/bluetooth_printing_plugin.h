#pragma once

namespace engine { class PluginRegistrar; }

// Bluetooth thermal printing is not offered on this desktop: the channel is
// registered and every method answers error("unsupported").
void BluetoothPrintingPluginRegister(engine::PluginRegistrar* registrar);
