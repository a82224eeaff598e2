#pragma once
// Keys of the game's preference store. The suffix tells the value type (_I int, _F float,
// _S text); XI marks a template whose "{0}" is filled with a level or blade id:
//   PlayerPrefs::GetInt(Logging::Format(Prefs::LEVEL_SCORE_XI_I, id), 0)
#include <string_view>

class Prefs {
public:
    // Level selection and per-level records
    static constexpr std::string_view LEVEL_ID_I = "LEVEL_ID";
    static constexpr std::string_view LEVEL_PROGRESS_XI_F = "LEVEL_PROGRESS_{0}"; // best progress, 0 to 1
    static constexpr std::string_view LEVEL_SCORE_XI_I = "LEVEL_SCORE_{0}";
    static constexpr std::string_view LEVEL_COMBO_XI_I = "LEVEL_COMBO_{0}";
    static constexpr std::string_view LEVEL_UNLOCKED_XI_I = "LEVEL_UNLOCKED_{0}";

    // Tuning panel
    static constexpr std::string_view BLOCK_SCALE_F = "BLOCK_SCALE";
    static constexpr std::string_view SLICE_X_MIN_F = "SLICE_X_MIN";
    static constexpr std::string_view SLICE_X_MAX_F = "SLICE_X_MAX";
    static constexpr std::string_view SLICE_Y_MIN_F = "SLICE_Y_MIN";
    static constexpr std::string_view SLICE_Y_MAX_F = "SLICE_Y_MAX";
    static constexpr std::string_view SLICE_VEL_MIN_F = "SLICE_VEL_MIN";
    static constexpr std::string_view SLICE_VEL_MAX_F = "SLICE_VEL_MAX";
    static constexpr std::string_view PLAYER_SCALE_F = "PLAYER_SCALE";
    static constexpr std::string_view PLAYER_BOMB_F = "PLAYER_BOMB";
    static constexpr std::string_view PLAYER_CUBE_F = "PLAYER_CUBE";
    static constexpr std::string_view LEVEL_SPEED_F = "LEVEL_SPEED";
    static constexpr std::string_view LEVEL_RENDER_DEPTH_F = "LEVEL_RENDER_DEPTH";
    static constexpr std::string_view LEVEL_SWIPE_VELOSITY_F = "LEVEL_SWIPE_VELOSITY";
    static constexpr std::string_view LEVEL_SOUND_MAIN_F = "LEVEL_SOUND_MAIN";
    static constexpr std::string_view LEVEL_SOUND_BEAT_F = "LEVEL_SOUND_BEAT";

    // The player's settings: vibration on the level's hits (not 0, the default) or off (0)
    static constexpr std::string_view VIBRATION_I = "VIBRATION";

    // Rate prompt
    static constexpr std::string_view RATE_COUNTER_I = "RATE_COUNTER";
    static constexpr std::string_view RATE_LAST_SESSION_I = "RATE_LAST_SESSION";
    static constexpr std::string_view RATE_SHOWN_COUNT_I = "RATE_SHOWN_COUNT";

    // Navigation: 1 when the blade shop was opened from a level
    static constexpr std::string_view BLADE_SHOP_TARGET_I = "BLADE_SHOP_TARGET";

    // Entity tag of the cached level catalogue (catalogue version 1)
    static constexpr std::string_view CONFIG_ETAG_V1_S = "CONFIG_ETAG_V1";

    // Blades
    static constexpr std::string_view BLADE_ID_I = "BLADE_ID";
    static constexpr std::string_view WEAPON_UNLOCKED_XI_I = "WEAPON_UNLOCKED_{0}";
    static constexpr std::string_view WEAPON_ADS_WATCH_XI_I = "WEAPON_ADS_WATCH_{0}";

    // Gems
    static constexpr std::string_view GEMS_COUNT_I = "GEMS_COUNT";
    static constexpr std::string_view FREE_GEMS_TOKEN_S = "FREE_GEMS_TOKEN"; // day stamp of the last daily gift

    // Day stamp of the last free reward given when no rewarded ad came
    static constexpr std::string_view F_R_T_S = "f_r_t";

    // Starts of the application on this device, counted at every start
    static constexpr std::string_view SESSION_COUNT_I = "SESSION_COUNT";

    // Consent screen answered (not 0)
    static constexpr std::string_view GDPR_APPLIED_I = "GDPR_APPLIED";

    // Running totals sent with the level events
    static constexpr std::string_view TOTAL_OPEN_I = "TOTAL_OPEN";
    static constexpr std::string_view TOTAL_WIN_I = "TOTAL_WIN";
    static constexpr std::string_view TOTAL_FAIL_I = "TOTAL_FAIL";

    // The adaptive-quality overlays (frame time, window average, preset) shown in the level:
    // not 0 when the tuning panel switched them on
    static constexpr std::string_view PERF_OVERLAYS_I = "PERF_OVERLAYS";

    // Adaptive quality: the stored preset index, and post-processing switched off (an int
    // whose presence alone counts)
    static constexpr std::string_view PREFS_QUALITY_LEVEL_I = "prefs_quality_level";
    static constexpr std::string_view PREFS_DISABLE_PP_B = "prefs_disable_pp";

    Prefs() = delete;
};
