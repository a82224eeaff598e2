#pragma once
// The one owner of the playback backend. Sources reach it through Instance(); nothing else
// keeps the backend. It moves playback on with the engine's frame clock: bound to an engine,
// it runs at the start of every frame (an engine frame-start hook), before any component's
// Update reads a song position.
//
// Each frame: the listener settings and every registered source's settings (volume, loop,
// low-pass cut-off) go to the backend, then the backend moves its voices on by the frame's
// unscaled time. The song clock runs on unscaled time: a time scale of 0 (a paused game)
// does not stop it; the game pauses a song by pausing its source.
//
// Sources register when first enabled or played and unregister when destroyed. The first
// registration binds the system to the running engine; a new engine (the next test, a
// restart) is picked up by the next registration, and a destroyed engine is noticed without
// touching it (its hook owns a token the system watches).
//
// The device backend (SdlAudioBackend) keeps this contract with a mixing thread that counts
// the sample frames the device has consumed: BeginFrame reads the heard position from those
// counts less the output latency, moves on between callbacks by the frame time without
// drifting, and never goes backwards (see mixer/SongClock.h); every position read during the
// frame comes from that one reading, so notes stay on the beat even when frames stall.
// Start, stop, pause, seek and settings are posted to the mixing thread as commands; a voice
// that runs out is reported dead once its last frame was heard.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/IAudioBackend.h"

namespace engine {
class Engine;
}

namespace platform {

class AudioSource;

class AudioSystem {
public:
    static AudioSystem& Instance();

    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    ~AudioSystem();

    // The headless backend until another is installed; null installs a fresh headless one.
    // Every voice of the old backend is dropped: its sources are stopped.
    void SetBackend(std::unique_ptr<IAudioBackend> backend);
    IAudioBackend& backend() { return *backend_; }

    void Bind(engine::Engine& engine);
    void Unbind();
    bool IsBoundTo(const engine::Engine& engine) const;

    // One frame of playback; the engine hook calls it with the unscaled frame time. A host
    // loop without an engine may call it itself.
    void Advance(double unscaledSeconds);

    // The listener (see AudioListener).
    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float volume);
    bool listenerPaused() const { return listenerPaused_; }
    void SetListenerPaused(bool paused);
    void GetSpectrumData(std::span<float> bins, int channel) const;

    std::size_t sourceCount() const { return sources_.size(); }

private:
    friend class AudioSource;
    AudioSystem();
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    void PushListener();

    std::unique_ptr<IAudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;

    engine::Engine* engine_ = nullptr;
    std::uint64_t hookId_ = 0;
    std::weak_ptr<void> hookAlive_; // expires with the hook, when the engine goes
};

} // namespace platform
