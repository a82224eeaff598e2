/*
 * Runs the main thread's half of the mixer: it hands out voice ids and slots, posts commands and
 * works out from the mixer's reports what is being heard. A start finds or opens a sample source,
 * stores it in a slot and posts a raw pointer to it; the slot owns the source until a report shows
 * the mixing thread is done with it. BeginFrame drives the rest: it fetches the newest report,
 * advances the song clock, frees slots, moves the voices' positions and retires voices whose end
 * has been heard. Status and spectrum calls read that stored state.
 */
#include "platform/audio/mixer/MixingBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "diagnostics/Log.h"
#include "platform/audio/mixer/SongStream.h"

namespace platform::mixer {
namespace {
constexpr const char* TAG = "MixingBackend";

// Compares exactly, so setting the same values again posts nothing while the smallest change still
// goes out.
bool SameParams(const VoiceParams& a, const VoiceParams& b) {
    return a.volume == b.volume && a.lowPassCutoff == b.lowPassCutoff && a.loop == b.loop;
}
} // namespace

// The clock used when the options bring none; being steady, it does not jump when the system time
// is set.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

MixingBackend::MixingBackend(Options options)
    : mixer_(options.outputRate), now_(options.clock ? std::move(options.clock) : TimeSource(SteadySeconds)),
      clock_(mixer_.outputRate(), options.latencyFrames), deviceLatency_(options.latencyFrames), slots_(kMaxVoices) {
    entries_.reserve(kMaxVoices);
    clipSources_.reserve(kRoomForClips);
    snapshot_ = &mixer_.Latest();
}

MixingBackend::~MixingBackend() = default;

void MixingBackend::SetOutputLatency(double frames) {
    deviceLatency_ = std::max(0.0, frames);
    clock_.SetLatency(deviceLatency_ + calibration_ * outputRate());
}

void MixingBackend::SetOutputCalibration(double seconds) {
    // Not a finite number counts as no calibration. At 48000 Hz, 0.05 s adds 2400 frames to the
    // device's own latency.
    calibration_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
    clock_.SetLatency(deviceLatency_ + calibration_ * outputRate());
}

MixingBackend::Entry* MixingBackend::Find(VoiceId id) {
    for (Entry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

const MixingBackend::Entry* MixingBackend::Find(VoiceId id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

const Snapshot& MixingBackend::Refresh() {
    snapshot_ = &mixer_.Latest();
    return *snapshot_;
}

// Frees a slot, and with it the slot's hold on the source, only when the mixer has applied the
// Stop and reports the slot idle. Idle alone is not enough: a voice started and stopped before the
// next block shows id 0 too, while its Start, with the raw pointer, still waits in the queue.
void MixingBackend::ReleaseSlots() {
    const Snapshot& s = *snapshot_;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.busy && slot.released && s.appliedSeq >= slot.releaseSeq && s.voices[i].id == 0) slot = Slot{};
    }
}

// When no slot is free, the newest report is fetched once in case a stopped voice has ended since
// the frame began; -1 if that frees none.
int MixingBackend::TakeSlot() {
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i].busy) return static_cast<int>(i);
        Refresh();
        ReleaseSlots();
    }
    return -1;
}

// Only asks for the end: the slot stays busy and keeps its source while the mixer fades the voice
// out, until ReleaseSlots sees it gone.
void MixingBackend::Release(const Entry& e) {
    Command c;
    c.kind = Command::Kind::Stop;
    c.slot = e.slot;
    c.voice = e.id;
    Slot& slot = slots_[static_cast<std::size_t>(e.slot)];
    slot.released = true;
    slot.releaseSeq = mixer_.Post(c);
}

// Returns 0 when the voice can't be played. A streamed clip uses up its prepared decoder if there
// is one; otherwise its file is opened here, during the call.
VoiceId MixingBackend::StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds,
                                  const VoiceParams& params) {
    if (!clip) return 0;
    if (clip->streamed()) {
        // Each voice of a streamed song reads the file with a decoder of its own.
        std::shared_ptr<ISampleSource> stream = TakePreparedStream(clip.get());
        if (!stream) stream = SongStream::Open(clip->path());
        if (!stream) {
            Log::Error(TAG, "Can't play clip '" + clip->name() + "': its song file does not stream");
            return 0;
        }
        return StartSourceVoice(std::move(stream), startSeconds, params);
    }
    return StartSourceVoice(SourceFor(std::move(clip)), startSeconds, params);
}

// A clip's source keeps no place of its own, so every voice of the clip reads through one: a hit
// sound played again allocates nothing. A source no voice holds, of a clip nobody else holds,
// goes when another clip comes.
std::shared_ptr<ClipSource> MixingBackend::SourceFor(std::shared_ptr<const AudioClip> clip) {
    for (const auto& source : clipSources_)
        if (source->clip() == clip.get()) return source;
    // A slot waiting for its Stop still counts as a holder, so a source the mixer may be reading
    // is not dropped here.
    std::erase_if(clipSources_, [](const auto& source) { return source.use_count() == 1 && source->clipHolders() == 1; });
    return clipSources_.emplace_back(std::make_shared<ClipSource>(std::move(clip)));
}

// Does the costly part of a start ahead of time: a source for a clip in memory, an opened decoder
// for a streamed one. A stream that fails to open is passed over here; StartVoice tries again and
// logs.
void MixingBackend::PrepareClip(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip) return;
    if (!clip->streamed()) {
        SourceFor(clip);
        return;
    }
    if (std::shared_ptr<SongStream> stream = SongStream::Open(clip->path())) KeepPreparedStream(clip, std::move(stream));
}

// One decoder kept per streamed clip; those of clips nobody holds any more are let go.
void MixingBackend::KeepPreparedStream(const std::shared_ptr<const AudioClip>& clip, std::shared_ptr<ISampleSource> stream) {
    std::erase_if(preparedStreams_, [&](const PreparedStream& p) {
        // The clip is held weakly, so a waiting decoder does not keep it alive. Preparing a clip
        // again replaces its earlier decoder.
        const std::shared_ptr<const AudioClip> held = p.clip.lock();
        return !held || held == clip;
    });
    preparedStreams_.push_back({clip, std::move(stream)});
}

// Gives the decoder away, since a stream serves one voice; a second start of the same clip finds
// nothing here and opens its own.
std::shared_ptr<ISampleSource> MixingBackend::TakePreparedStream(const AudioClip* clip) {
    for (auto it = preparedStreams_.begin(); it != preparedStreams_.end(); ++it) {
        if (it->clip.lock().get() != clip) continue;
        std::shared_ptr<ISampleSource> stream = std::move(it->stream);
        preparedStreams_.erase(it);
        return stream;
    }
    return nullptr;
}

// Checks the source, turns the start time into units, takes a slot and posts the Start. Failures
// return 0 and leave no slot taken.
VoiceId MixingBackend::StartSourceVoice(std::shared_ptr<ISampleSource> source, double startSeconds,
                                        const VoiceParams& params) {
    if (!source) return 0;
    if (source->channels() > kMaxChannels) {
        Log::Error(TAG, "Can't play clip '" + source->name() + "': it has " + std::to_string(source->channels()) +
                            " channels, the mixer takes at most " + std::to_string(kMaxChannels));
        return 0;
    }
    const VoiceId id = nextId_++;
    const std::int64_t frequency = std::max(source->frequency(), 1);
    const std::int64_t frames = source->frames();
    const std::int64_t rate = outputRate();
    const std::int64_t endUnits = frames * rate;
    double start = startSeconds > 0.0 ? startSeconds : 0.0;
    // The start is capped at one second past the end, so a huge value can't overflow the integer
    // yet still counts as past the end. At 48000 Hz output, 0.5 s into a 44100 Hz clip is 0.5 ×
    // 44100 × 48000 = 1058400000 units.
    std::int64_t units = static_cast<std::int64_t>(
        std::llround(std::min(start, static_cast<double>(frames) / static_cast<double>(frequency) + 1.0) *
                     static_cast<double>(frequency) * static_cast<double>(rate)));
    if (units >= endUnits) {
        // The id is valid but has no entry, so GetVoice gives an empty status for it. An empty
        // clip ends here even when looping, before the modulo would divide by zero.
        if (!params.loop || frames == 0) return id; // already at the end: never heard
        units %= endUnits;
        start = static_cast<double>(units) / static_cast<double>(frequency * rate);
    }
    const int slot = TakeSlot();
    if (slot < 0) {
        Log::Error(TAG, "Can't play clip '" + source->name() + "': all " + std::to_string(kMaxVoices) +
                            " voices are playing");
        return 0;
    }
    Command c;
    c.kind = Command::Kind::Start;
    c.slot = slot;
    c.voice = id;
    c.source = source.get();
    c.units = units;
    c.volume = params.volume;
    c.cutoff = params.lowPassCutoff;
    c.loop = params.loop;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.busy = true;
    s.id = id;
    // The slot must own the source before the Start is posted, because the mixing thread may read
    // through the raw pointer from then on.
    s.source = std::move(source);

    Entry e;
    e.id = id;
    e.slot = slot;
    e.frequency = frequency;
    e.lengthSeconds = static_cast<double>(frames) / static_cast<double>(frequency);
    e.params = params;
    e.generation = mixer_.Post(c);
    e.position = start;
    entries_.push_back(e);
    return id;
}

// The voice is gone for callers at once, even though the mixer still plays its short fade-out.
void MixingBackend::StopVoice(VoiceId voice) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [voice](const Entry& e) { return e.id == voice; });
    if (it == entries_.end()) return;
    Release(*it);
    entries_.erase(it);
}

void MixingBackend::SetVoicePaused(VoiceId voice, bool paused) {
    Entry* e = Find(voice);
    if (!e || e->paused == paused) return;
    e->paused = paused;
    Command c;
    c.kind = Command::Kind::Pause;
    c.slot = e->slot;
    c.voice = voice;
    c.paused = paused;
    mixer_.Post(c);
}

void MixingBackend::SetVoiceParams(VoiceId voice, const VoiceParams& params) {
    Entry* e = Find(voice);
    if (!e || SameParams(e->params, params)) return;
    e->params = params;
    Command c;
    c.kind = Command::Kind::Params;
    c.slot = e->slot;
    c.voice = voice;
    c.volume = params.volume;
    c.cutoff = params.lowPassCutoff;
    c.loop = params.loop;
    mixer_.Post(c);
}

// The position shows the target at once. The new generation makes UpdatePosition pass over runs
// from before the seek, so the position does not jump back while the old sound is still on its way
// out.
void MixingBackend::SeekVoice(VoiceId voice, double seconds) {
    Entry* e = Find(voice);
    if (!e) return;
    const double target = std::clamp(seconds > 0.0 ? seconds : 0.0, 0.0, e->lengthSeconds);
    Command c;
    c.kind = Command::Kind::Seek;
    c.slot = e->slot;
    c.voice = voice;
    c.units = static_cast<std::int64_t>(
        std::llround(target * static_cast<double>(e->frequency) * static_cast<double>(outputRate())));
    e->generation = mixer_.Post(c);
    e->position = target;
}

VoiceStatus MixingBackend::GetVoice(VoiceId voice) const {
    const Entry* e = Find(voice);
    if (!e) return {};
    return {true, e->paused, e->position};
}

void MixingBackend::SetListener(float volume, bool paused) {
    if (volume == listenerVolume_ && paused == listenerPaused_) return;
    listenerVolume_ = volume;
    listenerPaused_ = paused;
    Command c;
    c.kind = Command::Kind::Listener;
    c.volume = volume;
    c.paused = paused;
    mixer_.Post(c);
}

// Finds the run being heard and moves on from its start. A run from frame 1000 at unit 0, heard at
// frame 25000 with 48000 Hz output, gives 24000 / 48000 = 0.5 s. Past a closed run's end the
// position holds, which covers pauses and a lagging stream; with no run heard yet it stays as it
// was.
void MixingBackend::UpdatePosition(Entry& e, const Snapshot& s, double heard, bool& dead) const {
    const VoiceReport& r = s.voices[e.slot];
    if (r.id != e.id || s.appliedSeq < e.generation) return; // the start or seek is not played yet
    bool found = false;
    double units = 0.0;
    for (int i = 0; i < r.runCount; ++i) {
        const Run& run = r.run(i);
        if (run.generation != e.generation) continue;
        const double start = static_cast<double>(run.startFrame);
        // Runs are stored in the order they start, so none after this one has been heard either.
        if (heard < start) break;
        const double end = std::min(heard, static_cast<double>(run.endFrame));
        units = static_cast<double>(run.startUnits) + (end - start) * static_cast<double>(e.frequency);
        found = true;
    }
    if (found) {
        const double seconds = units / (static_cast<double>(e.frequency) * static_cast<double>(outputRate()));
        e.position = std::min(seconds, e.lengthSeconds);
    }
    // The mixer finishes a voice ahead of the speaker, so it lives on until its last frame is
    // heard; an end from before the latest seek does not count.
    dead = r.finished && r.finishedGeneration == e.generation && heard >= static_cast<double>(r.finishedFrame);
}

// The report comes first, since the clock needs its block stamps and the positions need the clock.
// A voice retired here gives its slot back in a later frame, once the mixer has applied the Stop.
void MixingBackend::BeginFrame(double unscaledSeconds) {
    const Snapshot& s = Refresh();
    const double heard =
        clock_.Advance(unscaledSeconds, now_(), std::span<const BlockStamp>(s.stamps, static_cast<std::size_t>(s.stampCount)));
    ReleaseSlots();
    // The decoder of a streamed clip nobody holds any more closes its file.
    std::erase_if(preparedStreams_, [](const PreparedStream& p) { return p.clip.expired(); });
    std::erase_if(entries_, [&](Entry& e) {
        bool dead = false;
        UpdatePosition(e, s, heard, dead);
        if (dead) Release(e);
        return dead;
    });
}

void MixingBackend::GetOutputSpectrum(std::span<float> bins, int channel) const {
    const double heard = clock_.heardFrame();
    if (heard == SongClock::kNotStarted) {
        std::fill(bins.begin(), bins.end(), 0.0f);
        return;
    }
    SpectrumEndingAt(static_cast<std::int64_t>(std::floor(heard)), bins, channel);
}

// Ends at the newest mixed frame, which is ahead of what is heard by the output latency.
void MixingBackend::GetMixedSpectrum(std::span<float> bins, int channel) const {
    SpectrumEndingAt(snapshot_->framesMixed, bins, channel);
}

void MixingBackend::SpectrumEndingAt(std::int64_t frame, std::span<float> bins, int channel) const {
    std::fill(bins.begin(), bins.end(), 0.0f);
    // A window of n samples gives n / 2 bins, and the report keeps 4096 frames, so bins beyond
    // 2048 stay 0.
    const std::size_t n = std::min<std::size_t>(bins.size(), kRecentFrames / 2) * 2;
    if (n == 0) return;
    const Snapshot& s = *snapshot_;
    // The window ends at `frame`, as far as the kept output reaches.
    const std::int64_t oldest = s.framesMixed - kRecentFrames;
    // Moves a window that reaches too far back or ahead to the nearest kept one. With 100000
    // frames mixed and 1024 bins, n is 2048 and oldest 95904; ending at frame 98000, the window
    // starts at index 98000 - 2048 - 95904 = 48.
    const std::int64_t end = std::clamp(frame, oldest + static_cast<std::int64_t>(n), s.framesMixed);
    const std::int64_t first = end - static_cast<std::int64_t>(n) - oldest;
    const int c = std::clamp(channel, 0, 1);
    spectrumSamples_.resize(n);
    for (std::size_t i = 0; i < n; ++i) spectrumSamples_[i] = s.recent[2 * (static_cast<std::size_t>(first) + i) + static_cast<std::size_t>(c)];
    spectrum_.Compute(spectrumSamples_, bins.first(n / 2));
}

} // namespace platform::mixer
