#pragma once
// The backend for tests and headless runs: no device, no mixing thread. Every voice that is
// playing moves on by exactly the engine's unscaled frame time at the start of each frame,
// so after N frames of dt a song has played N·dt seconds, bit for bit.
//
// Positions are kept in whole ticks of 2^-40 s. Any float frame time of 8 µs or more is a
// whole number of ticks, so the sum of the frame times is exact and a long song never drifts
// from the frame clock; a double is rounded only when a position is read.
//
// A streamed clip keeps time like a decoded one but is never opened: its file is not read,
// and it adds nothing to the output spectrum.
//
// A streamed clip keeps time like a decoded one but is never opened: its file is not read,
// and it adds nothing to the output spectrum.
#include <cstdint>
#include <vector>

#include "platform/audio/IAudioBackend.h"

namespace platform {

class HeadlessAudioBackend final : public IAudioBackend {
public:
    VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds, const VoiceParams& params) override;
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceParams(VoiceId voice, const VoiceParams& params) override;
    void SeekVoice(VoiceId voice, double seconds) override;
    VoiceStatus GetVoice(VoiceId voice) const override;
    void SetListener(float volume, bool paused) override;
    void BeginFrame(double unscaledSeconds) override;
    void GetOutputSpectrum(std::span<float> bins, int channel) const override;

    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        std::int64_t position = 0; // ticks
        std::int64_t length = 0;   // ticks
        VoiceParams params;
        bool paused = false;
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;

    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;
};

} // namespace platform
