/*
 * Ties one stored preference to a slider or a toggle. The value type picks which control is read,
 * how the value is stored and which widgets are hidden. Loading, resetting and editing all go
 * through the control, whose change event leads to OnValueChanged: it redraws the title, then
 * writes and saves. The control is thus the single source of the current value, and the row keeps
 * no copy of it.
 */
#include "gameplay/SettingController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Ui.h"

using engine::PlayerPrefs;

namespace {

// Equal within float precision: relative to the larger magnitude, with a floor near zero.
bool Approximately(float a, float b) {
    // At 50 the tolerance is 0.00005. Below a magnitude of about 0.95 the fixed floor, near
    // 0.00000095, takes over, so values close to zero can still match.
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}

void Show(engine::Component* component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}

} // namespace

std::string SettingController::FormatValue(float value) {
    std::ostringstream out;
    // Without this the stream follows the global locale, which may print a decimal comma or group
    // the digits.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Asks for both the slider and the toggle whatever the type, because Start sets up and subscribes
// to both before it looks at the type.
bool SettingController::HasControls() const {
    return mSlider && mToggle && mResetButton && TitleText && DescriptionText && MinValueText && MaxValueText;
}

void SettingController::Start() {
    if (!HasControls()) {
        Log::Debug(TAG, "Can't set up the row of {0}: its controls are missing", mParamName);
        return;
    }
    engine::ui::Slider& slider = *mSlider;
    engine::ui::Toggle& toggle = *mToggle;

    // The range goes in before any value, since the slider clamps a value to the range it has at
    // that moment.
    slider.minValue = mMinValue;
    slider.maxValue = mMaxValue;
    slider.wholeNumbers = mType == ValueType::Int;

    subscriptions_.list.push_back(engine::Subscribe(slider.onValueChanged, [this](float) { OnValueChanged(); }));
    subscriptions_.list.push_back(engine::Subscribe(toggle.onValueChanged, [this](bool) { OnValueChanged(); }));

    switch (mType) {
    case ValueType::Int: {
        const int fallback = static_cast<int>(mDefaultValue);
        MinValueText->text = std::to_string(static_cast<int>(mMinValue));
        MaxValueText->text = std::to_string(static_cast<int>(mMaxValue));
        slider.SetValue(static_cast<float>(PlayerPrefs::GetInt(mParamName, fallback)));
        Show(&toggle, false);
        break;
    }
    case ValueType::Float: {
        MinValueText->text = FormatValue(mMinValue);
        MaxValueText->text = FormatValue(mMaxValue);
        // The slider holds a stored value to its range but takes a NaN as it is.
        const float stored = PlayerPrefs::GetFloat(mParamName, mDefaultValue);
        slider.SetValue(std::isnan(stored) ? mDefaultValue : stored);
        Show(&toggle, false);
        break;
    }
    // The toggle carries its own caption, so the separate title is hidden together with the slider
    // and its range ends.
    case ValueType::Bool: {
        Show(&toggle, true);
        Show(MinValueText.Get(), false);
        Show(MaxValueText.Get(), false);
        Show(&slider, false);
        Show(TitleText.Get(), false);
        const int fallback = mDefaultValue >= 0.5f ? 1 : 0;
        // Exactly 1 means on; another stored number, such as 2, reads as off.
        toggle.SetIsOn(PlayerPrefs::GetInt(mParamName, fallback) == 1);
        break;
    }
    }

    subscriptions_.list.push_back(engine::Subscribe(mResetButton->onClick, [this] {
        if (!HasControls()) return;
        if (mType == ValueType::Bool) {
            mToggle->SetIsOn(mDefaultValue > 0.5f);
        } else {
            mSlider->SetValue(mDefaultValue);
        }
    }));

    DescriptionText->text = mDescription;
    // Draws the title even when loading left the control as it was and raised no change.
    UpdateTitle();
}

// The handlers capture this row, so they must not outlive it.
void SettingController::OnDestroy() { subscriptions_.list.clear(); }

void SettingController::OnValueChanged() {
    if (!HasControls()) return;
    UpdateTitle();
    switch (mType) {
    case ValueType::Int:
        // The slider is limited to whole numbers for this type, so the cast loses nothing.
        PlayerPrefs::SetInt(mParamName, static_cast<int>(mSlider->value()));
        break;
    case ValueType::Float:
        PlayerPrefs::SetFloat(mParamName, mSlider->value());
        break;
    case ValueType::Bool:
        PlayerPrefs::SetInt(mParamName, mToggle->isOn() ? 1 : 0);
        break;
    }
    // A refused save is only logged: the control and the title keep the new value.
    if (!PlayerPrefs::Save()) Log::Debug(TAG, "Can't save {0}: the preference store refused the write", mParamName);
}

// Dereferences the controls unchecked, so the caller must have passed HasControls, as UpdateTitle
// does.
bool SettingController::IsDefault() const {
    if (mType == ValueType::Bool) {
        const bool on = mToggle->isOn();
        return (!on && mDefaultValue < 0.5f) || (on && mDefaultValue > 0.5f);
    }
    return Approximately(mSlider->value(), mDefaultValue);
}

void SettingController::UpdateTitle() {
    if (!HasControls()) return;
    // With the title "value" and a default of 50, the slider gives a plain "value: 50" but a bold
    // "value: 60".
    const bool emphasised = !IsDefault();
    switch (mType) {
    case ValueType::Int:
        TitleText->text = mTitle + ": " + std::to_string(static_cast<int>(mSlider->value()));
        TitleText->bold = emphasised;
        break;
    case ValueType::Float:
        TitleText->text = mTitle + ": " + FormatValue(mSlider->value());
        TitleText->bold = emphasised;
        break;
    case ValueType::Bool:
        // This label belongs to the toggle and HasControls does not cover it, hence its own null
        // test.
        if (engine::ui::Text* label = mToggle->label.Get()) {
            label->text = mTitle + " (" + (mToggle->isOn() ? "Вкл" : "Выкл") + ")";
            label->bold = emphasised;
        }
        break;
    }
}
