#pragma once
// The player's settings: the music and hit-sound volumes (the tuning panel's LEVEL_SOUND_MAIN
// and LEVEL_SOUND_BEAT, which the level reads at its start), vibration on or off (VIBRATION),
// and the output device's audio delay. Every change is stored and saved at once; a level
// started afterwards plays with it.
//
// Lifecycle (main thread): the first frame puts the stored values into the controls (a stored
// volume outside 0..1 shows, and is kept, as its nearest end) and subscribes to them; a change
// stores, saves and shows its figure. Nothing is held beyond the preference store.
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

namespace scenes {

class PlayerSettings : public engine::Cloneable<PlayerSettings> {
public:
    engine::Ref<engine::ui::Slider> MusicSlider;
    engine::Ref<engine::ui::Text> MusicValue;
    engine::Ref<engine::ui::Slider> HitSoundSlider;
    engine::Ref<engine::ui::Text> HitSoundValue;
    engine::Ref<engine::ui::Button> VibrationButton; // its image and caption show the state
    engine::Ref<engine::ui::Text> VibrationText;
    engine::Ref<engine::ui::Text> DelayText;
    engine::Ref<engine::ui::Text> DeviceText;
    static auto References() {
        using C = PlayerSettings;
        return std::tuple(&C::MusicSlider, &C::MusicValue, &C::HitSoundSlider, &C::HitSoundValue, &C::VibrationButton,
                          &C::VibrationText, &C::DelayText, &C::DeviceText);
    }

    void Start() override;

    static bool VibrationOn();
    // "45%": a volume as the panel shows it.
    static std::string PercentText(float volume);

private:
    void ShowVibration(bool on);
};

} // namespace scenes
