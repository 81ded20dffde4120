#pragma once
#include <chrono>

namespace engine { class PluginRegistrar; }

// Plays the application's packaged sounds (WAV, under the engine's asset
// folder) with QSoundEffect. A call is answered once playback has started;
// the end of the sound is never waited for.
void AudioPluginRegister(engine::PluginRegistrar* registrar);

namespace plugins {
// How long a started sound is kept at most before it is released (60 s).
void setAudioEffectLifetimeForTesting(std::chrono::milliseconds lifetime);
// Sound effects alive at the moment, across all engines.
int audioLiveEffectCount();
}  // namespace plugins
