/*
 * Mixes the voices into stereo blocks on the mixing thread and reports back what was played. The
 * main thread queues commands through Post; Render takes the queue when its lock is free, lets
 * Apply turn the commands into voice state, mixes chunk by chunk with MixVoice and ends with
 * Publish, whose report Latest picks up. A change to a sounding voice that would click is only
 * marked by Apply; MixVoice plays the fade and then carries it out. Each stretch of playing is
 * logged as a run carrying the sequence number of its start or seek, so the main thread can tell
 * old positions from new.
 */
#include "platform/audio/mixer/Mixer.h"

#include <algorithm>
#include <cstring>

namespace platform::mixer {
namespace {
constexpr int kChunkFrames = 1024; // output frames mixed per voice in one go
constexpr int kSourceScratchFrames = 8192;
constexpr float kGainStep = 1.0f / 480.0f; // a full volume swing takes 10 ms
constexpr float kSide = 0.70710678f; // a centre or surround channel into left and right

// A volume into 0..1; a NaN is silence rather than a NaN on the device.
float Unit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Stereo gains of each source channel, in the Vorbis channel order.
void ChannelMap(int channels, float* left, float* right) {
    // Channels that no case sets stay at 0, which is how the LFE of the 6, 7 and 8 channel layouts
    // is left out of the mix.
    std::fill(left, left + kMaxChannels, 0.0f);
    std::fill(right, right + kMaxChannels, 0.0f);
    auto set = [&](int c, float l, float r) {
        left[c] = l;
        right[c] = r;
    };
    switch (channels) {
    case 1: set(0, 1, 1); break;
    case 2: set(0, 1, 0), set(1, 0, 1); break;
    case 3: set(0, 1, 0), set(1, kSide, kSide), set(2, 0, 1); break; // L C R
    case 4: set(0, 1, 0), set(1, 0, 1), set(2, kSide, 0), set(3, 0, kSide); break; // FL FR RL RR
    // A sixth channel is the LFE and keeps gain 0, so both layouts share these gains. Front left,
    // centre and rear left at full scale add up to 1 + 0.707 + 0.707 = 2.41 on the left; Render
    // clips such sums.
    case 5: // FL C FR RL RR
    case 6: // ... LFE
        set(0, 1, 0), set(1, kSide, kSide), set(2, 0, 1), set(3, kSide, 0), set(4, 0, kSide);
        break;
    case 7: // FL C FR SL SR RC LFE
        set(0, 1, 0), set(1, kSide, kSide), set(2, 0, 1), set(3, kSide, 0), set(4, 0, kSide),
            set(5, 0.5f, 0.5f);
        break;
    default: // FL C FR SL SR RL RR LFE
        set(0, 1, 0), set(1, kSide, kSide), set(2, 0, 1), set(3, kSide, 0), set(4, 0, kSide), set(5, kSide, 0),
            set(6, 0, kSide);
        break;
    }
}
} // namespace

struct Mixer::Voice {
    VoiceId id = 0;
    // Borrowed: the main thread keeps it alive until a report shows this slot's id as 0.
    ISampleSource* source = nullptr;
    int channels = 1;
    std::int64_t frequency = 1;
    std::int64_t length = 0; // source frames
    // One second of a 44100 Hz clip at 48000 Hz output is 44100 × 48000 = 2116800000 units.
    std::int64_t endUnits = 0; // length in units
    std::int64_t units = 0;
    std::uint64_t generation = 0;
    float left[kMaxChannels] = {};
    float right[kMaxChannels] = {};

    float volume = 1.0f;
    bool loop = false;
    bool paused = false;
    bool stopping = false;
    bool finished = false;
    bool seekPending = false;
    bool running = false; // an open run: the voice moves on with the output
    std::int64_t seekUnits = 0;
    // Becomes `generation` only when the jump is made, so what is played during the fade-out still
    // counts under the old number.
    std::uint64_t seekGeneration = 0;

    // A new voice starts with the gate open, so its attack is not faded; after a pause or a seek
    // the gate climbs from 0 by one per frame.
    int gate = kFadeFrames; // fade, in frames of kFadeFrames
    float gain = 1.0f; // volume × listener volume, ramped
    LowPass filter;

    VoiceReport report;
};

Mixer::Mixer(int outputRate)
    : outputRate_(std::max(outputRate, 1)), voices_(std::make_unique<Voice[]>(kMaxVoices)),
      sourceScratch_(static_cast<std::size_t>(kSourceScratchFrames) * kMaxChannels),
      voiceScratch_(static_cast<std::size_t>(kChunkFrames) * 2), recent_(static_cast<std::size_t>(kRecentFrames) * 2),
      buffers_(std::make_unique<Snapshot[]>(3)) {
    posted_.reserve(256);
    applying_.reserve(256);
    for (int i = 0; i < kMaxVoices; ++i) voices_[static_cast<std::size_t>(i)].filter = LowPass(static_cast<float>(outputRate_));
}

Mixer::~Mixer() = default;

// The number is given under the lock, so queue order and number order agree; appliedSeq can then
// stand for every lower number too.
std::uint64_t Mixer::Post(Command command) {
    std::lock_guard lock(queueLock_);
    command.seq = nextSeq_++;
    posted_.push_back(command);
    return command.seq;
}

// Swaps buffers only when middle_ carries kFresh. The index put back has no such bit, so a second
// call before the next Publish returns the same report.
const Snapshot& Mixer::Latest() {
    if (middle_.load(std::memory_order_acquire) & kFresh)
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & 3;
    return buffers_[static_cast<std::size_t>(front_)];
}

void Mixer::Apply(const Command& c) {
    appliedSeq_ = c.seq;
    if (c.kind == Command::Kind::Listener) {
        listenerVolume_ = Unit(c.volume);
        listenerPaused_ = c.paused;
        return;
    }
    if (c.slot < 0 || c.slot >= kMaxVoices) return;
    Voice& v = voices_[static_cast<std::size_t>(c.slot)];
    if (c.kind == Command::Kind::Start) {
        Clear(v);
        v.id = c.voice;
        v.source = c.source;
        v.channels = std::clamp(c.source->channels(), 1, kMaxChannels);
        v.frequency = std::max(c.source->frequency(), 1);
        v.length = c.source->frames();
        v.endUnits = v.length * outputRate_;
        v.units = std::clamp<std::int64_t>(c.units, 0, v.endUnits);
        v.generation = c.seq;
        ChannelMap(v.channels, v.left, v.right);
        v.volume = c.volume;
        v.loop = c.loop;
        v.gain = Unit(c.volume) * listenerVolume_;
        v.filter.ResetTo(c.cutoff);
        // With an open gate, a voice started under a paused listener would sound for a 64-frame
        // fade-out first.
        if (listenerPaused_) v.gate = 0;
        v.report.id = c.voice;
        v.source->Seek(v.units / outputRate_);
        return;
    }
    if (v.id != c.voice || v.id == 0) return; // the voice is gone already
    switch (c.kind) {
    case Command::Kind::Stop:
        // Without an open run nothing is sounding, so there is no fade to wait for and the slot
        // goes idle at once.
        if (v.running) {
            v.stopping = true;
        } else {
            Clear(v);
        }
        break;
    case Command::Kind::Pause: v.paused = c.paused; break;
    case Command::Kind::Params:
        v.volume = c.volume;
        v.loop = c.loop;
        v.filter.SetCutoff(c.cutoff);
        break;
    case Command::Kind::Seek:
        v.seekUnits = c.units;
        v.seekGeneration = c.seq;
        // For a silent voice the jump is made here; framesMixed_ is still the first frame of the
        // block about to be mixed.
        if (v.running && v.gate > 0) v.seekPending = true; // fade out first, then jump
        else ApplySeek(v, framesMixed_);
        break;
    default: break;
    }
}

// The report's id becomes 0 too, which, once published, lets the main thread drop the source; the
// voice must not read it after this. The filter is rebuilt because a default one assumes 48000 Hz.
void Mixer::Clear(Voice& v) {
    v = Voice{};
    v.filter = LowPass(static_cast<float>(outputRate_));
}

// Records the voice's present units and generation, so both must be up to date before the call. A
// full ring gives up its oldest run: the ninth run overwrites the first and runHead moves on by
// one.
void Mixer::OpenRun(Voice& v, std::int64_t frame) {
    VoiceReport& r = v.report;
    if (r.runCount == kRunsPerVoice) {
        r.runHead = (r.runHead + 1) % kRunsPerVoice;
        --r.runCount;
    }
    r.runs[(r.runHead + r.runCount) % kRunsPerVoice] = Run{frame, kOpenRun, v.units, v.generation};
    ++r.runCount;
    v.running = true;
}

// Without an open run this changes nothing, so callers need not check, and an end already written
// does not move.
void Mixer::CloseRun(Voice& v, std::int64_t frame) {
    VoiceReport& r = v.report;
    if (v.running && r.runCount > 0) r.runs[(r.runHead + r.runCount - 1) % kRunsPerVoice].endFrame = frame;
    v.running = false;
}

// The old run is closed before the generation changes; runs opened later carry the seek's number.
// A finished voice comes back to life here if the target lies before its end.
void Mixer::ApplySeek(Voice& v, std::int64_t frame) {
    CloseRun(v, frame);
    v.seekPending = false;
    v.generation = v.seekGeneration;
    v.units = std::clamp<std::int64_t>(v.seekUnits, 0, v.endUnits);
    // After the clamp only endUnits itself can get here, and for a loop that is the same place as
    // 0. An empty clip is kept away from the division.
    if (v.loop && v.endUnits > 0 && v.units >= v.endUnits) v.units %= v.endUnits;
    v.finished = false;
    v.report.finished = false;
    v.gate = 0; // fades in from the new place
    if (v.units >= v.endUnits) Finish(v, frame);
    else v.source->Seek(v.units / outputRate_);
}

// The voice keeps its slot, silent, until the main thread posts Stop or a Seek revives it. `frame`
// is the first output frame after its last sound; the generation lets the main thread ignore an
// end that a newer seek has overtaken.
void Mixer::Finish(Voice& v, std::int64_t frame) {
    CloseRun(v, frame);
    v.gate = 0; // a clip that ends is its own fade
    v.finished = true;
    v.report.finished = true;
    v.report.finishedFrame = frame;
    v.report.finishedGeneration = v.generation;
}

// Interpolates linearly and returns the number of frames written: fewer than asked when the clip
// ends, the scratch is full or a stream lags. Output frame j stands at v.units + j × step. For
// 44100 Hz into 48000 Hz, frame 1 of a voice at 0 lies 44100 / 48000 = 0.919 of the way from
// source frame 0 to 1.
int Mixer::Resample(Voice& v, float* stereo, int frames, bool& starved) {
    const std::int64_t rate = outputRate_;
    const std::int64_t step = v.frequency;
    const std::int64_t left = v.endUnits - v.units;
    if (left <= 0 || frames <= 0) return 0;
    // Rounded up, so the last frame still starts before the end: 100000 units left at step 44100
    // give 3 frames, at 0, 44100 and 88200. v.units may end up past endUnits by less than one
    // step.
    std::int64_t k = std::min<std::int64_t>(frames, (left + step - 1) / step);
    // Keeps the read, neighbour included, inside the source scratch; MixVoice calls again for the
    // rest.
    k = std::min<std::int64_t>(k, std::max<std::int64_t>(1, (kSourceScratchFrames - 2) * rate / step));

    const int ch = v.channels;
    const std::int64_t first = v.units / rate;
    const std::int64_t last = (v.units + (k - 1) * step) / rate;
    const std::int64_t want = last - first + 2; // with the neighbour of the last frame
    const std::int64_t inClip = std::min(want, v.length - first);
    float* src = sourceScratch_.data();
    const std::int64_t got = v.source->Read(first, inClip, src);
    if (got < inClip) {
        // A stream that has not decoded this far: play only what both neighbours cover.
        starved = true;
        // The distance to the first position that lacks a right-hand neighbour. At equal rates, 10
        // frames read from frame 0 allow output frames 0 to 8; the next waits for more data.
        const std::int64_t limit = (first + got - 1) * rate - v.units;
        k = got < 2 || limit <= 0 ? 0 : std::min(k, (limit + step - 1) / step);
        if (k == 0) return 0;
    } else if (inClip < want) {
        // The last frame's neighbour lies past the end: the start again when looping.
        float* neighbour = src + inClip * ch;
        if (!(v.loop && v.source->Read(0, 1, neighbour) == 1))
            std::memcpy(neighbour, neighbour - ch, sizeof(float) * static_cast<std::size_t>(ch));
    }

    const std::int64_t whole = step / rate;
    const std::int64_t part = step % rate;
    // The place moves in whole numbers, so no error builds up: for 44100 into 48000, rem goes 0,
    // 44100, 40200, and the source pointer advances one frame at the wrap.
    std::int64_t rem = v.units % rate;
    const float inv = 1.0f / static_cast<float>(rate);
    const int n = static_cast<int>(k);
    if (ch <= 2 && step == rate && rem == 0) {
        if (ch == 2) std::memcpy(stereo, src, sizeof(float) * 2 * static_cast<std::size_t>(n));
        else
            for (int j = 0; j < n; ++j) stereo[2 * j] = stereo[2 * j + 1] = src[j];
    } else {
        const float* p = src;
        for (int j = 0; j < n; ++j) {
            const float frac = static_cast<float>(rem) * inv;
            if (ch == 1) {
                const float x = p[0] + (p[1] - p[0]) * frac;
                stereo[2 * j] = stereo[2 * j + 1] = x;
            } else if (ch == 2) {
                stereo[2 * j] = p[0] + (p[2] - p[0]) * frac;
                stereo[2 * j + 1] = p[1] + (p[3] - p[1]) * frac;
            } else {
                float l = 0.0f;
                float r = 0.0f;
                for (int c = 0; c < ch; ++c) {
                    const float x = p[c] + (p[c + ch] - p[c]) * frac;
                    l += x * v.left[c];
                    r += x * v.right[c];
                }
                stereo[2 * j] = l;
                stereo[2 * j + 1] = r;
            }
            std::int64_t advance = whole;
            rem += part;
            if (rem >= rate) {
                rem -= rate;
                ++advance;
            }
            p += advance * ch;
        }
    }
    v.units += k * step;
    return n;
}

// Adds one voice to `out`, splitting the chunk wherever its state changes: the end of a fade, a
// jump, a loop or the clip's end. `firstFrame` is the output frame of out[0] and gives the runs
// their exact frame numbers.
void Mixer::MixVoice(Voice& v, float* out, int frames, std::int64_t firstFrame) {
    float* scratch = voiceScratch_.data();
    int i = 0;
    while (i < frames) {
        const bool sounding = !v.paused && !listenerPaused_ && !v.stopping && !v.finished && !v.seekPending;
        // The fade is over, so waiting changes can happen unheard. A seek goes first and the loop
        // looks again, since the voice may now play on, stay paused or still have to stop.
        if (!sounding && v.gate == 0) {
            CloseRun(v, firstFrame + i);
            if (v.seekPending) {
                ApplySeek(v, firstFrame + i);
                continue;
            }
            if (v.stopping) Clear(v);
            return;
        }
        if (!v.running) OpenRun(v, firstFrame + i);
        int want = frames - i;
        // Stopping at the gate's value makes it reach 0 on the last frame mixed, so the change
        // follows on the very next one.
        if (!sounding) want = std::min(want, v.gate); // the rest of the fade
        bool starved = false;
        const int n = Resample(v, scratch, want, starved);
        if (n > 0) {
            v.filter.Process(scratch, n);
            const int gateTarget = sounding ? kFadeFrames : 0;
            const float gainTarget = Unit(v.volume) * listenerVolume_;
            float* o = out + 2 * i;
            int j = 0;
            for (; j < n && (v.gate != gateTarget || v.gain != gainTarget); ++j) {
                v.gate += v.gate < gateTarget ? 1 : (v.gate > gateTarget ? -1 : 0);
                v.gain = v.gain < gainTarget ? std::min(v.gain + kGainStep, gainTarget)
                                             : std::max(v.gain - kGainStep, gainTarget);
                const float g = v.gain * static_cast<float>(v.gate) * (1.0f / kFadeFrames);
                o[2 * j] += scratch[2 * j] * g;
                o[2 * j + 1] += scratch[2 * j + 1] * g;
            }
            const float g = v.gain * static_cast<float>(v.gate) * (1.0f / kFadeFrames);
            for (; j < n; ++j) {
                o[2 * j] += scratch[2 * j] * g;
                o[2 * j + 1] += scratch[2 * j + 1] * g;
            }
            i += n;
        }
        if (v.units >= v.endUnits) {
            if (v.loop && v.endUnits > 0) {
                CloseRun(v, firstFrame + i);
                // Keeps the overshoot, so a loop stays in time: a voice 30000 units past the end
                // goes on 30000 units after the start.
                v.units %= v.endUnits;
                v.source->Seek(v.units / outputRate_);
                OpenRun(v, firstFrame + i);
            } else {
                Finish(v, firstFrame + i);
                return;
            }
        } else if (starved || n == 0) {
            CloseRun(v, firstFrame + i); // holds its place until the stream catches up
            return;
        }
    }
}

void Mixer::Render(float* out, int frames, double time) {
    {
        std::unique_lock lock(queueLock_, std::try_to_lock);
        if (lock.owns_lock()) posted_.swap(applying_);
    }
    // If the lock was taken, applying_ is empty and the block plays on with the old state.
    for (const Command& c : applying_) Apply(c);
    applying_.clear();

    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kChunkFrames);
        for (int s = 0; s < kMaxVoices; ++s) {
            Voice& voice = voices_[static_cast<std::size_t>(s)];
            if (voice.id != 0) MixVoice(voice, out + 2 * done, n, framesMixed_ + done);
        }
        done += n;
    }
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);

    stamps_[(stampHead_ + stampCount_) % kStampCount] = BlockStamp{framesMixed_, frames, time};
    if (stampCount_ < kStampCount) ++stampCount_;
    else stampHead_ = (stampHead_ + 1) % kStampCount;

    const int keep = std::min(frames, kRecentFrames);
    const float* tail = out + 2 * static_cast<std::size_t>(frames - keep);
    // The copy splits at the ring's end: with the head at 4000 and 512 frames to keep, 96 go there
    // and 416 to the front, and the next head is 416.
    const int firstPart = std::min(keep, kRecentFrames - recentHead_);
    std::memcpy(recent_.data() + 2 * recentHead_, tail, sizeof(float) * 2 * static_cast<std::size_t>(firstPart));
    std::memcpy(recent_.data(), tail + 2 * firstPart, sizeof(float) * 2 * static_cast<std::size_t>(keep - firstPart));
    recentHead_ = (recentHead_ + keep) % kRecentFrames;

    framesMixed_ += frames;
    Publish();
}

// Runs after framesMixed_ and the rings are up to date, and writes them out oldest first into
// back_, which the main thread can't reach. The swap then offers it as fresh; a report nobody
// fetched comes back as the next back_ and is overwritten.
void Mixer::Publish() {
    Snapshot& s = buffers_[static_cast<std::size_t>(back_)];
    s.appliedSeq = appliedSeq_;
    s.framesMixed = framesMixed_;
    s.stampCount = stampCount_;
    for (int i = 0; i < stampCount_; ++i) s.stamps[i] = stamps_[(stampHead_ + i) % kStampCount];
    for (int i = 0; i < kMaxVoices; ++i) s.voices[i] = voices_[static_cast<std::size_t>(i)].report;
    const std::size_t older = static_cast<std::size_t>(kRecentFrames - recentHead_) * 2;
    std::memcpy(s.recent, recent_.data() + 2 * recentHead_, sizeof(float) * older);
    std::memcpy(s.recent + older, recent_.data(), sizeof(float) * 2 * static_cast<std::size_t>(recentHead_));
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & 3;
}

} // namespace platform::mixer
