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
//
// The calibration's figure (SetOutputCalibration) holds each voice's position at its start or
// seek for that long while its mix runs on, as a device that late would: positions then lag
// the mix by the figure, and a voice ends when its last frame has been heard.
//
// For tests it stands in for an output device too: a device name that can change (the
// calibration lookup then applies), and an ear that hears the mix a set delay after it was
// mixed, as a player on a late headset would.
#include <cstdint>
#include <functional>
#include <string>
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

    std::string outputDevice() const override { return outputDevice_; }
    // Another device takes the output; its own figure applies (IAudioBackend::SetCalibrationLookup).
    void SetOutputDevice(std::string name);
    void SetOutputCalibration(double seconds) override;
    double outputCalibration() const override;

    // Hears each block of mixed stereo output, `heardAt` being when its first frame reaches
    // the ear in seconds of the frame clock: when it was mixed plus the device delay.
    using Ear = std::function<void(const float* stereo, int frames, double heardAt)>;
    void SetEar(Ear ear, double deviceDelaySeconds);
    // Seconds of the frame clock mixed so far.
    double mixedSeconds() const { return static_cast<double>(framesMixed_) / kMixRate; }
    // The mixed position of the first voice playing `clip`, in seconds; negative when none.
    double MixedPositionOf(const AudioClip* clip) const;

    std::size_t voiceCount() const { return voices_.size(); }
    // Output frames mixed so far.
    std::int64_t framesMixed() const { return framesMixed_; }

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        std::int64_t position = 0; // ticks
        std::int64_t length = 0; // ticks
        std::int64_t lead = 0; // ticks the mix is ahead of what is heard, up to the calibration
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
    std::vector<float> block_; // one block of stereo output, thrown away once mixed
    std::int64_t clockTicks_ = 0; // the frame clock since the first frame
    std::int64_t framesMixed_ = 0;
    double mixSeconds_ = 0.0; // the stamp of the block being mixed
    std::int64_t calibrationTicks_ = 0;
    std::string outputDevice_ = kDefaultDevice;
    Ear ear_;
    double earDelay_ = 0.0;
};

} // namespace platform
