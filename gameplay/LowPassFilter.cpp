/*
 * Remembers the cut-off and passes it to the object's audio source, if any.
 */
#include "gameplay/LowPassFilter.h"

#include "engine/GameObject.h"
#include "platform/audio/AudioSource.h"

void LowPassFilter::SetCutoffFrequency(float hz) {
    cutoff_ = hz;
    if (auto* source = GetComponent<platform::AudioSource>()) source->lowPassCutoff = hz;
}
