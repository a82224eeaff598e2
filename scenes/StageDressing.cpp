// The stage's pieces: light and fog, the camera, the track, the scenery, the stage effects, the targets.
#include "scenes/StageDressing.h"

#include <cmath>
#include <cstdint>

#include "engine/Camera.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shapes.h"
#include "gameplay/FX_Control.h"
#include "gameplay/FX_respawn.h"
#include "gameplay/SliceController.h"
#include "scenes/CameraShake.h"
#include "scenes/StageMaterials.h"
#include "scenes/StageMeshes.h"
#include "scenes/StagePalette.h"
#include "scenes/StageTextures.h"
#include "scenes/TrackScroller.h"

using engine::GameObject;
using engine::render::MaterialHandle;
using engine::render::MeshHandle;
namespace shapes = engine::render::shapes;

namespace scenes {
namespace visuals {
namespace {
// BuildTrack takes every length from these: z runs from -40 to 620, giving a length of 660 and a
// middle of 290, and the floor spans x -2.6 to 2.6. Rails and ground are placed outward from the
// half width, so they follow when it changes.
constexpr float kTrackHalfWidth = 2.6f;
constexpr float kTrackNear = -40.0f;
constexpr float kTrackFar = 620.0f;

// A stable pseudo-random number in [0, 1) from an integer: scenery must look the same every run
// and must not draw from the game's random numbers.
float Hash01(int n) {
    // The arithmetic is unsigned so that the products may wrap around; signed overflow would be
    // undefined. A negative n also converts to a well-defined value.
    std::uint32_t x = static_cast<std::uint32_t>(n) * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is
    // 16777215 / 16777216, so 1 is never reached, as it could be by rounding if all 32 bits were
    // converted.
    return static_cast<float>(x >> 8) / 16777216.0f;
}
} // namespace

// Adds both components without looking for existing ones, so call it once per object. The
// materials keep the order of the list, which must match the order of the mesh's sub-meshes. The
// filter is returned so that a caller can go on from it, as DressBomb does to add a distant mesh.
engine::render::MeshFilter& Show(GameObject& object, const MeshHandle& mesh, std::initializer_list<MaterialHandle> materials) {
    auto& filter = object.AddComponent<engine::render::MeshFilter>();
    filter.mesh = mesh;
    auto& renderer = object.AddComponent<engine::render::MeshRenderer>();
    renderer.materials.assign(materials.begin(), materials.end());
    return filter;
}

// The position is local, so the parent's own position, rotation and scale apply on top of it.
GameObject& Child(GameObject& parent, const char* name, const glm::vec3& at) {
    GameObject& child = GameObject::Create(name, &parent.transform());
    child.transform().SetLocalPosition(at);
    return child;
}

engine::render::SpriteRenderer& Sprite(GameObject& object, const MaterialHandle& material, const glm::vec2& size,
                                       const glm::vec4& color, bool billboard) {
    auto& sprite = object.AddComponent<engine::render::SpriteRenderer>();
    sprite.material = material;
    sprite.size = size;
    sprite.color = color;
    sprite.billboard = billboard;
    return sprite;
}

void SetUpLighting() {
    using engine::render::RenderSettings;
    RenderSettings::fog = true;
    // The same colour as the camera background set in DressCamera, so that what fades into the fog
    // also fades into the backdrop. Change the two together.
    RenderSettings::fogColor = kBackground;
    RenderSettings::fogStartDistance = 25.0f;
    // The far haze in BuildStageEffects stands at z 232, close to this distance. Things farther
    // off, such as the skyline and the sun, turn fog off in their materials to stay visible.
    RenderSettings::fogEndDistance = 230.0f;
    RenderSettings::ambientLight = {0.3f, 0.26f, 0.45f};

    GameObject& light = GameObject::Create(kLightName);
    light.transform().SetEulerAngles({48.0f, -28.0f, 0.0f});
    auto& sun = light.AddComponent<engine::render::Light>();
    sun.color = {1.0f, 0.93f, 0.86f};
    sun.intensity = 1.05f;

    auto& volume = GameObject::Create(kPostVolumeName).AddComponent<engine::render::PostProcessVolume>();
    volume.bloomThreshold = 0.45f;
    volume.bloomIntensity = 0.85f;
    volume.saturation = 1.12f;
    volume.contrast = 1.06f;
    volume.vignette = 0.35f;
}

// Each component is added only if it is absent, so a second call, or a camera that already has
// some of them, gets no duplicates. Without a Camera component the background step is skipped.
void DressCamera(GameObject& cameraObject) {
    if (auto* camera = cameraObject.GetComponent<engine::Camera>()) camera->backgroundColor = kBackground;
    if (!cameraObject.GetComponent<engine::render::CameraOffset>()) cameraObject.AddComponent<engine::render::CameraOffset>();
    if (!cameraObject.GetComponent<engine::render::PostProcessLayer>()) cameraObject.AddComponent<engine::render::PostProcessLayer>();
    if (!cameraObject.GetComponent<CameraShake>()) cameraObject.AddComponent<CameraShake>();
}

// The surface is created without a parent and is not moved with the track; the scrollers get the
// track and a material to work on instead. Floor and ground each have their own material because
// their textures repeat at different lengths.
void BuildTrack(GameObject* track) {
    const float length = kTrackFar - kTrackNear;
    const float middle = (kTrackNear + kTrackFar) * 0.5f;

    // The floor: five lanes of the stripe texture, scrolled with the track.
    MaterialHandle floorMaterial = Lit("TrackFloor", glm::vec4(1.0f), 0.5f);
    floorMaterial->texture = FloorTexture();
    floorMaterial->shininess = 12.0f;
    // Five repeats across, one per lane, and one every 4 units along: 660 / 4 = 165.
    floorMaterial->uvScale = {5.0f, length / 4.0f};
    MeshHandle floor = engine::render::MakeMesh("TrackFloor");
    shapes::AddPlane(*floor, At({0.0f, 0.0f, middle}), {kTrackHalfWidth * 2.0f, length}, glm::vec4(1.0f));
    floor->MarkChanged();
    GameObject& surface = GameObject::Create(kTrackSurfaceName);
    Show(surface, floor, {floorMaterial});
    auto& scroller = surface.AddComponent<TrackScroller>();
    scroller.track = track;
    scroller.material = floorMaterial;

    // The lane lines and the rails glow; they run the whole length, so they need no scrolling.
    MeshHandle lines = engine::render::MakeMesh("LaneLines");
    for (int i = 0; i < 4; ++i) {
        // Gives x = -1.5, -0.5, 0.5 and 1.5, the four borders between five lanes. The lines lie
        // 0.012 above the floor, since planes at the same height would flicker against each other.
        const float x = -1.5f + static_cast<float>(i);
        shapes::AddPlane(*lines, At({x, 0.012f, middle}), {0.035f, length}, kLaneGlow * glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
    }
    lines->MarkChanged();
    Show(Child(surface, "LaneLines"), lines, {Glow("LaneLine", glm::vec4(1.0f), 0.5f)});

    MeshHandle rails = engine::render::MakeMesh("Rails");
    for (int side = -1; side <= 1; side += 2) {
        // With a rail 0.16 wide, its centre 0.08 outside the floor puts the inner face flush with
        // the edge at 2.6 and the outer face at 2.76. Half its height of 0.12 is the y of 0.06, so
        // it stands on the floor.
        const float x = static_cast<float>(side) * (kTrackHalfWidth + 0.08f);
        shapes::AddBox(*rails, At({x, 0.06f, middle}), {0.16f, 0.12f, length}, kNeonPink);
    }
    rails->MarkChanged();
    Show(Child(surface, "Rails"), rails, {Glow("Rail", glm::vec4(1.0f), 0.7f)});

    // The ground on either side, a little lower, in a wide grid that scrolls like the floor.
    MaterialHandle groundMaterial = Lit("Ground", glm::vec4(1.0f), 0.1f);
    groundMaterial->texture = GroundTexture();
    groundMaterial->uvScale = {90.0f / 8.0f, length / 8.0f};
    MeshHandle ground = engine::render::MakeMesh("Ground");
    for (int side = -1; side <= 1; side += 2) {
        // Half the ground's width of 90 is the 45 here, so its inner edge falls at 2.6 + 0.16 =
        // 2.76, right at the rail's outer face.
        const float x = static_cast<float>(side) * (kTrackHalfWidth + 0.16f + 45.0f);
        shapes::AddPlane(*ground, At({x, -0.25f, middle}), {90.0f, length}, glm::vec4(1.0f));
    }
    ground->MarkChanged();
    GameObject& groundObject = Child(surface, "Ground");
    Show(groundObject, ground, {groundMaterial});
    auto& groundScroller = groundObject.AddComponent<TrackScroller>();
    groundScroller.track = track;
    groundScroller.material = groundMaterial;
    // Repeats the 8 of length / 8 in the ground's uvScale; change both together or the scroll no
    // longer fits the texture.
    groundScroller.stripeLength = 8.0f;
}

// Run this before BuildScenery if the lamps are to flash, because the FX_Control returned here is
// what that function registers them with. The spectrum sits on the same object as the control that
// points to it.
FX_Control& BuildStageEffects() {
    GameObject& stage = GameObject::Create(kStageEffectsName);
    auto& spectrum = stage.AddComponent<AudioSpectrumData>();
    auto& fx = stage.AddComponent<FX_Control>();
    fx.aData = &spectrum;
    fx.color1 = kPaletteViolet;
    fx.color2 = kPaletteRose;

    // Beyond the skyline, a glow along the horizon in the palette colour, breathing with the music.
    GameObject& horizon = GameObject::Create("HorizonGlow");
    horizon.transform().SetPosition({0.0f, 8.0f, 560.0f});
    // Starts in the same violet as fx.color1. Fog is off because at z 560 the glow lies far beyond
    // the fog's end at 230.
    fx.sprRecolor.emplace_back(&Sprite(horizon, AdditiveSprite("HorizonGlow", BandTexture("HorizonBand", 0.12f), {3.0f, 3.0f, 3.0f, 1.0f}, false),
                                       {1300.0f, 150.0f}, glm::vec4(kPaletteViolet.r, kPaletteViolet.g, kPaletteViolet.b, 0.2f), false));

    // Where the track meets the fog, a haze in the palette colour.
    GameObject& haze = GameObject::Create("FarHaze");
    haze.transform().SetPosition({0.0f, 3.0f, 232.0f});
    fx.sprRecolorHalf.emplace_back(&Sprite(haze, AdditiveSprite("FarHaze", BandTexture("HazeBand", 0.3f), {0.9f, 0.9f, 0.9f, 1.0f}, false),
                                           {520.0f, 22.0f}, glm::vec4(kPaletteViolet.r, kPaletteViolet.g, kPaletteViolet.b, 0.7f), false));

    // Behind the sun, its rays: they turn, and swell when the music is loud.
    GameObject& rays = GameObject::Create("SunRays");
    // Two units behind the sun, which BuildScenery puts at the same height at z 520; move both
    // together. At 210 against the sun's 120, the rays reach 45 units past it on each side.
    rays.transform().SetPosition({0.0f, 34.0f, 522.0f});
    Sprite(rays, AdditiveSprite("SunRays", RaysTexture(), {1.0f, 0.35f, 0.65f, 1.0f}, false), {210.0f, 210.0f},
           {1.0f, 1.0f, 1.0f, 0.45f}, false);
    // The same object goes into both lists, so it is scaled and turned independently.
    fx.scaleObjs.emplace_back(&rays);
    fx.rotateObject.emplace_back(&rays);

    // On both sides of the track ahead, sparks thrown up on the bass.
    for (int side = -1; side <= 1; side += 2) {
        GameObject& burst = GameObject::Create(side < 0 ? "BassBurstL" : "BassBurstR");
        // Outside the rails, whose outer face is at 2.76. The direction below uses -side, so both
        // fountains lean slightly inward over the track.
        burst.transform().SetPosition({static_cast<float>(side) * 4.4f, 0.0f, 62.0f});
        auto& system = burst.AddComponent<engine::ParticleSystem>();
        system.duration = 0.2f; // shorter than the cool-down: a new burst never cuts the last one short
        auto& sparks = burst.AddComponent<engine::render::ParticleEmitter>();
        sparks.maxParticles = 40;
        // The limit of 40 leaves room for one burst of 22 and 18 more sparks, not for two full
        // bursts alive together.
        sparks.burst = 22;
        sparks.lifetime = 0.75f;
        sparks.speed = 11.0f;
        sparks.direction = {static_cast<float>(-side) * 0.15f, 1.0f, 0.0f};
        sparks.spreadDegrees = 22.0f;
        sparks.gravity = {0.0f, -14.0f, 0.0f};
        sparks.drag = 0.6f;
        sparks.startSize = 0.45f;
        sparks.endSize = 0.08f;
        sparks.startColor = side < 0 ? kNeonPink : kLaneGlow;
        // Alpha falls to 0 while the colour darkens to 60 percent, so the sparks fade out instead
        // of vanishing at the end of their life.
        sparks.endColor = glm::vec4(glm::vec3(side < 0 ? kNeonPink : kLaneGlow) * 0.6f, 0.0f);
        // A different seed for each side keeps the two bursts from being mirror copies.
        sparks.seed = side < 0 ? 0x51a7u : 0x9c3du;
        fx.playEffects.emplace_back(&system);
    }
    return fx;
}

// Both pointers may be null: without a track the scenery is a root object, and without fx the
// lamps are not registered. Skyline and sun are created outside the scenery object, so they do not
// ride on the track.
void BuildScenery(GameObject* track, FX_Control* fx) {
    // The pieces ride on the track; FX_respawn sends each back far ahead once it has passed the
    // avatar. A piece's look sits kLookBehind behind its pivot, so it goes only once it is behind
    // the play view's camera, never while in sight.
    GameObject& scenery = GameObject::Create(kSceneryName, track ? &track->transform() : nullptr);
    constexpr float kLookBehind = 14.0f;
    const float span = FX_respawn::kFarZ - FX_respawn::kPassedZ;
    auto piece = [&](const char* name, const glm::vec3& pivot) -> GameObject& {
        GameObject& p = Child(scenery, name);
        // Sets the world position after the child is attached, so the layout covers the respawn
        // range wherever the track stands at that moment.
        p.transform().SetPosition(pivot);
        p.AddComponent<FX_respawn>().rescale = true;
        return p;
    };

    // Pillars: dark towers with a neon band and a lamp on top, in two rows of varying height.
    MaterialHandle pillarMaterial = Lit("Pillar", glm::vec4(0.16f, 0.13f, 0.3f, 1.0f), 0.35f);
    MaterialHandle bandMaterial = Glow("PillarBand", kNeonPink, 0.8f);
    const MaterialHandle& lampMaterial = SoftGlowMaterial();
    MeshHandle pillar = engine::render::MakeMesh("Pillar");
    // A unit box raised by 0.5 has its base at y 0, so scaling a body by its height makes it grow
    // upward only.
    shapes::AddBox(*pillar, At({0.0f, 0.5f, 0.0f}), {1.0f, 1.0f, 1.0f}, glm::vec4(1.0f));
    MeshHandle band = engine::render::MakeMesh("PillarBand");
    // The bands are slightly wider than the box so that their faces stand clear of its sides.
    // Their heights are fractions of the pillar: at height 10 this one is centred at 9.3 and is
    // 0.3 thick.
    shapes::AddBox(*band, At({0.0f, 0.93f, 0.0f}), {1.08f, 0.03f, 1.08f}, glm::vec4(1.0f));
    shapes::AddBox(*band, At({0.0f, 0.78f, 0.0f}), {1.06f, 0.012f, 1.06f}, glm::vec4(1.0f));
    // The band becomes the second sub-mesh, matching its place in the material list given to Show
    // below.
    AppendSubMesh(*pillar, *band);
    pillar->MarkChanged();

    constexpr int kPerSide = 35;
    const float spacing = span / kPerSide;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < kPerSide; ++i) {
            // Left pillars get even numbers and right ones odd, 0 to 69 in all. The offsets 101
            // and 202, and those from 300 up in the skyline, keep the ranges apart, so no two
            // properties share a hash input.
            const int n = i * 2 + (side > 0 ? 1 : 0);
            const float height = 3.0f + 9.0f * Hash01(n);
            const float width = 1.0f + 0.8f * Hash01(n + 101);
            // The distance from the centre is 5.2 to 8.7 and half a body is at most 0.9 wide, so
            // pillars stay clear of the rails.
            const float x = static_cast<float>(side) * (5.2f + 3.5f * Hash01(n + 202));
            // The right row is shifted by half a spacing so that the towers alternate. Its last
            // one, i = 34, gets 34 + 0.5 + 0.5 = 35 spacings and lands exactly on kFarZ.
            const float z = FX_respawn::kPassedZ + spacing * (static_cast<float>(i) + 0.5f + 0.5f * static_cast<float>(side > 0));
            GameObject& p = piece("Pillar", {x, -0.25f, z});
            GameObject& body = Child(p, "Body", {0.0f, 0.0f, -kLookBehind});
            body.transform().SetLocalScale({width, height, width});
            Show(body, pillar, {pillarMaterial, bandMaterial});
            // The lamp hangs from the piece, not from the body, whose uneven scale would stretch
            // it.
            GameObject& lamp = Child(p, "Lamp", {0.0f, height + 0.35f, -kLookBehind});
            // Alpha starts at 0, so a lamp is dark until fx, through lightPower, drives it.
            auto& light = Sprite(lamp, lampMaterial, glm::vec2(1.1f + width * 0.5f), glm::vec4(glm::vec3(kNeonPink), 0.0f), true);
            if (fx) fx->lightPower.emplace_back(&light);
        }
    }

    // Neon arches over the track.
    MeshHandle arch = engine::render::MakeMesh("Arch");
    // Half a ring, with a radius of 4.6 that clears the rails on both sides.
    shapes::AddTorus(*arch, glm::mat4(1.0f), 4.6f, 0.1f, 40, 6, kLaneGlow, 180.0f);
    arch->MarkChanged();
    MaterialHandle archMaterial = Glow("Arch", glm::vec4(1.0f), 0.7f);
    constexpr int kArches = 10;
    for (int i = 0; i < kArches; ++i) {
        // The added 0.5 centres each arch in its tenth of the span: the first is at 5 percent, the
        // last at 95.
        GameObject& p = piece("Arch", {0.0f, 0.0f, FX_respawn::kPassedZ + span * (static_cast<float>(i) + 0.5f) / kArches});
        Show(Child(p, "Body", {0.0f, 0.0f, -kLookBehind}), arch, {archMaterial});
    }

    // Far away and unfogged: a skyline of dark blocks in front of a banded sun.
    MeshHandle skyline = engine::render::MakeMesh("Skyline");
    for (int i = 0; i < 48; ++i) {
        // Blocks step by about 10.8 units with a shift of up to 6.5, so the row is uneven but
        // stays in order.
        const float x = -260.0f + 520.0f * (static_cast<float>(i) + Hash01(i + 300) * 0.6f) / 48.0f;
        // Leaves an opening in front of the sun. Only the block's centre is tested, so a neighbour
        // may still reach in by half its width.
        if (std::abs(x) < 6.0f) continue;
        // Multiplying two hashes favours low values, giving many low blocks and a few tall ones,
        // from 14 up to just under 74.
        const float h = 14.0f + 60.0f * Hash01(i + 400) * Hash01(i + 500);
        const float w = 8.0f + 10.0f * Hash01(i + 600);
        shapes::AddBox(*skyline, At({x, h * 0.5f - 1.0f, 430.0f + 30.0f * Hash01(i + 700)}), {w, h, 6.0f},
                       glm::vec4(0.075f, 0.05f, 0.16f, 1.0f));
    }
    skyline->MarkChanged();
    MaterialHandle skylineMaterial = engine::render::MakeMaterial("Skyline", engine::render::Shading::Unlit, glm::vec4(1.0f));
    skylineMaterial->fog = false;
    GameObject& skylineObject = GameObject::Create("Skyline");
    // Show has just added the MeshRenderer to this object, so the lookup finds it.
    Show(skylineObject, skyline, {skylineMaterial}).gameObject().GetComponent<engine::render::MeshRenderer>()->frustumCulling = false;

    MaterialHandle sunMaterial = engine::render::MakeMaterial("Sun", engine::render::Shading::Unlit, glm::vec4(1.0f));
    sunMaterial->blend = engine::render::BlendMode::Alpha;
    // Without this, the transparent parts of the sun's square would write depth and could hide the
    // rays behind it.
    sunMaterial->depthWrite = false;
    sunMaterial->fog = false;
    sunMaterial->texture = SunTexture();
    sunMaterial->emission = 0.4f;
    sunMaterial->cull = engine::render::CullMode::None;
    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetPosition({0.0f, 34.0f, 520.0f});
    auto& sunSprite = sun.AddComponent<engine::render::SpriteRenderer>();
    sunSprite.material = sunMaterial;
    sunSprite.size = {120.0f, 120.0f};
    sunSprite.billboard = false;
}

// The mesh goes on a child so that the slicer can handle it apart from the cube. Add the
// SliceController before calling this, or it is not given its solid mesh and inside material.
void DressCube(GameObject& cube) {
    GameObject& solid = Child(cube, kSolidMeshName);
    Show(solid, CubeMesh(), {CubeMaterial()});
    if (auto* slicer = cube.GetComponent<SliceController>()) {
        slicer->solidMesh = &solid;
        slicer->insideMaterial = CubeInsideMaterial();
    }
}

void DressBomb(GameObject& bomb) {
    auto& filter = Show(bomb, BombMesh(), {BombMaterial(), BombGlowMaterial()});
    // The distant mesh is drawn with the same renderer, so its sub-meshes must fit the same two
    // materials in the same order.
    filter.lods.push_back({45.0f, BombFarMesh()});
    GameObject& ember = Child(bomb, "Ember", {-0.03f, 0.46f, 0.0f});
    auto& glow = ember.AddComponent<engine::render::SpriteRenderer>();
    glow.material = SoftGlowMaterial();
    glow.color = {1.0f, 0.6f, 0.2f, 0.9f};
    glow.size = {0.4f, 0.4f};
}

// Each hull gets a new mesh of its own, because the slicer fills it and a shared one would change
// other fragments too. The outer material comes first and the cut face second.
void DressHull(GameObject& hull) {
    auto& filter = hull.AddComponent<engine::render::MeshFilter>();
    filter.mesh = engine::render::MakeMesh(hull.name());
    auto& renderer = hull.AddComponent<engine::render::MeshRenderer>();
    renderer.materials = {CubeMaterial(), CubeInsideMaterial()};
}

} // namespace visuals
} // namespace scenes
