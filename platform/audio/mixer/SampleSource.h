#pragma once
// What a mixer voice reads its sound from: interleaved float frames at the sound's own rate.
// A decoded clip (ClipSource) has every frame at hand; a song streamed from disk decodes
// ahead on a worker and may not have a frame yet, which the voice treats as a short stall.
//
// Threads: channels(), frequency() and frames() never change after construction and may be
// read from any thread. Read() and Seek() are called only by the mixing thread, must not
// block and must not allocate. The source is made and destroyed on the main thread; the
// backend keeps it alive until the mixing thread has let go of it.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"

namespace platform::mixer {

class ISampleSource {
public:
    virtual ~ISampleSource() = default;

    virtual const std::string& name() const = 0;
    virtual int channels() const = 0;
    virtual int frequency() const = 0;
    virtual std::int64_t frames() const = 0; // frames per channel

    // Copies up to `count` frames starting at frame `first` (0 <= first < frames()) into
    // `out`, channels() floats per frame, and returns how many it copied. Fewer than asked
    // only when the frames past the clip's end were asked for, or a stream has not decoded
    // that far yet.
    virtual std::int64_t Read(std::int64_t first, std::int64_t count, float* out) = 0;

    // The voice will read from `frame` on (start, seek, loop back to the start): a stream
    // decodes from there next. A no-op for a decoded clip.
    virtual void Seek(std::int64_t frame) { (void)frame; }
};

// A whole decoded clip, shared with the sources that play it.
class ClipSource final : public ISampleSource {
public:
    explicit ClipSource(std::shared_ptr<const AudioClip> clip);

    const std::string& name() const override { return clip_->name(); }
    int channels() const override { return clip_->channels(); }
    int frequency() const override { return clip_->frequency(); }
    std::int64_t frames() const override { return frames_; }
    std::int64_t Read(std::int64_t first, std::int64_t count, float* out) override;

    const AudioClip* clip() const { return clip_.get(); }
    // Holders of the clip, this source included.
    long clipHolders() const { return clip_.use_count(); }

private:
    std::shared_ptr<const AudioClip> clip_;
    std::int64_t frames_;
};

} // namespace platform::mixer
