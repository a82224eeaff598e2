/*
 * Streams an Ogg Vorbis file by calling libvorbisfile directly, with a worker thread filling a
 * ring ahead of the reader. Open checks the file, decodes an opening head that stays in memory,
 * and starts the worker last. Work alone then uses the decoder: it answers seeks, tops up the ring
 * and sleeps when the ring is full. Read and Seek share no lock with it; they trade positions and
 * epoch numbers through atomics, and a read comes back short when frames are not there yet.
 */
#include "platform/audio/mixer/VorbisStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "diagnostics/Log.h"
#include "platform/audio/mixer/Mixer.h"

namespace platform::mixer {
namespace {
constexpr const char* TAG = "VorbisStream";
constexpr std::int64_t kChunkFrames = 4096;

std::string LocalPath(std::string_view address) {
    if (address.starts_with("file://")) {
        address.remove_prefix(7);
        if (address.starts_with("localhost/")) address.remove_prefix(9);
    } else if (address.starts_with("file:")) {
        address.remove_prefix(5);
    }
    return std::string(address);
}
} // namespace

// Keeps the library's handle inside this source file. `open` is set only after ov_fopen succeeds,
// so a failed open is not followed by ov_clear, while each later early return in Open still
// releases the file.
struct VorbisStream::Decoder {
    ~Decoder() {
        if (open) ov_clear(&file);
    }
    OggVorbis_File file{};
    bool open = false;
};

VorbisStream::VorbisStream() : decoder_(std::make_unique<Decoder>()) {}

std::shared_ptr<VorbisStream> VorbisStream::Open(const std::string& path) {
    const std::string local = LocalPath(path);
    std::error_code ec;
    if (local.empty() || !std::filesystem::is_regular_file(local, ec)) {
        Log::Error(TAG, "Can't stream song '" + path + "': no such file");
        return nullptr;
    }
    std::shared_ptr<VorbisStream> stream(new VorbisStream());
    Decoder& d = *stream->decoder_;
    if (ov_fopen(local.c_str(), &d.file) != 0) {
        Log::Error(TAG, "Can't stream song '" + path + "': not an Ogg Vorbis file");
        return nullptr;
    }
    d.open = true;
    // For a seekable file, -1 means the current logical stream in ov_info and the whole file in
    // ov_pcm_total. A negative total is an error code, which the check below turns away along with
    // zero.
    const vorbis_info* info = ov_info(&d.file, -1);
    const ogg_int64_t total = ov_pcm_total(&d.file, -1);
    if (!ov_seekable(&d.file) || !info || total <= 0) {
        Log::Error(TAG, "Can't stream song '" + path + "': the song has no length to seek in");
        return nullptr;
    }
    if (info->channels < 1 || info->channels > kMaxChannels || info->rate < 1) {
        Log::Error(TAG, "Can't stream song '" + path + "': " + std::to_string(info->channels) + " channels");
        return nullptr;
    }
    stream->name_ = std::filesystem::path(local).stem().string();
    stream->channels_ = info->channels;
    stream->frequency_ = static_cast<int>(info->rate);
    stream->frames_ = total;

    // At 48000 Hz the head is 24000 frames and the ring below 96000. A song shorter than half a
    // second lies entirely in the head, and the worker finds nothing to decode.
    const std::int64_t headWanted = std::min<std::int64_t>(total, info->rate / 2);
    stream->head_.resize(static_cast<std::size_t>(headWanted * info->channels));
    stream->headFrames_ = stream->Decode(stream->head_.data(), headWanted);
    if (stream->headFrames_ < headWanted) {
        Log::Error(TAG, "Can't stream song '" + path + "': the song is cut short");
        return nullptr;
    }
    stream->capacity_ = std::max<std::int64_t>(2 * info->rate, 4 * kChunkFrames);
    stream->ring_.resize(static_cast<std::size_t>(stream->capacity_ * info->channels));
    // The ring's segment starts empty at the head's end, matching the place the head's decoding
    // left the file at.
    stream->segmentStart_ = stream->headFrames_;
    stream->segmentEnd_ = stream->headFrames_;
    stream->readPosition_ = stream->headFrames_;
    // Started once everything it reads is set. It holds a plain pointer, so it does not keep the
    // stream alive; the destructor joins it before the members go.
    stream->worker_ = std::thread([s = stream.get()] { s->Work(); });
    return stream;
}

VorbisStream::~VorbisStream() {
    quit_.store(true);
    {
        // Passing through the lock closes the gap between the worker's test of quit_ and its
        // sleep, so the notify cannot fall into it.
        std::lock_guard lock(wakeLock_);
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

std::int64_t VorbisStream::Decode(float* out, std::int64_t frames) {
    std::int64_t got = 0;
    int holes = 0;
    while (got < frames) {
        float** pcm = nullptr;
        int section = 0;
        // The library hands back its own buffers, one array per channel, valid only until the next
        // call, and often fewer frames than asked.
        const long n = ov_read_float(&decoder_->file, &pcm, static_cast<int>(std::min<std::int64_t>(frames - got, kChunkFrames)), &section);
        if (n == 0) break;
        // A negative result marks a gap or damaged data, and the next call can carry on after it.
        // Up to eight are passed over in one call.
        if (n < 0) {
            if (++holes > 8) break; // a damaged stretch: give up on this chunk
            continue;
        }
        // Interleaves: in stereo, frame 10 of the output takes pcm[0] into float 20 and pcm[1]
        // into float 21.
        for (long f = 0; f < n; ++f)
            for (int c = 0; c < channels_; ++c) out[(got + f) * channels_ + c] = pcm[c][f];
        got += n;
    }
    return got;
}

void VorbisStream::Work() {
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * channels_));
    std::uint64_t epoch = 0;
    bool ended = false;
    while (!quit_.load()) {
        const std::uint64_t requested = requestedEpoch_.load(std::memory_order_acquire);
        if (requested != epoch) {
            // Several seeks posted before this point collapse into one, because only the latest
            // target is kept.
            const std::int64_t target = std::clamp(seekTarget_.load(std::memory_order_relaxed), headFrames_, frames_);
            // ov_pcm_seek lands on the exact frame, so the new segment can be labelled with the
            // target itself.
            if (ov_pcm_seek(&decoder_->file, target) != 0)
                Log::Error(TAG, "Can't seek in song '" + name_ + "' to frame " + std::to_string(target));
            segmentStart_.store(target, std::memory_order_relaxed);
            segmentEnd_.store(target, std::memory_order_relaxed);
            readPosition_.store(target, std::memory_order_relaxed);
            // Until this store the consumer stays out of the ring and leaves readPosition_ alone,
            // which is why the worker may reset all three positions above.
            acknowledgedEpoch_.store(requested, std::memory_order_release);
            epoch = requested;
            ended = false;
        }
        const std::int64_t start = segmentStart_.load(std::memory_order_relaxed);
        const std::int64_t end = segmentEnd_.load(std::memory_order_relaxed);
        const std::int64_t read = std::max(readPosition_.load(std::memory_order_acquire), start);
        // The subtraction keeps end at or below read + capacity_, so no frame still to be read is
        // overwritten. With read 24000 and end 120000 in a ring of 96000, nothing fits.
        const std::int64_t room = std::min({read + capacity_ - end, kChunkFrames, frames_ - end});
        if (room > 0 && !ended) {
            const std::int64_t got = Decode(chunk.data(), room);
            const std::int64_t at = end % capacity_;
            // Splits the chunk at the ring's edge: 4096 frames at slot 94000 of 96000 become 2000
            // there and 2096 from slot 0.
            const std::int64_t first = std::min(got, capacity_ - at);
            std::memcpy(ring_.data() + at * channels_, chunk.data(), sizeof(float) * static_cast<std::size_t>(first * channels_));
            std::memcpy(ring_.data(), chunk.data() + first * channels_,
                        sizeof(float) * static_cast<std::size_t>((got - first) * channels_));
            // Release order makes the copied samples visible before the new end is.
            segmentEnd_.store(end + got, std::memory_order_release);
            ended = got < room; // the file ends early: wait for a seek
            continue;
        }
        std::unique_lock lock(wakeLock_);
        // A seek or quit ends the sleep early. Space freed by Read sends no signal and is found
        // when the 5 ms run out.
        wake_.wait_for(lock, std::chrono::milliseconds(5), [&] {
            return quit_.load() || requestedEpoch_.load(std::memory_order_acquire) != epoch;
        });
    }
}

std::int64_t VorbisStream::Read(std::int64_t first, std::int64_t count, float* out) {
    if (first < 0 || count <= 0) return 0;
    std::int64_t n = 0;
    if (first < headFrames_) {
        n = std::min(count, headFrames_ - first);
        std::memcpy(out, head_.data() + first * channels_, sizeof(float) * static_cast<std::size_t>(n * channels_));
        if (n == count) return n;
    }
    const std::int64_t f = first + n;
    // Frames already copied from the head are still returned, so a loop to the start sounds at
    // once while the worker seeks.
    if (acknowledgedEpoch_.load(std::memory_order_acquire) != epoch_) return n; // a seek in progress
    // Tells the worker that everything below f is finished with, which is what frees its slots.
    readPosition_.store(f, std::memory_order_release);
    const std::int64_t start = segmentStart_.load(std::memory_order_acquire);
    const std::int64_t end = segmentEnd_.load(std::memory_order_acquire);
    // Older than one capacity behind end means overwritten; at or past end means not decoded yet.
    if (f < std::max(start, end - capacity_) || f >= end) return n;
    const std::int64_t m = std::min(count - n, end - f);
    const std::int64_t at = f % capacity_;
    // 512 frames from 95900 in a ring of 96000 are read as 100 at the edge and 412 from the front.
    const std::int64_t part = std::min(m, capacity_ - at);
    float* dest = out + n * channels_;
    std::memcpy(dest, ring_.data() + at * channels_, sizeof(float) * static_cast<std::size_t>(part * channels_));
    std::memcpy(dest + part * channels_, ring_.data(), sizeof(float) * static_cast<std::size_t>((m - part) * channels_));
    return n + m;
}

void VorbisStream::Seek(std::int64_t frame) {
    const std::int64_t target = std::clamp(frame, headFrames_, frames_);
    // While an earlier seek is unanswered the positions still describe the old segment, so the
    // shortcut is not tried and a new epoch is posted.
    if (acknowledgedEpoch_.load(std::memory_order_acquire) == epoch_) {
        // Forward into what is decoded, or about to be: the worker just carries on.
        const std::int64_t start = segmentStart_.load(std::memory_order_acquire);
        const std::int64_t end = segmentEnd_.load(std::memory_order_acquire);
        const std::int64_t read = readPosition_.load(std::memory_order_relaxed);
        // With read at 200000 and end at 290000 in a ring of 96000, a seek to 250000 needs no
        // work. One to 196000 does: it is within a capacity of end but behind the read position,
        // where slots may be reused.
        if (target >= std::max(start, end - capacity_) && target <= end && target >= read) return;
    }
    ++epoch_;
    seekTarget_.store(target, std::memory_order_relaxed);
    // Must follow the target's store, so that a worker seeing this epoch also sees where to go.
    requestedEpoch_.store(epoch_, std::memory_order_release);
    wake_.notify_one();
}

} // namespace platform::mixer
