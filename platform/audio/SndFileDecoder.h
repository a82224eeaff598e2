#pragma once
// Songs in the formats the Ogg decoders do not read (FLAC, WAV, MP3 and the rest that
// libsndfile reads), for the songs a player brings: interleaved floats at the file's own rate.
// One decoder belongs to one thread at a time; no logging.
#include <memory>
#include <string>

#include "platform/audio/SongFile.h"

namespace platform {

// Null, with the reason, when the file does not open as audio libsndfile reads.
std::unique_ptr<SongDecoder> OpenSndFile(const std::string& path, std::string& reason);

} // namespace platform
