#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

SpriteRef MakeSprite(std::string name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    return sprite;
}

void Button::Click() {
    if (interactable && isActiveAndEnabled()) onClick.Raise();
}

float Slider::Clamp(float v) const {
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValue(float v) {
    const float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Raise(isOn_);
}

} // namespace engine::ui
