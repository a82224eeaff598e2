#pragma once
// The backend that mixes: the main thread's half of the device backend, with the Mixer as
// its other half. It works without a device too: whoever owns it calls Render() for each
// block (the device callback; a test or a bench feeding it buffers).
//
// Main thread, everything but Render():
//   - Start, stop, pause, seek, settings and the listener are posted to the mixer as
//     commands and take effect on the next block; settings that did not change are not
//     posted, so the per-frame push of every source's settings costs nothing.
//   - GetVoice answers at once for what the main thread did: a started voice is alive at its
//     start position, a seek reads its target, a pause says paused, a stopped voice is gone.
//   - BeginFrame reads the mixer's latest report and the song clock (SongClock.h), and sets
//     every voice's position for the frame: the output frame being heard mapped through the
//     voice's runs (Mixer.h) to a place in its clip. Until the mixer has played the start or
//     seek, the position stays at its target; while paused it stops where the fade-out ended
//     (on the frames still in the device, it moves on up to there first). A voice that ran
//     to its end is reported dead once its last frame has been heard.
//   - A stopped or finished voice's source is kept until the mixer reports its slot idle;
//     only then is the slot reused and the source let go, on the main thread.
//
// Render() belongs to the mixing thread; see Mixer.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/IAudioBackend.h"
#include "platform/audio/mixer/Mixer.h"
#include "platform/audio/mixer/SampleSource.h"
#include "platform/audio/mixer/SongClock.h"
#include "platform/audio/mixer/FrequencyBins.h"

namespace platform::mixer {

// Seconds on a steady clock; the device callback's stamps and BeginFrame read the same one.
double SteadySeconds();

class MixingBackend : public IAudioBackend {
public:
    using TimeSource = std::function<double()>;

    struct Options {
        int outputRate = 48000;
        double latencyFrames = 512; // see SongClock
        TimeSource clock; // SteadySeconds when empty
    };

    explicit MixingBackend(Options options);
    ~MixingBackend() override;

    // A streamed clip gets a SongStream of its own; a decoded one is read where it lies.
    VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds, const VoiceParams& params) override;
    // A voice on any source: a streamed song.
    VoiceId StartSourceVoice(std::shared_ptr<ISampleSource> source, double startSeconds, const VoiceParams& params);
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceParams(VoiceId voice, const VoiceParams& params) override;
    void SeekVoice(VoiceId voice, double seconds) override;
    VoiceStatus GetVoice(VoiceId voice) const override;
    // A decoded clip gets its source now, a streamed one its decoder: the first play of either
    // opens and allocates nothing.
    void PrepareClip(const std::shared_ptr<const AudioClip>& clip) override;
    void SetListener(float volume, bool paused) override;
    void BeginFrame(double unscaledSeconds) override;
    // Of the output being heard at this frame's start.
    void GetOutputSpectrum(std::span<float> bins, int channel) const override;
    // Of the last frames mixed, as of the last BeginFrame: for an owner that mixes on the frame
    // clock, with no device holding frames still to be heard.
    void GetMixedSpectrum(std::span<float> bins, int channel) const;

    // Mixing thread: `frames` interleaved stereo frames at outputRate(), mixed at `time`.
    void Render(float* out, int frames, double time) { mixer_.Render(out, frames, time); }

    int outputRate() const { return mixer_.outputRate(); }
    // The device's own latency, in output frames; the calibration's figure comes on top.
    void SetOutputLatency(double frames);
    // The song clock's whole latency, in output frames.
    double outputLatency() const { return clock_.latency(); }
    void SetOutputCalibration(double seconds) override;
    double outputCalibration() const override { return calibration_; }
    double Now() const { return now_(); }
    // The output frame being heard, as of the last BeginFrame.
    double heardFrame() const { return clock_.heardFrame(); }
    std::size_t voiceCount() const { return entries_.size(); }

    // A streamed clip's decoder opened ahead of its first play (by this backend or its owner),
    // and taken by that play: null when none was opened.
    void KeepPreparedStream(const std::shared_ptr<const AudioClip>& clip, std::shared_ptr<ISampleSource> stream);
    std::shared_ptr<ISampleSource> TakePreparedStream(const AudioClip* clip);

private:
    struct Entry {
        VoiceId id = 0;
        int slot = 0;
        std::int64_t frequency = 1;
        double lengthSeconds = 0.0;
        VoiceParams params;
        bool paused = false;
        std::uint64_t generation = 0; // the start or seek the position follows from
        double position = 0.0;
    };
    struct Slot {
        std::shared_ptr<ISampleSource> source;
        VoiceId id = 0;
        bool busy = false;
        bool released = false;
        std::uint64_t releaseSeq = 0;
    };

    std::shared_ptr<ClipSource> SourceFor(std::shared_ptr<const AudioClip> clip);
    Entry* Find(VoiceId id);
    const Entry* Find(VoiceId id) const;
    int TakeSlot();
    void Release(const Entry& e);
    void ReleaseSlots();
    const Snapshot& Refresh();
    void UpdatePosition(Entry& e, const Snapshot& s, double heard, bool& dead) const;
    void SpectrumEndingAt(std::int64_t frame, std::span<float> bins, int channel) const;

    Mixer mixer_;
    TimeSource now_;
    SongClock clock_;
    double deviceLatency_ = 0.0; // output frames
    double calibration_ = 0.0; // seconds
    const Snapshot* snapshot_ = nullptr; // the mixer's latest report, as last taken
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::vector<std::shared_ptr<ClipSource>> clipSources_; // one per clip played, shared by its voices
    // A streamed clip's decoder opened ahead of its first play, taken by that play.
    struct PreparedStream {
        std::weak_ptr<const AudioClip> clip;
        std::shared_ptr<ISampleSource> stream;
    };
    std::vector<PreparedStream> preparedStreams_;
    static constexpr std::size_t kRoomForClips = 16; // a level's song and hit sounds
    VoiceId nextId_ = 1;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;
    mutable FrequencyBins spectrum_;
    mutable std::vector<float> spectrumSamples_;
};

} // namespace platform::mixer
