#pragma once
// Song files: Ogg streams of Vorbis or Opus audio, told apart by the stream's first packet
// (never by the file's name).
//
// CheckSong says whether a file (or bytes in memory) holds a whole, playable song: whole Ogg
// pages back to back with good checksums, the first opening the stream and the last closing
// it, headers that decode, and every chained part in the first part's channels and rate. It
// reads the file once in small pieces and decodes no audio, so a long song costs no memory.
//
// SongDecoder reads a song's audio as interleaved floats at the song's own rate (48 kHz for
// Opus) and seeks to any frame; one decoder belongs to one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

enum class SongCodec {
    Vorbis,
    Opus
};

// The most channels a song may have, for the charter and the player alike (libsndfile's own
// limit); the player folds a song wider than its mixer to mono.
inline constexpr int kMostSongChannels = 1024;

struct SongFacts {
    SongCodec codec = SongCodec::Vorbis;
    int channels = 0;
    int frequency = 0;
    std::int64_t frames = 0; // per channel
};

// Empty when the song is whole and playable; otherwise the reason it is not. `facts` is
// filled for a good song. Any thread; no logging.
std::string CheckSong(const std::string& path, SongFacts* facts = nullptr);
// Whether the file begins as an Ogg stream does (or can't be read to tell).
bool StartsAsOgg(const std::string& path);
std::string CheckSong(std::span<const std::uint8_t> bytes, SongFacts* facts = nullptr);

class SongDecoder {
public:
    // Null, with the reason, when the file does not open as a Vorbis or Opus song whose
    // parts all share one format, or (a file that is no Ogg stream) as audio libsndfile reads.
    // Checks no pages: CheckSong does that. A song wider than the mixer reads folded to mono.
    static std::unique_ptr<SongDecoder> Open(const std::string& path, std::string& reason);
    // `bytes` must outlive the decoder.
    static std::unique_ptr<SongDecoder> Open(std::span<const std::uint8_t> bytes, std::string& reason);
    virtual ~SongDecoder() = default;

    const SongFacts& facts() const { return facts_; }

    // Up to `frames` frames at the decoder's place into `out`; 0 at the end, negative on a
    // damaged stretch (the next call goes on after it).
    virtual long Read(float* out, long frames) = 0;
    [[nodiscard]] virtual bool Seek(std::int64_t frame) = 0;

protected:
    SongFacts facts_;
};

} // namespace platform
