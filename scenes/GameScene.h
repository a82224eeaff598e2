#pragma once
// Builds "GameScene": the camera, the avatar, the track with its pools, the song and the
// level's UI, wired to the GameManager.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (the renderer, tests) looks up.
constexpr const char* kTrackName = "Track";
constexpr const char* kPlayerName = "Player";

// How far down the track the run-up starts: the song begins when the track passes 0.
constexpr float kTrackStartOffset = 10.0f;

void BuildGameScene(engine::Scene& scene);
void RegisterGameScene();

} // namespace scenes
