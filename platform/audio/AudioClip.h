#pragma once
// A sound: interleaved float samples at the clip's own rate, decoded whole; or a song that
// stays on disk and is streamed by whoever plays it (streamed(): no samples in memory, only
// the file's path and what its headers say).
// Clips are immutable once made and shared between the sources that play them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
public:
    // Also the way to make a clip from samples (synthesized sounds, tests): `samples` holds
    // `channels` values per frame. A trailing partial frame is dropped.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);
    // A song played from `path`, `frames` long.
    static std::shared_ptr<AudioClip> Streamed(std::string name, std::string path, int channels, int frequency,
                                               std::int64_t frames);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    std::int64_t samples() const; // frames per channel
    float length() const; // seconds
    double lengthAsDouble() const;
    // Empty for a streamed clip.
    const std::vector<float>& data() const { return data_; }
    bool streamed() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string name_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
    std::string path_;
    std::int64_t streamedFrames_ = 0;
};

enum class ClipLoading {
    Auto, // streamed when longer than kStreamSongsLongerThan, decoded otherwise
    Decoded, // every sample in memory
    Streamed,
};

// Songs past this length stream: a level's song costs the same memory whatever its length,
// while hit sounds and previews stay decoded.
inline constexpr double kStreamSongsLongerThan = 30.0; // seconds

// Loads an Ogg Vorbis or Ogg Opus song; `path` may be a plain path or a "file://" address.
// Returns null (after a "Can't ..." log line) when the file is missing or not a whole,
// playable song: empty, cut short, damaged, of a codec other than those two, or chained
// from parts whose channels or rate differ. The whole file is checked before anything is
// kept, without decoding it when it is to be streamed.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, ClipLoading how = ClipLoading::Auto);

} // namespace platform
