#pragma once

namespace engine { class PluginRegistrar; }

// Serves `channel` from the plugin's module beside the program
// ("pellomar_plugin_<plugin name>.so"), loaded on the channel's first call: the
// module's entry registers the plugin, which replaces this handler, and the
// call goes on to it. The program so starts without the module's libraries
// (multimedia, PDF, printing). When the module cannot be loaded, each call
// answers error("unavailable").
void RegisterOnFirstCall(engine::PluginRegistrar* registrar, const char* channel);

// The entry a plugin module exports.
inline constexpr const char* kPluginModuleEntry = "pellomar_plugin_register";
