#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {
constexpr double kTicksPerSecond = 1099511627776.0; // 2^40
constexpr double kMaxSeconds = 8000000.0;           // keeps ticks well inside 64 bits

std::int64_t ToTicks(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return std::llround(std::min(seconds, kMaxSeconds) * kTicksPerSecond);
}

double ToSeconds(std::int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }
} // namespace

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
        if (!params.loop || voice.length == 0) return id; // already at the end: never heard
        voice.position %= voice.length;
    }
    voices_.push_back(std::move(voice));
    return id;
}

void HeadlessAudioBackend::StopVoice(VoiceId voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void HeadlessAudioBackend::SetVoicePaused(VoiceId voice, bool paused) {
    if (Voice* v = Find(voice)) v->paused = paused;
}

void HeadlessAudioBackend::SetVoiceParams(VoiceId voice, const VoiceParams& params) {
    if (Voice* v = Find(voice)) v->params = params;
}

void HeadlessAudioBackend::SeekVoice(VoiceId voice, double seconds) {
    if (Voice* v = Find(voice)) v->position = std::min(ToTicks(seconds), v->length);
}

VoiceStatus HeadlessAudioBackend::GetVoice(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return {};
    return {true, v->paused, ToSeconds(v->position)};
}

void HeadlessAudioBackend::SetListener(float volume, bool paused) {
    listenerVolume_ = volume;
    listenerPaused_ = paused;
}

void HeadlessAudioBackend::BeginFrame(double unscaledSeconds) {
    if (listenerPaused_) return;
    const std::int64_t step = ToTicks(unscaledSeconds);
    if (step == 0) return;
    std::erase_if(voices_, [step](Voice& v) {
        if (v.paused) return false;
        v.position += step;
        if (v.position < v.length) return false;
        if (v.params.loop && v.length > 0) {
            v.position %= v.length;
            return false;
        }
        return true; // reached the end
    });
}

void HeadlessAudioBackend::GetOutputSpectrum(std::span<float> bins, int channel) const {
    std::fill(bins.begin(), bins.end(), 0.0f);
    if (bins.empty() || listenerPaused_) return;
    const std::size_t n = bins.size() * 2;
    std::vector<double> mix(n, 0.0);
    for (const Voice& v : voices_) {
        if (v.paused || v.clip->streamed()) continue; // a streamed song is never decoded here
        const AudioClip& clip = *v.clip;
        const std::int64_t frames = clip.samples();
        if (frames == 0) continue;
        const int channels = clip.channels();
        const int c = std::clamp(channel, 0, channels - 1);
        const auto end = static_cast<std::int64_t>(ToSeconds(v.position) * clip.frequency());
        const double gain = std::clamp(v.params.volume, 0.0f, 1.0f);
        for (std::size_t i = 0; i < n; ++i) {
            std::int64_t f = end - static_cast<std::int64_t>(n) + static_cast<std::int64_t>(i);
            if (v.params.loop) f = ((f % frames) + frames) % frames;
            else if (f < 0 || f >= frames) continue;
            mix[i] += gain * clip.data()[static_cast<std::size_t>(f * channels + c)];
        }
    }
    const double master = std::clamp(listenerVolume_, 0.0f, 1.0f);
    for (std::size_t k = 0; k < bins.size(); ++k) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n);
            re += mix[i] * std::cos(phase);
            im -= mix[i] * std::sin(phase);
        }
        bins[k] = static_cast<float>(master * std::sqrt(re * re + im * im) / static_cast<double>(n));
    }
}

} // namespace platform
