// The entry of a plugin built as a module the program loads on the plugin's
// first call (registrant/on_first_call.h). PELLOMAR_PLUGIN_REGISTER names the
// plugin's register function.
#include <QtGlobal>

namespace engine { class PluginRegistrar; }

void PELLOMAR_PLUGIN_REGISTER(engine::PluginRegistrar* registrar);

extern "C" Q_DECL_EXPORT void pellomar_plugin_register(engine::PluginRegistrar* registrar) {
    PELLOMAR_PLUGIN_REGISTER(registrar);
}
