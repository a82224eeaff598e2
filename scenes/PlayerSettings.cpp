/*
 * Connects the settings controls to the stored preferences. Start reads the stored values into the
 * controls and then subscribes, and from there each change goes straight to the store and is
 * saved. The store is the one source of truth: the vibration button reads it again on each press.
 */
#include "scenes/PlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "content/Defaults.h"
#include "content/Prefs.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "gameplay/LatencyCalibration.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;

// A failed save is the store's to report; the value stays set for this run.
void Save() { static_cast<void>(engine::PlayerPrefs::Save()); }

// Binds a volume slider to its preference; the figure beside it follows.
void BindVolume(ui::Slider* slider, ui::Text* figure, std::string_view key, float fallback) {
    if (!slider) return;
    slider->minValue = 0.0f;
    slider->maxValue = 1.0f;
    const float stored = engine::PlayerPrefs::GetFloat(key, fallback);
    // A stored NaN or infinity is replaced by the fallback before the clamp, because clamping NaN
    // would give NaN back.
    const float shown = std::clamp(std::isfinite(stored) ? stored : fallback, 0.0f, 1.0f);
    slider->SetValueWithoutNotify(shown);
    // Writes back only a repaired value: 1.7 is stored as 1, while 0.4 is left alone. NaN differs
    // from everything, so it is replaced too.
    if (shown != stored) {
        engine::PlayerPrefs::SetFloat(key, shown);
        Save();
    }
    engine::Ref<ui::Text> text(figure);
    if (figure) figure->text = PlayerSettings::PercentText(shown);
    // The key is a view, so its characters must outlive the subscription. The text is looked up at
    // each change.
    slider->onValueChanged.Subscribe([key, text](float value) {
        engine::PlayerPrefs::SetFloat(key, value);
        Save();
        if (ui::Text* t = text.Get()) t->text = PlayerSettings::PercentText(value);
    });
}

} // namespace

// Without a stored value vibration counts as on.
bool PlayerSettings::VibrationOn() { return engine::PlayerPrefs::GetInt(Prefs::VIBRATION_I, 1) != 0; }

std::string PlayerSettings::PercentText(float volume) {
    // Rounds to the nearest whole number: 0.678 gives \"68%\", and 1.3 is clamped to \"100%\".
    return std::to_string(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100.0f))) + "%";
}

void PlayerSettings::Start() {
    BindVolume(MusicSlider.Get(), MusicValue.Get(), Prefs::LEVEL_SOUND_MAIN_F, Defaults::LEVEL_SOUND_MAIN);
    BindVolume(HitSoundSlider.Get(), HitSoundValue.Get(), Prefs::LEVEL_SOUND_BEAT_F, Defaults::LEVEL_SOUND_BEAT);

    ShowVibration(VibrationOn());
    if (VibrationButton)
        VibrationButton->onClick.Subscribe([self = engine::Ref<PlayerSettings>(this)] {
            const bool on = !VibrationOn();
            engine::PlayerPrefs::SetInt(Prefs::VIBRATION_I, on ? 1 : 0);
            Save();
            // The choice is stored even if the component is gone.
            if (PlayerSettings* settings = self.Get()) settings->ShowVibration(on);
        });

    const std::string device = LatencyCalibration::CurrentDevice();
    if (DelayText) DelayText->text = std::to_string(LatencyCalibration::StoredMs(device)) + " ms";
    if (DeviceText) DeviceText->text = "Output: " + device;
}

void PlayerSettings::ShowVibration(bool on) {
    if (VibrationText) {
        VibrationText->text = on ? "ON" : "OFF";
        VibrationText->color = on ? widgets::palette::kInk : widgets::palette::kDimText;
    }
    if (VibrationButton)
        if (auto* image = VibrationButton->GetComponent<ui::Image>())
            image->color = on ? widgets::palette::kCyan : widgets::palette::kCard;
}

} // namespace scenes
