#pragma once
// A song decoded by the thread that reads it, just ahead of its reads: how the headless
// backend mixes a streamed song on the frame clock. A worker decoding ahead (SongStream) would
// make what is mixed depend on the worker's timing; here every read gets its frames, so the
// same frames give the same mix on every run.
//
// Lifecycle: Open() checks that the file decodes; the reader then belongs to one thread. Read()
// decodes on into a window it keeps, and seeks the decoder only when a read is not where the
// last one ended. It allocates nothing after Open().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/SongFile.h"
#include "platform/audio/mixer/SampleSource.h"

namespace platform::mixer {

class SongReader final : public ISampleSource {
public:
    // Null, after a "Can't ..." line, when the file is missing or not a Vorbis or Opus song.
    static std::shared_ptr<SongReader> Open(const std::string& path);

    const std::string& name() const override { return name_; }
    int channels() const override { return channels_; }
    int frequency() const override { return frequency_; }
    std::int64_t frames() const override { return frames_; }
    std::int64_t Read(std::int64_t first, std::int64_t count, float* out) override;

private:
    SongReader() = default;

    std::string name_;
    int channels_ = 0;
    int frequency_ = 0;
    std::int64_t frames_ = 0;
    std::unique_ptr<SongDecoder> decoder_;
    std::int64_t capacity_ = 0;
    std::vector<float> window_; // frames [windowStart_, windowEnd_), the decoder stands at windowEnd_
    std::int64_t windowStart_ = 0;
    std::int64_t windowEnd_ = 0;
    bool seekFailed_ = false; // said once, not on every block
};

} // namespace platform::mixer
