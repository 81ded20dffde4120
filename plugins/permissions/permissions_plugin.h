#pragma once

namespace engine { class PluginRegistrar; }

// The desktop has no runtime permissions: every permission is granted.
void PermissionsPluginRegister(engine::PluginRegistrar* registrar);
