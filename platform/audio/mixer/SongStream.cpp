/*
 * Streams a song through a ring buffer that a worker thread fills and the mixing thread empties,
 * so that reading never waits for the decoder. The opening of the song is decoded once in Open and
 * kept apart as the head; the ring carries what comes after it. Positions are absolute song
 * frames, taken modulo the capacity only when the ring is touched. A seek is a numbered request:
 * the ring counts as valid for the reader only once the worker has acknowledged the latest number.
 */
#include "platform/audio/mixer/SongStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "diagnostics/Log.h"
#include "platform/FileAddress.h"
#include "platform/audio/mixer/Mixer.h"

namespace platform::mixer {
namespace {
constexpr const char* TAG = "SongStream";
constexpr std::int64_t kChunkFrames = 4096;
} // namespace

std::shared_ptr<SongStream> SongStream::Open(const std::string& path) {
    const std::string local = FileAddressPath(path);
    std::error_code ec;
    if (local.empty() || !std::filesystem::is_regular_file(local, ec)) {
        Log::Error(TAG, "Can't stream song '" + path + "': no such file");
        return nullptr;
    }
    std::shared_ptr<SongStream> stream(new SongStream());
    std::string reason;
    stream->decoder_ = SongDecoder::Open(local, reason);
    if (!stream->decoder_) {
        Log::Error(TAG, "Can't stream song '" + path + "': " + reason);
        return nullptr;
    }
    const SongFacts info = stream->decoder_->facts();
    const std::int64_t total = info.frames;
    if (total <= 0) {
        Log::Error(TAG, "Can't stream song '" + path + "': the song has no length to seek in");
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.frequency < 1) {
        Log::Error(TAG, "Can't stream song '" + path + "': " + std::to_string(info.channels) + " channels");
        return nullptr;
    }
    stream->name_ = std::filesystem::path(local).stem().string();
    stream->channels_ = info.channels;
    stream->frequency_ = info.frequency;
    stream->frames_ = total;

    // Half a second, or the whole song if shorter: 24000 frames at 48000 Hz. It stays in memory,
    // so a start or loop back to 0 has sound at once while the worker refills the ring.
    const std::int64_t headWanted = std::min<std::int64_t>(total, info.frequency / 2);
    stream->head_.resize(static_cast<std::size_t>(headWanted * info.channels));
    stream->headFrames_ = stream->Decode(stream->head_.data(), headWanted);
    if (stream->headFrames_ < headWanted) {
        Log::Error(TAG, "Can't stream song '" + path + "': the song is cut short");
        return nullptr;
    }
    // Two seconds of sound, but at least four chunks: 88200 frames at 44100 Hz, 16384 at 8000 Hz.
    stream->capacity_ = std::max<std::int64_t>(2 * info.frequency, 4 * kChunkFrames);
    stream->ring_.resize(static_cast<std::size_t>(stream->capacity_ * info.channels));
    // Decoding the head left the decoder at headFrames_, so the ring's segment begins there
    // without a seek. All of this must be set before the worker starts, as it reads these fields
    // straight away.
    stream->segmentStart_ = stream->headFrames_;
    stream->segmentEnd_ = stream->headFrames_;
    stream->readPosition_ = stream->headFrames_;
    stream->worker_ = std::thread([s = stream.get()] { s->Work(); });
    stream->entry_ = ServiceThreads::Entry(ServiceThreads::Process(), "song stream " + stream->name_,
                                           [s = stream.get()] { s->StopWorker(); });
    return stream;
}

SongStream::~SongStream() {
    entry_.Leave();
    StopWorker();
}

// Reached from both the destructor and the registered callback; the mutex and the joinable() test
// make a repeated call harmless.
void SongStream::StopWorker() {
    std::lock_guard stopping(stopMutex_);
    quit_.store(true);
    {
        // Taking the lock, even for nothing, means the worker is either before its check of quit_
        // or already waiting. Without it the notify could fall between the two and be lost until
        // the wait times out.
        std::lock_guard lock(wakeLock_);
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

// Returns fewer frames than asked at the end of the file or at the ninth decoder error within one
// call. Open uses it before the worker exists and the worker alone afterwards, so the decoder is
// never shared.
std::int64_t SongStream::Decode(float* out, std::int64_t frames) {
    std::int64_t got = 0;
    int holes = 0;
    while (got < frames) {
        const long n = decoder_->Read(out + got * channels_, static_cast<long>(std::min(frames - got, kChunkFrames)));
        if (n == 0) break;
        if (n < 0) {
            if (++holes > 8) break; // a damaged stretch: give up on this chunk
            continue;
        }
        got += n;
    }
    return got;
}

void SongStream::Work() {
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * channels_));
    std::uint64_t epoch = 0;
    bool ended = false;
    while (!quit_.load()) {
        const std::uint64_t requested = requestedEpoch_.load(std::memory_order_acquire);
        if (requested != epoch) {
            // Targets inside the head become headFrames_, since those frames are already in
            // memory: a seek to 0 has the worker decode from the head's end.
            const std::int64_t target = std::clamp(seekTarget_.load(std::memory_order_relaxed), headFrames_, frames_);
            if (!decoder_->Seek(target))
                Log::Error(TAG, "Can't seek in song '" + name_ + "' to frame " + std::to_string(target));
            segmentStart_.store(target, std::memory_order_relaxed);
            segmentEnd_.store(target, std::memory_order_relaxed);
            readPosition_.store(target, std::memory_order_relaxed);
            // Must come last: its release publishes the three positions above to a reader that
            // acquires this number. If another seek arrived meanwhile, the number no longer
            // matches the reader's and the loop goes round again.
            acknowledgedEpoch_.store(requested, std::memory_order_release);
            epoch = requested;
            ended = false;
        }
        const std::int64_t start = segmentStart_.load(std::memory_order_relaxed);
        const std::int64_t end = segmentEnd_.load(std::memory_order_relaxed);
        const std::int64_t read = std::max(readPosition_.load(std::memory_order_acquire), start);
        // Never writes over frames at or past the read position. With a capacity of 96000, read at
        // 30000 and end at 124000, only 2000 frames fit.
        const std::int64_t room = std::min({read + capacity_ - end, kChunkFrames, frames_ - end});
        if (room > 0 && !ended) {
            const std::int64_t got = Decode(chunk.data(), room);
            // A chunk may wrap: with a capacity of 96000 and end at 190000 it starts at 94000, so
            // of 4096 frames 2000 go to the tail and 2096 to the front.
            const std::int64_t at = end % capacity_;
            const std::int64_t first = std::min(got, capacity_ - at);
            std::memcpy(ring_.data() + at * channels_, chunk.data(), sizeof(float) * static_cast<std::size_t>(first * channels_));
            std::memcpy(ring_.data(), chunk.data() + first * channels_,
                        sizeof(float) * static_cast<std::size_t>((got - first) * channels_));
            // Stored after the copies, with release, so a reader that sees the new end also sees
            // its samples.
            segmentEnd_.store(end + got, std::memory_order_release);
            ended = got < room; // the file ends early: wait for a seek
            continue;
        }
        std::unique_lock lock(wakeLock_);
        // Read frees room without notifying, so the timeout is how the worker finds out. It also
        // bounds the delay when a seek's notify, sent without the lock, is missed.
        wake_.wait_for(lock, std::chrono::milliseconds(5), [&] {
            return quit_.load() || requestedEpoch_.load(std::memory_order_acquire) != epoch;
        });
    }
}

// Serves the head first, even during a seek, then continues from the ring in the same call. It
// returns what is there and never waits.
std::int64_t SongStream::Read(std::int64_t first, std::int64_t count, float* out) {
    if (first < 0 || count <= 0) return 0;
    std::int64_t n = 0;
    if (first < headFrames_) {
        n = std::min(count, headFrames_ - first);
        std::memcpy(out, head_.data() + first * channels_, sizeof(float) * static_cast<std::size_t>(n * channels_));
        if (n == count) return n;
    }
    const std::int64_t f = first + n;
    if (acknowledgedEpoch_.load(std::memory_order_acquire) != epoch_) return n; // a seek in progress
    // Gives up every frame before f to the worker. The release makes sure the copies of earlier
    // reads are done before those places are written again. It follows the epoch check so that it
    // can't overwrite the position a pending seek sets.
    readPosition_.store(f, std::memory_order_release);
    const std::int64_t start = segmentStart_.load(std::memory_order_acquire);
    const std::int64_t end = segmentEnd_.load(std::memory_order_acquire);
    // The ring holds only the last capacity_ frames: with end at 150000 and a capacity of 96000,
    // nothing before 54000 is left.
    if (f < std::max(start, end - capacity_) || f >= end) return n;
    const std::int64_t m = std::min(count - n, end - f);
    const std::int64_t at = f % capacity_;
    const std::int64_t part = std::min(m, capacity_ - at);
    float* dest = out + n * channels_;
    std::memcpy(dest, ring_.data() + at * channels_, sizeof(float) * static_cast<std::size_t>(part * channels_));
    std::memcpy(dest + part * channels_, ring_.data(), sizeof(float) * static_cast<std::size_t>((m - part) * channels_));
    return n + m;
}

void SongStream::Seek(std::int64_t frame) {
    const std::int64_t target = std::clamp(frame, headFrames_, frames_);
    if (acknowledgedEpoch_.load(std::memory_order_acquire) == epoch_) {
        // Forward into what is decoded, or about to be: the worker just carries on.
        const std::int64_t start = segmentStart_.load(std::memory_order_acquire);
        const std::int64_t end = segmentEnd_.load(std::memory_order_acquire);
        const std::int64_t read = readPosition_.load(std::memory_order_relaxed);
        // The target must not lie behind the read position, because the worker may be overwriting
        // those frames already. Right after Open a seek to 0 maps to headFrames_ and returns here,
        // keeping what has been decoded.
        if (target >= std::max(start, end - capacity_) && target <= end && target >= read) return;
    }
    ++epoch_;
    // The target is stored before the number is released, so a worker that sees the new number
    // also sees its target.
    seekTarget_.store(target, std::memory_order_relaxed);
    requestedEpoch_.store(epoch_, std::memory_order_release);
    wake_.notify_one();
}

} // namespace platform::mixer
