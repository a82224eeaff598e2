#pragma once
// The card of a level in a list (the level list, the results panel's suggestions): the
// template every card is a copy of, with its LevelViewManager wired to its parts; and the
// level list's part for the player's own songs: their heading and their card.
namespace engine {
class GameObject;
}

namespace scenes {

constexpr float kLevelCardHeight = 260.0f;

constexpr const char* kMySongViewName = "MySongView";
constexpr const char* kMySongsHeadingName = "MySongsHeading";

// Builds the template under `parent`, inactive, named kLevelViewName.
engine::GameObject& BuildLevelCardTemplate(engine::GameObject& parent);
// The card of one of the player's own songs (MySongCard), inactive, named kMySongViewName.
engine::GameObject& BuildMySongCardTemplate(engine::GameObject& parent);
// The "MY SONGS" heading with its hint line and the button that opens the songs folder,
// inactive, named kMySongsHeadingName.
engine::GameObject& BuildMySongsHeadingTemplate(engine::GameObject& parent);

} // namespace scenes
