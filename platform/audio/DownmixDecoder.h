#pragma once
// Songs with more channels than the mixer plays (a 9- or 16-channel WAV a player brings) are
// heard folded to mono, each frame the mean of its channels, as the charter hears every song:
// a song that charts plays. One decoder belongs to one thread at a time; no logging.
#include <memory>

#include "platform/audio/SongFile.h"

namespace platform {

// `decoder` as it is when the mixer takes its channels, folded to one channel otherwise.
std::unique_ptr<SongDecoder> MixDownForMixer(std::unique_ptr<SongDecoder> decoder);

} // namespace platform
