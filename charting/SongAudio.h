#pragma once
// A song's audio for charting: any file libsndfile reads (Ogg Vorbis, FLAC, WAV, MP3 and
// more), opened from a path or from bytes in memory, read in blocks down-mixed to mono, so
// that a long song never sits whole in memory. One reader belongs to one thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace charting {

struct AudioFacts {
    int frequency = 0;
    int channels = 0;
    std::int64_t frames = 0; // as the header says; 0 when it does not say
    std::string format; // "WAV", "FLAC", "OGG", "MPEG", ...
    std::string title, author;
    double Seconds() const { return frequency > 0 ? static_cast<double>(frames) / frequency : 0.0; }
};

class SongAudio {
public:
    // Null, with the reason, when the file does not open as audio.
    static std::unique_ptr<SongAudio> Open(const std::filesystem::path& path, std::string& reason);
    // `bytes` must outlive the reader.
    static std::unique_ptr<SongAudio> Open(std::span<const std::uint8_t> bytes, std::string& reason);
    ~SongAudio();
    SongAudio(const SongAudio&) = delete;
    SongAudio& operator=(const SongAudio&) = delete;

    const AudioFacts& facts() const { return facts_; }
    // Up to `frames` mono frames (the channels' mean) into `out`: 0 at the end, negative when
    // the audio data can't be read any further (why in `reason`).
    long ReadMono(float* out, long frames, std::string& reason);

private:
    struct Memory {
        std::span<const std::uint8_t> bytes;
        std::int64_t at = 0;
    };
    SongAudio() = default;
    [[nodiscard]] bool Start(std::string& reason);

    sf_private_tag* file_ = nullptr;
    std::unique_ptr<Memory> memory_; // read through the virtual I/O; its address is libsndfile's
    AudioFacts facts_;
    std::vector<float> interleaved_;
};

} // namespace charting
