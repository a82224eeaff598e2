#pragma once
// Retained UI controls as scene components. Each keeps the state a player sees (text, image,
// value, whether it can be pressed); "shown" is the object being active. The renderer draws
// them; tests and headless runs read them.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine::ui {

// A named image, optionally backed by a texture the renderer owns.
struct Sprite {
    std::string name;
    std::shared_ptr<void> texture;
};
using SpriteRef = std::shared_ptr<const Sprite>;
SpriteRef MakeSprite(std::string name);

class Text : public Cloneable<Text> {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float fontSize = 48.0f;
    bool bold = false;
};

class Image : public Cloneable<Image> {
public:
    SpriteRef sprite;
    glm::vec4 color{1.0f};
    float fillAmount = 1.0f;
};

class RawImage : public Cloneable<RawImage> {
public:
    std::shared_ptr<void> texture;
    glm::vec4 color{1.0f};
};

class Selectable : public Component {
public:
    bool interactable = true;
};

class Button : public Cloneable<Button, Selectable> {
public:
    Event<> onClick;
    // A press released over the button: what the input layer calls.
    void Click();
};

class Slider : public Cloneable<Slider, Selectable> {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float value() const { return value_; }
    float normalizedValue() const;
    void SetValue(float v);                 // clamps, rounds for whole numbers, raises on change
    void SetValueWithoutNotify(float v);

private:
    float Clamp(float v) const;
    float value_ = 0.0f;
};

class Toggle : public Cloneable<Toggle, Selectable> {
public:
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);

private:
    bool isOn_ = false;
};

} // namespace engine::ui
