/*
 * Takes one spectrum reading into the bin array and copies two bins out as levels.
 */
#include "gameplay/AudioBands.h"

#include "platform/audio/AudioListener.h"

void AudioSpectrumData::Awake() { Reload(); }

void AudioSpectrumData::Reload() {
    platform::AudioListener::GetSpectrumData(aLSamplesL, 0);
    soundPowerLow = aLSamplesL[kLowBin];
    soundPowerHight = aLSamplesL[kHighBin];
}
