#pragma once
// The playback backend behind AudioSystem: plays voices (one clip each, from a start
// position) and reports where each voice is. AudioSource talks only to this interface, so a
// device backend replaces the headless one without touching the sources.
//
// Contract, main thread only:
//   - StartVoice returns a fresh id (never reused; 0 is none). A voice lives until it is
//     stopped or reaches its clip's end without looping; after that GetVoice says !alive.
//   - BeginFrame(seconds) runs once per engine frame, before any component reads a position;
//     positions then hold still for the rest of the frame, so every reader in one frame sees
//     the same song time.
//   - Positions are seconds into the clip; a looping voice wraps to the clip's start.
//   - Positions are what the player hears: they lag what was mixed by the output latency, the
//     device's own and the calibration's figure for the output device (SetOutputCalibration).
//     A voice started or sought holds at its target until its first frame is heard.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace platform {

using VoiceId = std::uint64_t;

struct VoiceParams {
    float volume = 1.0f; // 0..1, before the listener's volume
    float lowPassCutoff = 22000.0f; // Hz; 22000 leaves the sound untouched
    bool loop = false;
};

struct VoiceStatus {
    bool alive = false;
    bool paused = false;
    double position = 0.0; // seconds into the clip
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    virtual VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds,
                               const VoiceParams& params) = 0;
    virtual void StopVoice(VoiceId voice) = 0;
    virtual void SetVoicePaused(VoiceId voice, bool paused) = 0;
    virtual void SetVoiceParams(VoiceId voice, const VoiceParams& params) = 0;
    virtual void SeekVoice(VoiceId voice, double seconds) = 0;
    virtual VoiceStatus GetVoice(VoiceId voice) const = 0;
    // Makes now what the clip's first voice would need, so that starting it in play allocates
    // nothing (a backend that only records has nothing to make).
    virtual void PrepareClip(const std::shared_ptr<const AudioClip>& clip) { (void)clip; }

    // The listener: master volume and a pause that holds every voice where it is.
    virtual void SetListener(float volume, bool paused) = 0;

    // Start of an engine frame; `unscaledSeconds` is the frame's unscaled duration.
    virtual void BeginFrame(double unscaledSeconds) = 0;

    // Magnitude spectrum of the mixed output of one channel, over the last 2 × bins.size()
    // samples, rectangular window; a full-scale sine centred on a bin reads 0.5 there.
    virtual void GetOutputSpectrum(std::span<float> bins, int channel) const = 0;

    // The output device's name as the platform reports it; kDefaultDevice when it reports none.
    static constexpr const char* kDefaultDevice = "default";
    virtual std::string outputDevice() const { return kDefaultDevice; }
    // The output's delay beyond what the device reports (a headset's radio link), as a tap-along
    // calibration measured it; song positions lag the mixed output by it too. 0 to 1 s.
    virtual void SetOutputCalibration(double seconds) { (void)seconds; }
    virtual double outputCalibration() const { return 0.0; }

    // The figure of a device, asked whenever the backend sees the output device change.
    using CalibrationLookup = std::function<double(const std::string& device)>;
    void SetCalibrationLookup(CalibrationLookup lookup) { calibrationLookup_ = std::move(lookup); }

protected:
    // The output moved to `device`: its own figure applies from now on.
    void OutputDeviceChanged(const std::string& device) {
        if (calibrationLookup_) SetOutputCalibration(calibrationLookup_(device));
    }

private:
    CalibrationLookup calibrationLookup_;
};

} // namespace platform
