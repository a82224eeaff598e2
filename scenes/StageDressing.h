#pragma once
// The pieces of the level's look, usable on their own (tests and tools build small scenes from them).
#include <initializer_list>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

class FX_Control;

namespace scenes {
namespace visuals {

// Names of what AddGameSceneVisuals adds.
constexpr const char* kSolidMeshName = "Solid"; // under each cube: the mesh the slicer cuts
constexpr const char* kTrackSurfaceName = "TrackSurface";
constexpr const char* kSceneryName = "Scenery";
constexpr const char* kLightName = "Directional Light";
constexpr const char* kPostVolumeName = "PostProcessVolume";
constexpr const char* kStageEffectsName = "StageEffects";

void SetUpLighting(); // light, ambient, fog
void DressCamera(engine::GameObject& camera); // background, post-processing layer, shakes
void BuildTrack(engine::GameObject* track); // floor, lanes, rails; scrolls with `track`
// Pillars with their lamps and arches riding on `track` (each with an FX_respawn), skyline,
// sun; the lamps flash with the bass of `fx` when given.
void BuildScenery(engine::GameObject* track, FX_Control* fx = nullptr);
// The stage effects (AudioSpectrumData and FX_Control on kStageEffectsName) with what only they
// drive: the horizon's glow and the far haze in the palette colour, the sun's rays, the bursts.
FX_Control& BuildStageEffects();
void DressCube(engine::GameObject& cube);
void DressBomb(engine::GameObject& bomb);
void DressHull(engine::GameObject& hull); // a slice fragment: filled by the slicer
void BuildRunner(engine::GameObject& ninja, engine::GameObject* weaponHolder, engine::GameObject* slash);

// Building blocks: a mesh with its materials on `object`, a named child at `at`, a sprite.
engine::render::MeshFilter& Show(engine::GameObject& object, const engine::render::MeshHandle& mesh,
                                 std::initializer_list<engine::render::MaterialHandle> materials);
engine::GameObject& Child(engine::GameObject& parent, const char* name, const glm::vec3& at = glm::vec3(0.0f));
engine::render::SpriteRenderer& Sprite(engine::GameObject& object, const engine::render::MaterialHandle& material,
                                       const glm::vec2& size, const glm::vec4& color, bool billboard);

} // namespace visuals
} // namespace scenes
