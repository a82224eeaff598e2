#pragma once
// The card of a level in a list (the level list, the results panel's suggestions): the
// template every card is a copy of, with its LevelViewManager wired to its parts.
namespace engine {
class GameObject;
}

namespace scenes {

constexpr float kLevelCardHeight = 260.0f;

// Builds the template under `parent`, inactive, named kLevelViewName.
engine::GameObject& BuildLevelCardTemplate(engine::GameObject& parent);

} // namespace scenes
