#pragma once

namespace engine { class Engine; }

// Registers the eleven native plugins with the engine, in their fixed order.
void RegisterNativePlugins(engine::Engine* engine);
