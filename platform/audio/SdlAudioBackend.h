#pragma once
// The audio device backend: the game's own mixer (mixer/MixingBackend.h) playing through the
// SDL audio device at 48 kHz stereo float. SDL calls the mixer from its audio thread for each
// device buffer; everything else runs on the main thread, as IAudioBackend says.
//
// The song clock. GetVoice(id).position is what the player hears, exact and smooth:
//   - the mixer counts every output frame it hands to the device, and a voice's position is
//     worked out from that count, never timed, so a song does not drift;
//   - the count is put back by the output latency: the device buffer SDL reports (the one
//     being played while the next is mixed) plus `extraLatencyFrames` for what lies beyond
//     it (a phone's output path);
//   - between device callbacks the clock moves on with the frame clock (BeginFrame's
//     seconds) and is pulled onto the device count by at most 0.5 ms per frame, so frame
//     jitter never shows in song time and the clock never goes backwards while playing.
// mixer/SongClock.h has the details.
//
// Opening: the constructor opens the default output device; without one (no driver, no
// device, a refused format) it logs a "Can't ..." line and isOpen() is false. Tests and CI run
// with SDL_AUDIODRIVER=dummy, a silent device that still pulls buffers in real time.
//
// The output device: its name is SDL's name of the default output ("default" when SDL names
// none). When SDL reports an output device added or removed, the next BeginFrame reads the
// name again; a new name brings in that device's calibration (IAudioBackend::SetCalibrationLookup).
//
// Closing: the destructor stops the callback before anything it reads goes away.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ServiceThreads.h"
#include "platform/audio/IAudioBackend.h"
#include "platform/audio/mixer/MixingBackend.h"

namespace platform {

class SdlAudioBackend final : public mixer::MixingBackend {
public:
    struct Options {
        int frequency = 48000;
        int bufferFrames = 512;
        int extraLatencyFrames = 0;
    };

    SdlAudioBackend();
    explicit SdlAudioBackend(const Options& options);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    bool isOpen() const { return device_ != 0; }
    void BeginFrame(double unscaledSeconds) override;
    std::string outputDevice() const override { return outputDevice_; }
    int bufferFrames() const { return bufferFrames_; }
    // Device callbacks so far (any thread).
    std::int64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }

private:
    friend struct SdlCallback;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    int bufferFrames_ = 0;
    std::atomic<std::int64_t> callbacks_{0};
    std::string outputDevice_ = kDefaultDevice;
    std::atomic<bool> devicesChanged_{false}; // set by SDL's event watch, on any thread
    bool watching_ = false;
    std::mutex closeMutex_; // one close at a time: the end of the process and the owner may meet
    ServiceThreads::Entry entry_; // the mixing thread, ended by closing the device

    void CloseDevice();
};

// The device backend when an output device opens; otherwise null, after a "Can't ..." line.
std::unique_ptr<IAudioBackend> MakeDeviceAudioBackend();

// Puts the device backend into the AudioSystem when a device opens; otherwise the headless
// backend stays. Returns whether the device is in use. Main thread, before sources play.
[[nodiscard]] bool UseDeviceAudio();

} // namespace platform
