/*
 * Owns the backend and drives it once per frame from an engine hook. Sources add themselves to a
 * list of plain pointers, so each must unregister before it dies. Listener settings are stored
 * here as well as sent on, so a new backend can be given them.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioBackend.h"

namespace platform {

AudioSystem& AudioSystem::Instance() {
    static AudioSystem instance;
    return instance;
}

AudioSystem::AudioSystem() : backend_(std::make_unique<HeadlessAudioBackend>()) {}

AudioSystem::~AudioSystem() { Unbind(); }

void AudioSystem::SetBackend(std::unique_ptr<IAudioBackend> backend) {
    // Must come before the old backend is destroyed, so that no source keeps an id from it.
    for (AudioSource* source : sources_) source->DropVoices();
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    PushListener();
}

void AudioSystem::Bind(engine::Engine& engine) {
    if (IsBoundTo(engine)) return;
    Unbind();
    auto token = std::make_shared<char>(0);
    hookAlive_ = token;
    engine_ = &engine;
    // Once Bind returns, the hook's copy is the token's only owner, so the token dies with the
    // hook.
    hookId_ = engine.AddFrameStartHook(
        [this, token](const engine::TimeState& time) { Advance(time.unscaledDeltaTime); });
}

void AudioSystem::Unbind() {
    // An expired token means the engine may be gone, so engine_ must not be followed.
    if (!hookAlive_.expired()) engine_->RemoveFrameStartHook(hookId_);
    hookAlive_.reset();
    engine_ = nullptr;
    hookId_ = 0;
}

bool AudioSystem::IsBoundTo(const engine::Engine& engine) const {
    // The address alone would not do: a new engine could be created where a destroyed one stood.
    return !hookAlive_.expired() && engine_ == &engine;
}

void AudioSystem::Advance(double unscaledSeconds) {
    PushListener();
    for (AudioSource* source : sources_) source->PushParams(*backend_);
    backend_->BeginFrame(unscaledSeconds);
}

void AudioSystem::SetListenerVolume(float volume) {
    listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
    PushListener();
}

void AudioSystem::SetListenerPaused(bool paused) {
    listenerPaused_ = paused;
    PushListener();
}

void AudioSystem::GetSpectrumData(std::span<float> bins, int channel) const {
    backend_->GetOutputSpectrum(bins, channel);
}

void AudioSystem::PushListener() { backend_->SetListener(listenerVolume_, listenerPaused_); }

void AudioSystem::Register(AudioSource& source) {
    // With no engine running the source is still listed, and a later registration can bind.
    if (engine::Engine* engine = engine::Engine::TryCurrent(); engine && !IsBoundTo(*engine)) Bind(*engine);
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::Unregister(AudioSource& source) { std::erase(sources_, &source); }

} // namespace platform
