#pragma once
// The most pixels an image may have before it is decoded at all, checked against the size its
// header gives: a cover or icon, and each texture inside a blade model package. An image over
// its limit is refused like a damaged file, before a byte of its pixels is held in memory.
#include <cstdint>

namespace platform {
class Settings;
}

namespace TaskManager::Misc {

struct ImageLimits {
    static constexpr std::int64_t kDefaultCoverPixels = std::int64_t{4096} * 4096;
    static constexpr std::int64_t kDefaultModelTexturePixels = std::int64_t{2048} * 2048;

    std::int64_t coverPixels = kDefaultCoverPixels;
    std::int64_t modelTexturePixels = kDefaultModelTexturePixels;

    // From the image settings; a missing, malformed or non-positive value keeps its default.
    static ImageLimits FromSettings(const platform::Settings& settings);
    // From the build's settings, read once.
    static const ImageLimits& Shipped();
};

} // namespace TaskManager::Misc
