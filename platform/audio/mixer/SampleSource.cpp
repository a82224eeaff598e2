/*
 * Serves frame ranges straight from a shared decoded clip, clamping each request to the clip's
 * end.
 */
#include "platform/audio/mixer/SampleSource.h"

#include <algorithm>
#include <cstring>

namespace platform::mixer {

ClipSource::ClipSource(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)), frames_(clip_->samples()) {}

std::int64_t ClipSource::Read(std::int64_t first, std::int64_t count, float* out) {
    if (first < 0 || first >= frames_ || count <= 0) return 0;
    // In a 1000-frame clip, 256 frames asked at 900 give 100, copied from float 1800 when stereo.
    const std::int64_t n = std::min(count, frames_ - first);
    const auto channels = static_cast<std::size_t>(clip_->channels());
    std::memcpy(out, clip_->data().data() + static_cast<std::size_t>(first) * channels,
                static_cast<std::size_t>(n) * channels * sizeof(float));
    return n;
}

} // namespace platform::mixer
