#pragma once
// A sound player on a scene object: the level's song, a preview, a pool of hit sounds.
//
// Lifecycle (main thread):
//   OnEnable   registers with the AudioSystem; plays the clip when playOnAwake is set
//   each frame the AudioSystem, at the frame's start, hands the current volume, loop and
//              low-pass settings to the backend and moves playback on by the unscaled frame
//              time; time() and isPlaying() then hold for the rest of the frame
//   OnDisable  stops playback (a disabled source is silent and cannot be played)
//   OnDestroy  stops playback and unregisters
// A copy (a pooled object made from a template) carries the clip and the settings, not the
// playback.
//
// Playback: Play() starts the clip from time(), resumes it when paused, and restarts it from
// the beginning when it is already playing. Reaching the clip's end stops it and puts
// time() back to 0, unless loop is set. PlayOneShot layers a clip over whatever plays, at
// volume × volumeScale; it leaves clip and time() alone, but keeps isPlaying() true while
// it sounds, and Pause / UnPause / Stop / disabling act on it too.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/IAudioBackend.h"

namespace platform {

class AudioSource : public engine::Cloneable<AudioSource> {
public:
    static constexpr float kOpenCutoff = 22000.0f;

    AudioSource() = default;
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    float lowPassCutoff = kOpenCutoff; // Hz; the device mixer muffles the sound below it

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the current one and puts time() back to 0; the backend readies it
    // (IAudioBackend::PrepareClip), so that its first Play allocates nothing.
    void SetClip(std::shared_ptr<AudioClip> clip);

    void Play();
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    // Room for `count` one-shots sounding at once, and `clip` (may be null) readied in the
    // backend: playing them allocates nothing.
    void PrepareOneShots(const std::shared_ptr<AudioClip>& clip, std::size_t count);
    void Pause(); // keeps the position
    void UnPause();
    void Stop(); // position back to 0

    bool isPlaying() const;
    // Playback time of the clip in seconds; settable while stopped (Play then starts there),
    // paused or playing. Clamped to 0 .. the clip's length.
    float time() const { return static_cast<float>(timeAsDouble()); }
    double timeAsDouble() const;
    void SetTime(double seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct OneShot {
        VoiceId voice = 0;
        float volumeScale = 1.0f;
    };
    void Register();
    void Unregister();
    void PushParams(IAudioBackend& backend); // frame start, from the AudioSystem
    void DropVoices(); // the backend was replaced
    VoiceParams MainParams() const;
    VoiceStatus MainStatus() const;
    template <class F>
    void ForEachVoice(F&& f) const;

    std::shared_ptr<AudioClip> clip_;
    VoiceId voice_ = 0;
    double startTime_ = 0.0; // the position while the clip has no voice
    std::vector<OneShot> oneShots_;
    bool registered_ = false;
};

} // namespace platform
