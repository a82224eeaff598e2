#pragma once
// The gems counter as every screen shows it: a gem, the balance (counting up when it grows)
// and a "+" that opens the gems shop. The counter is the object "GemsCounter", its number the
// child "GemsLabel" (with a CounterAnimator), its button the child "AddGemButton"; a
// UI::GemsViewManager on the counter keeps the number current.
#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace scenes {

// Width and height of the counter, in canvas units of a 1080 x 1920 canvas.
inline constexpr glm::vec2 kGemsCounterSize{320.0f, 96.0f};

// A counter under `parent`: its `anchor` point (0..1 on each axis) sits `position` away from the
// same point of the parent, as RectTransform::Pin places it.
engine::GameObject& BuildGemsCounter(engine::GameObject& parent, glm::vec2 anchor, glm::vec2 position);

} // namespace scenes
