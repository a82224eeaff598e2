#pragma once
// A song streamed from an Ogg Vorbis or Opus file instead of decoded whole: a worker thread decodes
// ahead into a ring of about two seconds, and the mixer's voice reads from the ring.
//
// Lifecycle (main thread): Open() checks the file, decodes the song's first half second into
// a head that never goes away (so a start, a replay or a loop back to the start has its
// frames at once) and starts the worker; the destructor stops and joins it. Play it with
// MixingBackend::StartSourceVoice.
//
// The mixing thread's Read() and Seek() never wait: the worker owns the decoder, the mixing
// thread only asks it to move. A frame that is not decoded yet (right after a far seek) is
// not there: the voice stalls for that block and the song clock holds.
//
// Ring protocol, one producer (the worker) and one consumer (the mixing thread):
//   - the worker decodes the frames [segmentStart, segmentEnd) of the current segment and
//     publishes segmentEnd with release; it writes frame f only once the consumer's
//     announced read position is above f - capacity, so nothing unread is overwritten;
//   - a seek outside what is decoded starts a new segment: the consumer posts the target
//     with a new epoch and reads nothing more until the worker has acknowledged that epoch.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ServiceThreads.h"
#include "platform/audio/SongFile.h"
#include "platform/audio/mixer/SampleSource.h"

namespace platform::mixer {

class SongStream final : public ISampleSource {
public:
    // Null, after a "Can't ..." line, when the file is missing or not a seekable Vorbis or Opus song.
    static std::shared_ptr<SongStream> Open(const std::string& path);
    ~SongStream() override;
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    const std::string& name() const override { return name_; }
    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }
    std::int64_t frames() const override { return frames_; }
    std::int64_t Read(std::int64_t first, std::int64_t count, float* out) override;
    void Seek(std::int64_t frame) override;

    // Any thread: one past the last frame decoded ahead so far, 0 while a seek is under way
    // (a test waits on it).
    std::int64_t decodedUntil() const {
        if (requestedEpoch_.load(std::memory_order_acquire) != acknowledgedEpoch_.load(std::memory_order_acquire))
            return 0;
        return segmentEnd_.load(std::memory_order_acquire);
    }

private:
    SongStream() = default;
    void Work();
    // Decodes up to `frames` frames at the decoder's place into `out`; returns how many.
    std::int64_t Decode(float* out, std::int64_t frames);

    std::string name_;
    int channels_ = 0;
    int frequency_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t headFrames_ = 0;
    std::vector<float> head_; // frames [0, headFrames_), written before the worker starts
    std::int64_t capacity_ = 0;
    std::vector<float> ring_;
    std::unique_ptr<SongDecoder> decoder_; // the worker's alone once it runs

    std::atomic<std::int64_t> segmentStart_{0};
    std::atomic<std::int64_t> segmentEnd_{0};
    std::atomic<std::int64_t> readPosition_{0};
    std::atomic<std::int64_t> seekTarget_{0};
    std::atomic<std::uint64_t> requestedEpoch_{0};
    std::atomic<std::uint64_t> acknowledgedEpoch_{0};
    std::uint64_t epoch_ = 0; // the mixing thread's own copy of the last epoch it asked for

    std::atomic<bool> quit_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::mutex stopMutex_; // one StopWorker at a time: the end of the process and the owner may meet
    std::thread worker_;
    ServiceThreads::Entry entry_;

    // Ends the worker; what is decoded stays readable, nothing more is decoded.
    void StopWorker();
};

} // namespace platform::mixer
