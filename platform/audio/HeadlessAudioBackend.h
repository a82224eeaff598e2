#pragma once
// The backend for tests and headless runs: no device, no mixing thread. Every voice that is
// playing moves on by exactly the engine's unscaled frame time at the start of each frame,
// so after N frames of dt a song has played N·dt seconds, bit for bit.
//
// Positions are kept in whole ticks of 2^-40 s. Any float frame time of 8 µs or more is a
// whole number of ticks, so the sum of the frame times is exact and a long song never drifts
// from the frame clock; a double is rounded only when a position is read.
//
// What is heard: the game's own mixer (mixer/MixingBackend.h) mixes every voice at
// kMixRate on the frame clock, in BeginFrame, on the main thread: each frame the output
// frames that the frame's time covers since the first frame, so the mix keeps step with the
// positions. The output spectrum is that mix's, as a device would play it, after the
// listener's volume. A streamed song is decoded on the main thread just ahead of the mix
// (mixer/SongReader.h), never by a worker, so a run mixes the same frames every time. A song
// file that can't be read keeps time all the same and adds nothing to the spectrum.
#include <cstdint>
#include <vector>

#include "platform/audio/IAudioBackend.h"
#include "platform/audio/mixer/MixingBackend.h"

namespace platform {

class HeadlessAudioBackend final : public IAudioBackend {
public:
    static constexpr int kMixRate = 48000;

    HeadlessAudioBackend();

    VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds, const VoiceParams& params) override;
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceParams(VoiceId voice, const VoiceParams& params) override;
    void SeekVoice(VoiceId voice, double seconds) override;
    VoiceStatus GetVoice(VoiceId voice) const override;
    // A streamed clip's reader is opened here, where the frame clock reads it.
    void PrepareClip(const std::shared_ptr<const AudioClip>& clip) override;
    void SetListener(float volume, bool paused) override;
    void BeginFrame(double unscaledSeconds) override;
    // Of the last output frames mixed.
    void GetOutputSpectrum(std::span<float> bins, int channel) const override;

    std::size_t voiceCount() const { return voices_.size(); }
    // Output frames mixed so far.
    std::int64_t framesMixed() const { return framesMixed_; }

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        std::int64_t position = 0; // ticks
        std::int64_t length = 0;   // ticks
        VoiceParams params;
        bool paused = false;
        VoiceId mixed = 0; // the same voice in the mix; 0 when it is not heard
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    void Mix(double unscaledSeconds);

    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    bool listenerPaused_ = false;

    mixer::MixingBackend mix_;
    std::vector<float> block_;   // one block of stereo output, thrown away once mixed
    std::int64_t clockTicks_ = 0; // the frame clock since the first frame
    std::int64_t framesMixed_ = 0;
    double mixSeconds_ = 0.0;     // the stamp of the block being mixed
};

} // namespace platform
