#pragma once
// The mixing thread's half of the device backend: a fixed set of voice slots, each reading
// one ISampleSource, resampled to the output rate, up/down-mixed to stereo, low-passed and
// faded, summed into the output block.
//
// Threads:
//   - Post() and Latest() belong to the main thread.
//   - Render() belongs to the mixing thread (the device callback), one call at a time. It
//     never waits and never allocates: it takes the posted commands only if the queue's lock
//     is free at that instant (otherwise they wait for the next block), and it hands its
//     report to the main thread through a triple buffer.
//   - Render() and Post() may also be called from one and the same thread (tests, benches).
//
// Positions are counted in units of 1 / outputRate of a source frame: one output frame moves
// a voice on by exactly frequency() units, so resampling never rounds a position and a song
// never drifts from the number of frames mixed.
//
// Every change of what a voice does on the output timeline is written down as a run: from
// output frame `startFrame` on the voice stood at `startUnits` and moved on by frequency()
// units per frame until `endFrame`. The main thread maps the output frame being heard to a
// voice position through the runs (see MixingBackend).
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/IAudioBackend.h"
#include "platform/audio/mixer/LowPass.h"
#include "platform/audio/mixer/SampleSource.h"

namespace platform::mixer {

constexpr int kMaxVoices = 64;
constexpr int kMaxChannels = 8;
constexpr int kRunsPerVoice = 8;
constexpr int kStampCount = 32;
constexpr int kRecentFrames = 4096; // output kept for the spectrum, about 85 ms at 48 kHz
constexpr int kFadeFrames = 64; // pause, stop and seek fade over this many frames
constexpr std::int64_t kOpenRun = std::numeric_limits<std::int64_t>::max();

struct Run {
    std::int64_t startFrame = 0;
    std::int64_t endFrame = kOpenRun;
    std::int64_t startUnits = 0;
    std::uint64_t generation = 0; // the sequence number of the start or seek it follows
};

struct VoiceReport {
    VoiceId id = 0; // 0: the slot is idle and its source is no longer read
    bool finished = false; // played to its clip's end; heard in full at finishedFrame
    std::int64_t finishedFrame = 0;
    std::uint64_t finishedGeneration = 0;
    int runHead = 0; // index of the oldest run
    int runCount = 0;
    Run runs[kRunsPerVoice];

    const Run& run(int i) const { return runs[(runHead + i) % kRunsPerVoice]; }
};

// One device block: `frames` output frames starting at `firstFrame`, mixed at `time`.
struct BlockStamp {
    std::int64_t firstFrame = 0;
    int frames = 0;
    double time = 0.0;
};

struct Snapshot {
    std::uint64_t appliedSeq = 0; // every command up to this one has been applied
    std::int64_t framesMixed = 0; // output frames mixed so far
    int stampCount = 0; // the latest blocks, oldest first
    BlockStamp stamps[kStampCount];
    VoiceReport voices[kMaxVoices];
    float recent[kRecentFrames * 2]; // the last mixed stereo frames, ending at framesMixed
};

struct Command {
    enum class Kind : std::uint8_t {
        Start,
        Stop,
        Pause,
        Params,
        Seek,
        Listener
    };
    Kind kind = Kind::Params;
    int slot = 0;
    std::uint64_t seq = 0; // set by Post
    VoiceId voice = 0;
    ISampleSource* source = nullptr; // Start; the main thread keeps it alive
    std::int64_t units = 0; // Start, Seek
    float volume = 1.0f; // Start, Params, Listener
    float cutoff = LowPass::kOpenCutoff;
    bool loop = false;
    bool paused = false; // Pause, Listener
};

class Mixer {
public:
    explicit Mixer(int outputRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int outputRate() const { return outputRate_; }

    // Main thread. Returns the command's sequence number (from 1 up).
    std::uint64_t Post(Command command);
    // Main thread: the latest report; stays valid until the next call.
    const Snapshot& Latest();

    // Mixing thread: fills `frames` interleaved stereo frames mixed at `time` (seconds on the
    // clock the main thread's song clock reads).
    void Render(float* out, int frames, double time);

private:
    struct Voice;
    void Apply(const Command& c);
    void MixVoice(Voice& v, float* out, int frames, std::int64_t firstFrame);
    int Resample(Voice& v, float* stereo, int frames, bool& starved);
    void Clear(Voice& v);
    void OpenRun(Voice& v, std::int64_t frame);
    void CloseRun(Voice& v, std::int64_t frame);
    void ApplySeek(Voice& v, std::int64_t frame);
    void Finish(Voice& v, std::int64_t frame);
    void Publish();

    const int outputRate_;

    // Main thread side of the queue.
    std::mutex queueLock_;
    std::vector<Command> posted_; // guarded by queueLock_
    std::uint64_t nextSeq_ = 1;

    // Mixing thread state.
    std::vector<Command> applying_;
    std::unique_ptr<Voice[]> voices_;
    std::vector<float> sourceScratch_;
    std::vector<float> voiceScratch_;
    std::uint64_t appliedSeq_ = 0;
    std::int64_t framesMixed_ = 0;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;
    BlockStamp stamps_[kStampCount];
    int stampHead_ = 0;
    int stampCount_ = 0;
    std::vector<float> recent_; // ring of stereo frames
    int recentHead_ = 0; // the next frame to write

    // Triple buffer: the mixer fills back_, swaps it with middle_; the main thread swaps its
    // front_ with middle_ when middle_ holds a fresh report.
    static constexpr int kFresh = 4;
    std::unique_ptr<Snapshot[]> buffers_;
    std::atomic<int> middle_{1};
    int back_ = 0;
    int front_ = 2;
};

} // namespace platform::mixer
