// The settings reader on any text: every line is a setting, a comment or a logged skip, and
// every typed read answers with a value or its default.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::Settings settings = platform::Settings::Parse(text, "fuzz");
    for (std::string_view key : platform::Settings::KEYS) {
        (void)settings.GetString(key);
        (void)settings.GetInt(key, 7);
        (void)settings.GetFloat(key, 0.5f);
        (void)settings.GetBool(key, true);
    }
    (void)settings.AttributionEventToken("game_level_started");
    return 0;
}
