#pragma once
// The built-in values of the fifteen tuning preferences: what the reading code uses when
// nothing is stored, and what the tuning panel's reset restores. `Tuning` also carries each
// slider's range, in the panel's order.
#include <array>
#include <string_view>

#include "content/Prefs.h"

class Defaults {
public:
    static constexpr float BLOCK_SCALE = 1.3f;
    static constexpr float SLICE_X_MIN = 0.36f;
    static constexpr float SLICE_X_MAX = 0.43f;
    static constexpr float SLICE_Y_MIN = 0.49f;
    static constexpr float SLICE_Y_MAX = 0.54f;
    static constexpr float SLICE_VEL_MIN = 35.5f;
    static constexpr float SLICE_VEL_MAX = 45.0f;
    static constexpr float PLAYER_SCALE = 1.0f;
    static constexpr float PLAYER_BOMB = 0.3f;
    static constexpr float PLAYER_CUBE = 1.8f;
    static constexpr float LEVEL_SPEED = 5.0f;
    static constexpr float LEVEL_RENDER_DEPTH = 500.0f;
    static constexpr float LEVEL_SWIPE_VELOSITY = 1.6f;
    static constexpr float LEVEL_SOUND_MAIN = 1.0f;
    static constexpr float LEVEL_SOUND_BEAT = 0.45f;

    struct TuningValue {
        std::string_view key;
        float min;
        float max;
        float defaultValue;
    };

    static constexpr std::array<TuningValue, 15> Tuning{{
        // block
        {Prefs::BLOCK_SCALE_F, 0.5f, 1.5f, BLOCK_SCALE},
        {Prefs::SLICE_X_MIN_F, 0.1f, 3.0f, SLICE_X_MIN},
        {Prefs::SLICE_X_MAX_F, 0.1f, 3.0f, SLICE_X_MAX},
        {Prefs::SLICE_Y_MIN_F, 0.1f, 3.0f, SLICE_Y_MIN},
        {Prefs::SLICE_Y_MAX_F, 0.1f, 3.0f, SLICE_Y_MAX},
        {Prefs::SLICE_VEL_MIN_F, 10.0f, 50.0f, SLICE_VEL_MIN},
        {Prefs::SLICE_VEL_MAX_F, 10.0f, 50.0f, SLICE_VEL_MAX},
        // avatar
        {Prefs::PLAYER_SCALE_F, 0.5f, 1.5f, PLAYER_SCALE},
        {Prefs::PLAYER_BOMB_F, 0.1f, 1.5f, PLAYER_BOMB},
        {Prefs::PLAYER_CUBE_F, 0.1f, 2.0f, PLAYER_CUBE},
        // level
        {Prefs::LEVEL_SPEED_F, 0.5f, 7.0f, LEVEL_SPEED},
        {Prefs::LEVEL_RENDER_DEPTH_F, 10.0f, 500.0f, LEVEL_RENDER_DEPTH},
        {Prefs::LEVEL_SWIPE_VELOSITY_F, 0.5f, 3.0f, LEVEL_SWIPE_VELOSITY},
        // sound
        {Prefs::LEVEL_SOUND_MAIN_F, 0.0f, 1.0f, LEVEL_SOUND_MAIN},
        {Prefs::LEVEL_SOUND_BEAT_F, 0.0f, 1.0f, LEVEL_SOUND_BEAT},
    }};

    // The row of `key`, or null when it is not a tuning key.
    static constexpr const TuningValue* FindTuning(std::string_view key) {
        for (const TuningValue& value : Tuning) {
            if (value.key == key) {
                return &value;
            }
        }
        return nullptr;
    }

    Defaults() = delete;
};
