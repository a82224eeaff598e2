#include "gameplay/SoundPool.h"

#include "engine/GameObject.h"

void SoundPool::Awake() {
    Sources.clear();
    for (int i = 0; i < PoolSize; ++i) {
        auto& source = gameObject().AddComponent<platform::AudioSource>();
        source.SetClip(Clip);
        source.playOnAwake = false;
        Sources.emplace_back(&source);
    }
}

// The next voice that is free, else the one that started longest ago.
void SoundPool::Play() {
    if (Sources.empty()) return;
    for (std::size_t tried = 0; tried < Sources.size(); ++tried) {
        platform::AudioSource* source = Sources[static_cast<std::size_t>(next_)].Get();
        next_ = (next_ + 1) % static_cast<int>(Sources.size());
        if (source && !source->isPlaying()) {
            source->Play();
            ++playCount_;
            return;
        }
    }
    if (platform::AudioSource* source = Sources[static_cast<std::size_t>(next_)].Get()) {
        source->Stop();
        source->Play();
        ++playCount_;
    }
    next_ = (next_ + 1) % static_cast<int>(Sources.size());
}

void SoundPool::SetVolume(float level) {
    for (const auto& ref : Sources)
        if (platform::AudioSource* source = ref.Get()) source->volume = level;
}
