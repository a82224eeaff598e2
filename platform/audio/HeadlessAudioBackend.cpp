/*
 * Keeps time for voices without a device while a mixer makes their samples. Each voice has a
 * position in whole ticks, which callers read, and usually a twin in the mixer. BeginFrame moves
 * the tick positions on, then renders the output frames the frame clock has come to cover, so both
 * follow one clock. Starting, seeking and unpausing set or keep the tick position and send the
 * twin to it. With a calibration set, the twin runs ahead of the position by up to that figure,
 * counted in lead.
 */
#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/mixer/SongReader.h"

namespace platform {
namespace {
constexpr double kTicksPerSecond = 1099511627776.0; // 2^40
constexpr int kTickBits = 40;
constexpr double kMaxSeconds = 8000000.0; // keeps ticks well inside 64 bits
constexpr int kBlockFrames = 1024;

std::int64_t ToTicks(double seconds) {
    // The negated test sends NaN to 0 along with zero and negative times.
    if (!(seconds > 0.0)) return 0;
    return std::llround(std::min(seconds, kMaxSeconds) * kTicksPerSecond);
}

double ToSeconds(std::int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

// Output frames that `ticks` of the frame clock cover, counted without rounding.
std::int64_t FramesIn(std::int64_t ticks) {
    // Whole seconds and the rest are scaled apart because ticks times 48000 would overflow 64 bits
    // after about 175 s. 1.5 s gives 48000 + 24000 = 72000 frames.
    const std::int64_t whole = ticks >> kTickBits;
    const std::int64_t part = ticks & ((std::int64_t{1} << kTickBits) - 1);
    return whole * HeadlessAudioBackend::kMixRate + ((part * HeadlessAudioBackend::kMixRate) >> kTickBits);
}
} // namespace

HeadlessAudioBackend::HeadlessAudioBackend()
    : mix_({kMixRate, 0.0, [this] { return mixSeconds_; }}), block_(static_cast<std::size_t>(kBlockFrames) * 2) {
    voices_.reserve(16);
}

// The pointer goes into voices_, so it holds only until a voice is added or erased.
HeadlessAudioBackend::Voice* HeadlessAudioBackend::Find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const HeadlessAudioBackend::Voice* HeadlessAudioBackend::Find(VoiceId id) const {
    for (const auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

VoiceId HeadlessAudioBackend::StartVoice(std::shared_ptr<const AudioClip> clip, double startSeconds,
                                         const VoiceParams& params) {
    if (!clip) return 0;
    const VoiceId id = nextId_++;
    Voice voice;
    voice.id = id;
    voice.length = ToTicks(clip->lengthAsDouble());
    voice.position = ToTicks(startSeconds);
    voice.params = params;
    voice.clip = std::move(clip);
    if (voice.position >= voice.length) {
        // The id is handed out but no voice is stored, so GetVoice says it is not alive. A looping
        // start past the end wraps instead: 7 s into a 3 s clip starts at 1 s. The zero length
        // test also keeps the modulo below from dividing by zero.
        if (!params.loop || voice.length == 0) return id; // already at the end: never heard
        voice.position %= voice.length;
    }
    const double start = ToSeconds(voice.position);
    if (!voice.clip->streamed()) {
        voice.mixed = mix_.StartVoice(voice.clip, start, params);
    } else {
        std::shared_ptr<mixer::ISampleSource> reader = mix_.TakePreparedStream(voice.clip.get());
        // Without a prepared reader the file is opened here, during play. If that fails too, mixed
        // stays 0 and the voice still keeps time.
        if (!reader) reader = mixer::SongReader::Open(voice.clip->path());
        if (reader) voice.mixed = mix_.StartSourceVoice(std::move(reader), start, params);
    }
    voices_.push_back(std::move(voice));
    return id;
}

void HeadlessAudioBackend::PrepareClip(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip || !clip->streamed()) {
        mix_.PrepareClip(clip);
        return;
    }
    if (std::shared_ptr<mixer::SongReader> reader = mixer::SongReader::Open(clip->path()))
        mix_.KeepPreparedStream(clip, std::move(reader));
}

void HeadlessAudioBackend::StopVoice(VoiceId voice) {
    if (const Voice* v = Find(voice)) mix_.StopVoice(v->mixed);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void HeadlessAudioBackend::SetVoicePaused(VoiceId voice, bool paused) {
    Voice* v = Find(voice);
    if (!v) return;
    // The mix fades out over a few frames past the pause: it takes up again where the song stands.
    if (v->paused && !paused) mix_.SeekVoice(v->mixed, ToSeconds(v->position));
    // The mix has just been sent back to the heard position, so the calibration must be held out
    // afresh.
    if (v->paused && !paused) v->lead = 0;
    v->paused = paused;
    mix_.SetVoicePaused(v->mixed, paused);
}

void HeadlessAudioBackend::SetVoiceParams(VoiceId voice, const VoiceParams& params) {
    Voice* v = Find(voice);
    if (!v) return;
    v->params = params;
    mix_.SetVoiceParams(v->mixed, params);
}

void HeadlessAudioBackend::SeekVoice(VoiceId voice, double seconds) {
    Voice* v = Find(voice);
    if (!v) return;
    // Seeking to the end or past it does not end the voice here; the next BeginFrame that moves it
    // on does.
    v->position = std::min(ToTicks(seconds), v->length);
    v->lead = 0;
    mix_.SeekVoice(v->mixed, ToSeconds(v->position));
}

VoiceStatus HeadlessAudioBackend::GetVoice(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return {};
    return {true, v->paused, ToSeconds(v->position)};
}

void HeadlessAudioBackend::SetListener(float volume, bool paused) {
    // Only the change from paused to running seeks: this is called each frame, and seeking each
    // time would keep restarting the mix.
    if (listenerPaused_ && !paused)
        for (Voice& v : voices_) {
            mix_.SeekVoice(v.mixed, ToSeconds(v.position));
            v.lead = 0;
        }
    listenerPaused_ = paused;
    mix_.SetListener(volume, paused);
}

void HeadlessAudioBackend::BeginFrame(double unscaledSeconds) {
    const std::int64_t step = ToTicks(unscaledSeconds);
    if (!listenerPaused_ && step != 0) {
        std::erase_if(voices_, [this, step](Voice& v) {
            if (v.paused) return false;
            // What was mixed reaches the ear a calibration later: until then the voice holds.
            const std::int64_t held = std::min(step, calibrationTicks_ - v.lead);
            v.lead += held;
            v.position += step - held;
            if (v.position < v.length) return false;
            if (v.params.loop && v.length > 0) {
                // The modulo keeps the overshoot and copes with a frame longer than the whole
                // clip.
                v.position %= v.length;
                return false;
            }
            mix_.StopVoice(v.mixed);
            return true; // reached the end
        });
    }
    // The clock runs on while the listener is paused, so output is still mixed though positions
    // stand still.
    clockTicks_ = std::min(clockTicks_ + step, ToTicks(kMaxSeconds));
    Mix(unscaledSeconds);
}

void HeadlessAudioBackend::Mix(double unscaledSeconds) {
    // Taken from the total clock, so fractions are not lost: frames of 1/1024 s cover 46.875
    // output frames each and mix 46, 47, 47, 47.
    const std::int64_t due = FramesIn(clockTicks_);
    while (framesMixed_ < due) {
        const int n = static_cast<int>(std::min<std::int64_t>(due - framesMixed_, kBlockFrames));
        mixSeconds_ = static_cast<double>(framesMixed_) / kMixRate;
        mix_.Render(block_.data(), n, mixSeconds_);
        if (ear_) ear_(block_.data(), n, mixSeconds_ + earDelay_);
        framesMixed_ += n;
    }
    mixSeconds_ = static_cast<double>(framesMixed_) / kMixRate;
    mix_.BeginFrame(unscaledSeconds); // takes the mix's report, lets go of voices that are done
}

void HeadlessAudioBackend::GetOutputSpectrum(std::span<float> bins, int channel) const {
    mix_.GetMixedSpectrum(bins, channel);
}

} // namespace platform

namespace platform {

void HeadlessAudioBackend::SetOutputDevice(std::string name) {
    if (name.empty()) name = kDefaultDevice;
    if (name == outputDevice_) return;
    outputDevice_ = std::move(name);
    OutputDeviceChanged(outputDevice_);
}

void HeadlessAudioBackend::SetOutputCalibration(double seconds) {
    // NaN and infinities count as no delay.
    const double figure = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
    calibrationTicks_ = ToTicks(figure);
    // A shorter figure brings forward what is heard: the mix is already there.
    for (Voice& v : voices_) {
        if (v.lead <= calibrationTicks_) continue;
        // With a lead of 0.3 s and a new figure of 0.1 s, the position jumps 0.2 s. A longer
        // figure needs nothing here: BeginFrame holds the voice until its lead has grown to it.
        v.position += v.lead - calibrationTicks_;
        v.lead = calibrationTicks_;
        if (v.position >= v.length) v.position = v.params.loop && v.length > 0 ? v.position % v.length : v.length;
    }
}

double HeadlessAudioBackend::outputCalibration() const { return ToSeconds(calibrationTicks_); }

void HeadlessAudioBackend::SetEar(Ear ear, double deviceDelaySeconds) {
    ear_ = std::move(ear);
    earDelay_ = deviceDelaySeconds;
}

double HeadlessAudioBackend::MixedPositionOf(const AudioClip* clip) const {
    // Voices without a twin in the mixer are passed over, so a song that could not be opened gives
    // -1.
    for (const Voice& v : voices_)
        if (v.clip.get() == clip && v.mixed != 0) return mix_.GetVoice(v.mixed).position;
    return -1.0;
}

} // namespace platform
