#pragma once

namespace engine { class Engine; }

// Registers the eleven native plugins with the engine, in their fixed order.
// Linked through pellomar_plugins every plugin is in the program; through
// pellomar_plugins_on_first_call (the program's own) audio, printing and the
// PDF viewer are loaded from their modules on their first call.
void RegisterNativePlugins(engine::Engine* engine);
