#pragma once
// A decoded sound: interleaved float samples at the clip's own rate.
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

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    std::int64_t samples() const; // frames per channel
    float length() const;         // seconds
    double lengthAsDouble() const;
    const std::vector<float>& data() const { return data_; }

private:
    std::string name_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
};

// Decodes an OGG Vorbis file; `path` may be a plain path or a "file://" address.
// Returns null (after a "Can't ..." log line) when the file is missing or not a valid song:
// empty, cut short, damaged, or not Ogg Vorbis at all.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);

} // namespace platform
