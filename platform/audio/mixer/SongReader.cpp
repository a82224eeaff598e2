/*
 * Decodes a song on the calling thread into a sliding window of interleaved frames, and copies
 * each read out of that window. Open checks the song's facts and sizes the window once; after that
 * a read either carries on from what the window holds or moves the decoder and starts with an
 * empty window. The decoder has to stand at windowEnd_ whenever frames are appended, so the two
 * must always be moved together.
 */
#include "platform/audio/mixer/SongReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "diagnostics/Log.h"
#include "platform/FileAddress.h"
#include "platform/audio/mixer/Mixer.h"

namespace platform::mixer {
namespace {
constexpr const char* TAG = "SongReader";
constexpr std::int64_t kWindowFrames = 16384; // twice the most a mixer voice reads at once
constexpr long kDecodeFrames = 4096;
} // namespace

std::shared_ptr<SongReader> SongReader::Open(const std::string& path) {
    const std::string local = FileAddressPath(path);
    std::string reason;
    std::unique_ptr<SongDecoder> decoder = SongDecoder::Open(local, reason);
    if (!decoder) {
        Log::Error(TAG, "Can't read song '" + path + "': " + reason);
        return nullptr;
    }
    const SongFacts facts = decoder->facts();
    if (facts.frames <= 0 || facts.channels < 1 || facts.channels > kMaxChannels || facts.frequency < 1) {
        Log::Error(TAG, "Can't read song '" + path + "': " + std::to_string(facts.channels) + " channels, " +
                            std::to_string(facts.frames) + " frames");
        return nullptr;
    }
    std::shared_ptr<SongReader> reader(new SongReader());
    reader->name_ = std::filesystem::path(local).stem().string();
    reader->channels_ = facts.channels;
    reader->frequency_ = facts.frequency;
    reader->frames_ = facts.frames;
    reader->decoder_ = std::move(decoder);
    reader->capacity_ = kWindowFrames;
    reader->window_.resize(static_cast<std::size_t>(kWindowFrames * facts.channels));
    return reader;
}

// A request is cut to what is left of the song and to one window: of 20000 frames asked for at 0,
// at most 16384 come back, so callers must go by the returned count.
std::int64_t SongReader::Read(std::int64_t first, std::int64_t count, float* out) {
    if (first < 0 || first >= frames_ || count <= 0) return 0;
    count = std::min({count, frames_ - first, capacity_});
    const auto ch = static_cast<std::size_t>(channels_);
    // A read at exactly windowEnd_ counts as a continuation, so back-to-back reads cost no decoder
    // seek.
    if (first < windowStart_ || first > windowEnd_) {
        // Not where the decoder stands: a start, a seek or a loop back.
        if (!decoder_->Seek(first)) {
            if (!seekFailed_) Log::Error(TAG, "Can't seek in song '" + name_ + "' to frame " + std::to_string(first));
            seekFailed_ = true;
            return 0;
        }
        windowStart_ = windowEnd_ = first;
    }
    // With the window at [0, 16384), a read of 8000 at 12000 would end at 20000, so the 4384
    // frames from 12000 on move to the front. Source and destination can overlap, hence memmove.
    if (first + count > windowStart_ + capacity_) {
        // Slide the window up to `first`, keeping what is decoded past it.
        const std::int64_t keep = windowEnd_ - first;
        std::memmove(window_.data(), window_.data() + static_cast<std::size_t>(first - windowStart_) * ch,
                     static_cast<std::size_t>(keep) * ch * sizeof(float));
        windowStart_ = first;
    }
    int holes = 0;
    while (windowEnd_ < first + count) {
        // Asks for up to 4096 frames even when fewer are missing; the surplus stays in the window
        // for the next read.
        const long room = static_cast<long>(std::min<std::int64_t>(windowStart_ + capacity_ - windowEnd_, kDecodeFrames));
        const long n = decoder_->Read(window_.data() + static_cast<std::size_t>(windowEnd_ - windowStart_) * ch, room);
        if (n == 0) break; // the file ends before its stated length
        if (n < 0) {
            if (++holes > 8) break; // a damaged stretch: the voice holds here
            continue;
        }
        windowEnd_ += n;
    }
    const std::int64_t got = std::clamp<std::int64_t>(windowEnd_ - first, 0, count);
    std::memcpy(out, window_.data() + static_cast<std::size_t>(first - windowStart_) * ch,
                static_cast<std::size_t>(got) * ch * sizeof(float));
    return got;
}

} // namespace platform::mixer
