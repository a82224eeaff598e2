/*
 * Adds PoolSize audio sources to its own object and gives each hit to the first idle one,
 * searching from the front. Awake must come before Play, which finds no voice in an empty list.
 */
#include "gameplay/SoundPool.h"

#include "engine/GameObject.h"

void SoundPool::Awake() {
    Sources.clear();
    for (int i = 0; i < PoolSize; ++i) {
        auto& source = gameObject().AddComponent<platform::AudioSource>();
        source.playOnAwake = false;
        source.PrepareOneShots(Clip, 1); // a voice of the pool sounds one hit at a time
        Sources.emplace_back(&source);
    }
}

bool SoundPool::Play() {
    if (!Clip) return false;
    for (const auto& ref : Sources) {
        platform::AudioSource* source = ref.Get();
        if (!source || source->isPlaying()) continue;
        source->PlayOneShot(Clip);
        // Counts only hits that got a voice.
        ++playCount_;
        return true;
    }
    return false;
}

void SoundPool::SetVolume(float level) {
    for (const auto& ref : Sources)
        if (platform::AudioSource* source = ref.Get()) source->volume = level;
}
