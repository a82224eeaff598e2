#pragma once
// The attribution service's event tokens, by game event name. The tokens belong to the
// attribution account and ship in the settings (six characters each); the map is read once,
// at first use, and never changes afterwards.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {
class Settings;
}

namespace Analytics {

class AttributionEvents {
public:
    static constexpr std::string_view TAG = "AttributionEvents";

    // The events that have a token of their own.
    static constexpr std::array<std::string_view, 23> EVENT_NAMES{
        "app_accepted_policies",
        "app_sound_level_changed",
        "completion_main_touched",
        "completion_preview_pause_touched",
        "completion_preview_play_touched",
        "completion_replay_touched",
        "completion_track_selected",
        "game_level_completed",
        "game_level_failed",
        "game_level_started",
        "game_pause_touched",
        "main_preview_pause_touched",
        "main_preview_play_touched",
        "main_track_selected",
        "pause_continue_touched",
        "pause_main_touched",
        "pause_replay_touched",
        "LevelOpen",
        "LevelStart",
        "LevelComplete",
        "LevelFail",
        "LevelReplay",
        "skin_unlock",
    };

    using TokenMap = std::map<std::string, std::string, std::less<>>;

    // Event name to token, from the shipped settings.
    static const TokenMap& Tokens();

    // The map `settings` gives: a name whose token is missing or not six characters long is
    // left out (logged), so that event goes out under its own name.
    static TokenMap TokensFrom(const platform::Settings& settings);

    // The event's token, or the name itself when it has none.
    static std::string FromEventName(std::string_view eventName);

    AttributionEvents() = delete;
};

} // namespace Analytics
