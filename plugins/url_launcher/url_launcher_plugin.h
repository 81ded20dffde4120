#pragma once

namespace engine { class PluginRegistrar; }

// Opens web, e-mail, telephone and file addresses with the desktop's default
// program (QDesktopServices); other schemes are refused.
void UrlLauncherPluginRegister(engine::PluginRegistrar* registrar);
