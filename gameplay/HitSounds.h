#pragma once
// The avatar's hit sounds, synthesized once: short percussive blips of two pitches that the
// hit-sound pools take turns playing.
#include <memory>

#include "platform/audio/AudioClip.h"

class HitSounds {
public:
    static constexpr int kCount = 2;
    static std::shared_ptr<platform::AudioClip> Get(int index);
    // The bomb's sound: a low boom that falls away.
    static std::shared_ptr<platform::AudioClip> Fail();
};
