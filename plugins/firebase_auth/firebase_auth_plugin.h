#pragma once

namespace engine { class PluginRegistrar; }

// Firebase authentication has no desktop side here: the channel is registered
// and every method answers error("unavailable").
void FirebaseAuthPluginRegister(engine::PluginRegistrar* registrar);
