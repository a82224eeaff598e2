#pragma once
// Encodes interleaved float samples as an Ogg Vorbis file (variable bit rate). The same
// samples, settings and stream serial give the same bytes on every run.
#include <string>
#include <utility>
#include <vector>

namespace demo {

struct OggVorbisSettings {
    int channels = 2;
    int frequency = 44100;
    float quality = 0.3f; // -0.1 .. 1
    int serial = 1; // the Ogg stream serial number
    std::vector<std::pair<std::string, std::string>> tags; // e.g. {"TITLE", "..."}
};

// Returns false and says why in `error` when the file can't be written.
[[nodiscard]] bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, const OggVorbisSettings& settings,
                                  std::string* error = nullptr);

} // namespace demo
