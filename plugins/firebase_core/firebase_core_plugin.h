#pragma once

namespace engine { class PluginRegistrar; }

// Stand-in for the Firebase core: initializeApp checks the shape of each
// option and remembers the default app; nothing is sent anywhere.
void FirebaseCorePluginRegister(engine::PluginRegistrar* registrar);
