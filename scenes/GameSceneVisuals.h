#pragma once
// The level's look: the lit track with its five lanes receding into fog, the scenery on both
// sides (sent back down the track once past the avatar), the stage effects that make it react
// to the music, the cubes (with a material of their own for cut faces) and the bombs, the
// runner with its blade, the light, the fog, the glow and the camera's shakes.
//
// AddGameSceneVisuals runs at the end of building "GameScene": it finds the scene's objects by
// name and attaches meshes, materials and the procedural animations; anything it does not
// find is logged ("Can't find ...") and skipped. The cube and bomb templates are dressed
// before the pools copy them, so every pooled target shares one mesh and one material and is
// drawn in one instanced batch.
#include <array>

#include <glm/glm.hpp>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

class FX_Control;

namespace scenes {

void AddGameSceneVisuals();

namespace visuals {

// Names of what AddGameSceneVisuals adds.
constexpr const char* kSolidMeshName = "Solid"; // under each cube: the mesh the slicer cuts
constexpr const char* kTrackSurfaceName = "TrackSurface";
constexpr const char* kSceneryName = "Scenery";
constexpr const char* kLightName = "Directional Light";
constexpr const char* kPostVolumeName = "PostProcessVolume";
constexpr const char* kStageEffectsName = "StageEffects";

// Shared looks, made once per process.
const engine::render::MaterialHandle& CubeMaterial();
const engine::render::MaterialHandle& CubeInsideMaterial(); // the faces a cut opens
const engine::render::MaterialHandle& BombMaterial();
const engine::render::MaterialHandle& BombGlowMaterial();
const engine::render::MeshHandle& CubeMesh();
const engine::render::MeshHandle& BombMesh();
const glm::vec4& BackgroundColor();

// The pieces, usable on their own (tests and tools build small scenes from them).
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

// Scrolls the floor's stripes with the track root, so that the floor looks endless.
class TrackScroller : public engine::Cloneable<TrackScroller> {
public:
    engine::Ref<engine::GameObject> track;
    engine::render::MaterialHandle material;
    float stripeLength = 4.0f; // world units of one repeat of the floor texture
    void LateUpdate() override;
};

// The runner's procedural clips, driven by the Animator on the same object:
// "Idle" and "Fail" on layer 0, running while the bool "PlayerRun" is set (unless failed), and
// the swings "Attack" / "AttackInverse" on layer 1 over the upper body. Poses blend over a few
// frames. The blade's holder follows the right hand.
class RunnerRig : public engine::Cloneable<RunnerRig> {
public:
    enum Joint {
        Root,
        Hips,
        Torso,
        Head,
        ShoulderL,
        ElbowL,
        ShoulderR,
        ElbowR,
        WristR,
        ThighL,
        KneeL,
        ThighR,
        KneeR,
        kJointCount
    };
    struct Pose {
        std::array<glm::vec3, kJointCount> euler{}; // local Euler degrees per joint
        float rootHeight = 0.0f; // extra height of the whole body
    };

    std::array<engine::Ref<engine::GameObject>, kJointCount> joints;
    engine::Ref<engine::GameObject> weaponHolder; // follows the right wrist
    float runCycleSeconds = 0.5f;
    float swingSeconds = 0.32f;
    float blendRate = 14.0f; // per second

    const Pose& pose() const { return pose_; }
    // The pose the clips ask for this frame, before blending.
    Pose TargetPose() const;

    void Start() override;
    void LateUpdate() override;

private:
    void Apply();
    Pose base_; // the blended body pose, before the swing is laid over it
    Pose pose_;
    float clock_ = 0.0f;
    float baseRootY_ = 0.0f;
};

// The camera's clips "shake1", "shake2" and "failed": when its Animator is enabled, a pending
// trigger is consumed and plays a decaying shake written to the CameraOffset beside it, so the
// game's own camera moves are never touched.
class CameraShake : public engine::Cloneable<CameraShake> {
public:
    struct Clip {
        float seconds = 0.3f;
        float move = 0.08f; // world units at the start
        float turn = 0.8f; // degrees at the start
        float frequency = 26.0f;
        float dip = 0.0f; // a drop of the view, world units, easing back
    };
    Clip shake1{0.25f, 0.07f, 0.6f, 28.0f, 0.0f};
    Clip shake2{0.3f, 0.11f, 1.2f, 24.0f, 0.0f};
    Clip failed{0.9f, 0.3f, 3.5f, 18.0f, 0.35f};

    bool playing() const { return time_ < active_.seconds; }
    void LateUpdate() override;

private:
    void Begin(const Clip& clip);
    Clip active_{0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    float time_ = 0.0f;
    engine::Ref<engine::render::CameraOffset> offset_;
};

} // namespace visuals
} // namespace scenes
