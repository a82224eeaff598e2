#pragma once
// One row of the tuning panel: a preference edited with a slider (Int, Float) or a toggle
// (Bool), with its range ends, its title showing the current value, its description and a
// reset button.
//
// Lifecycle:
//   creation     the panel copies the row template and fills in mParamName ... mType;
//   Start        sets up the slider's range, subscribes OnValueChanged to the slider and the
//                toggle, then puts the stored value into the control, so a stored value outside
//                the range is written back clamped; wires the reset button and the texts;
//   every change of the control (by the player, the reset button or code) stores the value
//                and saves the preference store at once;
//   OnDestroy    drops the subscriptions.
// Main thread only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
class Slider;
class Button;
class Toggle;
} // namespace engine::ui

enum class ValueType : int {
    Int = 0,
    Float = 1,
    Bool = 2
};

class SettingController : public engine::Cloneable<SettingController> {
public:
    static constexpr const char* TAG = "SettingController";

    engine::Ref<engine::ui::Text> MinValueText;
    engine::Ref<engine::ui::Text> MaxValueText;
    engine::Ref<engine::ui::Text> TitleText;
    engine::Ref<engine::ui::Text> DescriptionText;
    engine::Ref<engine::ui::Slider> mSlider;
    engine::Ref<engine::ui::Button> mResetButton;
    engine::Ref<engine::ui::Toggle> mToggle;
    static auto References() {
        using C = SettingController;
        return std::tuple(&C::MinValueText, &C::MaxValueText, &C::TitleText, &C::DescriptionText, &C::mSlider,
                          &C::mResetButton, &C::mToggle);
    }

    std::string mParamName = "TEST_VALUE";
    std::string mTitle = "value";
    std::string mDescription = "Test Description";
    float mMinValue = 0.0f;
    float mMaxValue = 100.0f;
    float mDefaultValue = 50.0f;
    ValueType mType = ValueType::Int;

    void Start() override;
    void OnDestroy() override;

    // Shows the new value in the title and stores it.
    void OnValueChanged();
    // The title with the current value, bold while the value differs from the default.
    void UpdateTitle();

    // How the row shows a number: the shortest of the usual six significant digits ("5.3",
    // "500", "0.45").
    static std::string FormatValue(float value);

private:
    bool HasControls() const;
    bool IsDefault() const;

    // Subscriptions belong to one row; a copy made from the template starts with none.
    struct Subscriptions {
        Subscriptions() = default;
        Subscriptions(const Subscriptions&) {}
        std::vector<engine::Subscription> list;
    };
    Subscriptions subscriptions_;
};
