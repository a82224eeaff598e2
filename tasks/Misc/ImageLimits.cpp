/*
 * Builds the pixel limits from settings, replacing unusable values with the defaults, and keeps
 * one copy made from the shipped settings for the life of the process.
 */
#include "tasks/Misc/ImageLimits.h"

#include <string_view>

#include "platform/Settings.h"

namespace TaskManager::Misc {
namespace {

std::int64_t PositiveSetting(const platform::Settings& settings, std::string_view key, std::int64_t defaultValue) {
    // The fallback of 0 sends an absent key down the same path as a zero or negative value.
    const int value = settings.GetInt(key, 0);
    return value > 0 ? std::int64_t{value} : defaultValue;
}

} // namespace

ImageLimits ImageLimits::FromSettings(const platform::Settings& settings) {
    ImageLimits limits;
    limits.coverPixels = PositiveSetting(settings, platform::Settings::IMAGE_MAX_COVER_PIXELS, kDefaultCoverPixels);
    limits.modelTexturePixels =
        PositiveSetting(settings, platform::Settings::IMAGE_MAX_MODEL_TEXTURE_PIXELS, kDefaultModelTexturePixels);
    return limits;
}

const ImageLimits& ImageLimits::Shipped() {
    static const ImageLimits shipped = FromSettings(platform::Settings::Shipped());
    return shipped;
}

} // namespace TaskManager::Misc
