/*
 * Plays one main clip and any number of layered one-shots through voices of the AudioSystem's
 * backend. The source holds only voice ids and a start time; whether a voice lives, is paused and
 * where it stands is asked of the backend each time. Play and PlayOneShot register the source
 * before starting a voice, so that the AudioSystem can push its settings every frame and drop its
 * ids when the backend changes.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "diagnostics/Log.h"
#include "platform/audio/AudioSystem.h"

namespace platform {
namespace {
constexpr const char* TAG = "AudioSource";

IAudioBackend& Backend() { return AudioSystem::Instance().backend(); }
} // namespace

// The voices, start time and registration keep their defaults, so two sources never steer the same
// voice.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other), volume(other.volume), loop(other.loop), playOnAwake(other.playOnAwake),
      lowPassCutoff(other.lowPassCutoff), clip_(other.clip_) {}

AudioSource::~AudioSource() {
    // A source that never registered has started no voice, and one already through OnDestroy has
    // nothing left to undo.
    if (registered_) {
        Stop();
        Unregister();
    }
}

template <class F>
void AudioSource::ForEachVoice(F&& f) const {
    // Id 0 means that the clip has no voice.
    if (voice_) f(voice_);
    for (const OneShot& shot : oneShots_) f(shot.voice);
}

void AudioSource::Register() {
    if (registered_) return;
    AudioSystem::Instance().Register(*this);
    registered_ = true;
}

void AudioSource::Unregister() {
    if (!registered_) return;
    AudioSystem::Instance().Unregister(*this);
    registered_ = false;
}

VoiceParams AudioSource::MainParams() const { return {std::clamp(volume, 0.0f, 1.0f), lowPassCutoff, loop}; }

VoiceStatus AudioSource::MainStatus() const { return voice_ ? Backend().GetVoice(voice_) : VoiceStatus{}; }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves its playback running. One-shots are not touched by a
    // change of clip either.
    if (clip == clip_) return;
    if (voice_) Backend().StopVoice(voice_);
    voice_ = 0;
    startTime_ = 0.0;
    clip_ = std::move(clip);
    if (clip_) Backend().PrepareClip(clip_);
}

void AudioSource::PrepareOneShots(const std::shared_ptr<AudioClip>& clip, std::size_t count) {
    oneShots_.reserve(count);
    if (clip) Backend().PrepareClip(clip);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Log::Error(TAG, "Can't play clip '" + clip_->name() + "': the audio source is disabled", nullptr);
        return;
    }
    Register();
    IAudioBackend& backend = Backend();
    if (const VoiceStatus status = MainStatus(); status.alive) {
        // UnPause acts on the whole source, so paused one-shots resume together with the clip.
        if (status.paused) UnPause();
        else backend.SeekVoice(voice_, 0.0);
        return;
    }
    voice_ = backend.StartVoice(clip_, startTime_, MainParams());
    startTime_ = 0.0; // from here on the voice holds the position; once it ends, time is 0
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        Log::Error(TAG, "Can't play a one-shot: no clip given", nullptr);
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Error(TAG, "Can't play clip '" + clip->name() + "': the audio source is disabled", nullptr);
        return;
    }
    Register();
    IAudioBackend& backend = Backend();
    // Ended one-shots are removed before adding another, which keeps the list within the room
    // reserved by PrepareOneShots when many start in one frame.
    std::erase_if(oneShots_, [&backend](const OneShot& s) { return !backend.GetVoice(s.voice).alive; });
    VoiceParams params = MainParams();
    // A source volume of 0.8 with a scale of 0.5 plays at 0.4; a scale of 2 would give 1.6 and is
    // held at 1.
    params.volume = std::clamp(params.volume * volumeScale, 0.0f, 1.0f);
    params.loop = false;
    // The scale is kept beside the voice so that PushParams can apply it again to a changed source
    // volume.
    oneShots_.push_back({backend.StartVoice(std::move(clip), 0.0, params), volumeScale});
}

void AudioSource::Pause() {
    IAudioBackend& backend = Backend();
    ForEachVoice([&backend](VoiceId v) { backend.SetVoicePaused(v, true); });
}

void AudioSource::UnPause() {
    IAudioBackend& backend = Backend();
    ForEachVoice([&backend](VoiceId v) { backend.SetVoicePaused(v, false); });
}

void AudioSource::Stop() {
    IAudioBackend& backend = Backend();
    ForEachVoice([&backend](VoiceId v) { backend.StopVoice(v); });
    voice_ = 0;
    oneShots_.clear();
    startTime_ = 0.0;
}

bool AudioSource::isPlaying() const {
    const IAudioBackend& backend = AudioSystem::Instance().backend();
    bool playing = false;
    ForEachVoice([&](VoiceId v) {
        const VoiceStatus s = backend.GetVoice(v);
        playing = playing || (s.alive && !s.paused);
    });
    return playing;
}

double AudioSource::timeAsDouble() const {
    const VoiceStatus status = MainStatus();
    // The id of a voice that ran out stays in voice_, but it is no longer alive, so the start time
    // counts, which Play has set to 0.
    return status.alive ? status.position : startTime_;
}

void AudioSource::SetTime(double seconds) {
    // Without a clip the length is 0, so any time becomes 0. With a 10 second clip, 12 becomes 10.
    const double length = clip_ ? clip_->lengthAsDouble() : 0.0;
    const double t = std::clamp(seconds, 0.0, length);
    if (MainStatus().alive) Backend().SeekVoice(voice_, t);
    else startTime_ = t;
}

void AudioSource::OnEnable() {
    Register();
    if (playOnAwake && clip_) Play();
}

// Stays registered, so enabling the source again needs no new registration.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    Unregister();
}

// The settings are plain public fields that tell nobody when they change; this push is how a
// change reaches voices already sounding.
void AudioSource::PushParams(IAudioBackend& backend) {
    std::erase_if(oneShots_, [&backend](const OneShot& s) { return !backend.GetVoice(s.voice).alive; });
    const VoiceParams main = MainParams();
    if (voice_) backend.SetVoiceParams(voice_, main);
    for (const OneShot& shot : oneShots_) {
        VoiceParams params = main;
        params.volume = std::clamp(main.volume * shot.volumeScale, 0.0f, 1.0f);
        params.loop = false;
        backend.SetVoiceParams(shot.voice, params);
    }
}

// Makes no backend call: the ids belong to the backend being replaced and would mean nothing to
// the next one.
void AudioSource::DropVoices() {
    voice_ = 0;
    oneShots_.clear();
}

} // namespace platform
