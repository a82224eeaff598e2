#pragma once
// A hit sound with a few voices on the avatar, so that rapid hits overlap instead of cutting
// each other off. A hit that finds every voice busy is dropped, not queued.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

class SoundPool : public engine::Component {
public:
    std::shared_ptr<platform::AudioClip> Clip;
    int PoolSize = 10;
    std::vector<engine::Ref<platform::AudioSource>> Sources; // all on this object

    void Awake() override;
    // The first free voice plays Clip once; false when every voice is busy.
    bool Play();
    void SetVolume(float level);
    int playCount() const { return playCount_; }

private:
    int playCount_ = 0;
};
