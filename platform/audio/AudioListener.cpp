/*
 * Forwards the static listener calls to the one AudioSystem, which holds the volume and pause
 * state and hands them to the backend, so nothing is stored here.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"

namespace platform {

float AudioListener::volume() { return AudioSystem::Instance().listenerVolume(); }
void AudioListener::SetVolume(float volume) { AudioSystem::Instance().SetListenerVolume(volume); }
bool AudioListener::pause() { return AudioSystem::Instance().listenerPaused(); }
void AudioListener::SetPause(bool paused) { AudioSystem::Instance().SetListenerPaused(paused); }
void AudioListener::GetSpectrumData(std::span<float> bins, int channel) {
    AudioSystem::Instance().GetSpectrumData(bins, channel);
}

} // namespace platform
