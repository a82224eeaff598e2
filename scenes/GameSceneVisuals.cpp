#include "scenes/GameSceneVisuals.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "diagnostics/Log.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"
#include "gameplay/FX_Control.h"
#include "gameplay/FX_respawn.h"
#include "gameplay/SliceController.h"

using engine::GameObject;
using engine::render::MaterialHandle;
using engine::render::MeshHandle;
namespace shapes = engine::render::shapes;

namespace scenes {
namespace visuals {
namespace {
constexpr const char* TAG = "GameSceneVisuals";

// The palette: a night track in violet and cyan, cubes in hot pink, bombs in soot and ember.
const glm::vec4 kBackground{0.045f, 0.035f, 0.11f, 1.0f}; // kPaletteViolet at a fifth
const glm::vec4 kCubePink{0.98f, 0.22f, 0.55f, 1.0f};
const glm::vec4 kCubeEdge{1.0f, 0.62f, 0.82f, 1.0f};
const glm::vec4 kCubeInside{1.0f, 0.86f, 0.93f, 1.0f};
const glm::vec4 kBombBody{0.09f, 0.09f, 0.11f, 1.0f};
const glm::vec4 kBombSpike{0.32f, 0.32f, 0.36f, 1.0f};
const glm::vec4 kEmber{1.0f, 0.55f, 0.12f, 1.0f};
const glm::vec4 kDanger{1.0f, 0.12f, 0.08f, 1.0f};
const glm::vec4 kLaneGlow{0.25f, 0.9f, 1.0f, 1.0f};
const glm::vec4 kNeonPink{1.0f, 0.25f, 0.85f, 1.0f};
// The stage's two palette colours; the background and the fog are the one in use at a fifth, so
// the first is the night's violet and the second turns it to a deep rose.
const glm::vec4 kPaletteViolet{0.225f, 0.175f, 0.55f, 1.0f};
const glm::vec4 kPaletteRose{0.6f, 0.1f, 0.42f, 1.0f};
constexpr float kTrackHalfWidth = 2.6f;
constexpr float kTrackNear = -40.0f;
constexpr float kTrackFar = 620.0f;

// A stable pseudo-random number in [0, 1) from an integer: scenery must look the same every run
// and must not draw from the game's random numbers.
float Hash01(int n) {
    std::uint32_t x = static_cast<std::uint32_t>(n) * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return static_cast<float>(x >> 8) / 16777216.0f;
}

MaterialHandle Lit(const char* name, const glm::vec4& color, float specular = 0.25f, float emission = 0.0f) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Lit, color);
    m->specular = specular;
    m->emission = emission;
    return m;
}

MaterialHandle Glow(const char* name, const glm::vec4& color, float emission = 0.6f) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Unlit, color);
    m->emission = emission;
    return m;
}

engine::render::MeshFilter& Show(GameObject& object, const MeshHandle& mesh, std::initializer_list<MaterialHandle> materials) {
    auto& filter = object.AddComponent<engine::render::MeshFilter>();
    filter.mesh = mesh;
    auto& renderer = object.AddComponent<engine::render::MeshRenderer>();
    renderer.materials.assign(materials.begin(), materials.end());
    return filter;
}

GameObject& Child(GameObject& parent, const char* name, const glm::vec3& at = glm::vec3(0.0f)) {
    GameObject& child = GameObject::Create(name, &parent.transform());
    child.transform().SetLocalPosition(at);
    return child;
}

glm::mat4 At(const glm::vec3& p, const glm::vec3& eulerDegrees = glm::vec3(0.0f)) {
    return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(engine::EulerToQuat(eulerDegrees));
}

// Floor texture: one lane wide and one stripe long, dark with thin violet seams.
engine::render::TextureHandle FloorTexture() {
    auto texture = engine::render::MakeTexture("TrackFloor", 128, 128);
    texture->slanted = true;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 128.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 128.0f;
            glm::vec3 c = glm::mix(glm::vec3(0.085f, 0.075f, 0.16f), glm::vec3(0.11f, 0.09f, 0.2f), std::abs(u - 0.5f) * 2.0f);
            const float seam = std::max(v < 0.035f ? 1.0f : 0.0f, (u < 0.02f || u > 0.98f) ? 0.6f : 0.0f);
            c = glm::mix(c, glm::vec3(0.45f, 0.3f, 0.85f), seam);
            texture->SetPixel(x, y, glm::vec4(c, 1.0f));
        }
    }
    return texture;
}

// The ground beside the track: a wide, faint grid. Not slanted: anisotropic filtering over the
// largest surface of the frame would cost more than the rest of the scene for a faint grid.
engine::render::TextureHandle GroundTexture() {
    auto texture = engine::render::MakeTexture("Ground", 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool line = x < 2 || y < 2;
            const glm::vec3 c = line ? glm::vec3(0.3f, 0.1f, 0.42f) : glm::vec3(0.05f, 0.04f, 0.1f);
            texture->SetPixel(x, y, glm::vec4(c, 1.0f));
        }
    }
    return texture;
}

// A setting sun cut by bands, fading from gold at the top to pink at the bottom.
engine::render::TextureHandle SunTexture() {
    constexpr int kSize = 256;
    auto texture = engine::render::MakeTexture("Sun", kSize, kSize, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f, (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f);
            const float r = glm::length(p);
            const float t = (p.y + 1.0f) * 0.5f; // 0 bottom, 1 top
            const glm::vec3 c = glm::mix(glm::vec3(1.0f, 0.18f, 0.55f), glm::vec3(1.0f, 0.85f, 0.3f), t);
            float a = std::clamp((1.0f - r) * 60.0f, 0.0f, 1.0f);
            if (p.y < 0.1f) {
                const float band = std::fmod((0.1f - p.y) * 9.0f, 1.0f);
                if (band < 0.15f + (0.1f - p.y) * 0.35f) a = 0.0f;
            }
            texture->SetPixel(x, y, glm::vec4(c, a));
        }
    }
    return texture;
}

// A round glow, white, fading to nothing at its rim.
const engine::render::TextureHandle& SoftDotTexture() {
    static const engine::render::TextureHandle dot = [] {
        auto texture = engine::render::MakeTexture("SoftDot", 32, 32, glm::vec4(0.0f));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float d = glm::length(glm::vec2(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f)) / 16.0f;
                const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, a * a));
            }
        texture->wrap = engine::render::TextureWrap::Clamp;
        return texture;
    }();
    return dot;
}

// A band of light, white: strongest along `peak` (0 bottom, 1 top), fading to nothing above and
// below it, and toward both ends.
engine::render::TextureHandle BandTexture(const char* name, float peak) {
    auto texture = engine::render::MakeTexture(name, 64, 64, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 64.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 64.0f;
            const float across = v < peak ? v / std::max(peak, 1e-3f) : (1.0f - v) / std::max(1.0f - peak, 1e-3f);
            const float along = std::clamp(std::sin(u * glm::pi<float>()) * 1.6f, 0.0f, 1.0f);
            texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, across * across * along));
        }
    }
    return texture;
}

// Rays round a centre, white, soft at their edges and fading outward; a hole where the sun sits.
engine::render::TextureHandle RaysTexture() {
    constexpr int kSize = 128;
    constexpr int kRays = 14;
    auto texture = engine::render::MakeTexture("SunRays", kSize, kSize, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f, (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f);
            const float r = glm::length(p);
            const float wedge = 0.5f + 0.5f * std::cos(std::atan2(p.y, p.x) * kRays);
            const float a = std::pow(wedge, 3.0f) * std::clamp((1.0f - r) * 2.5f, 0.0f, 1.0f) * std::clamp((r - 0.45f) * 8.0f, 0.0f, 1.0f);
            texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, a));
        }
    }
    return texture;
}

MaterialHandle AdditiveSprite(const char* name, const engine::render::TextureHandle& texture, const glm::vec4& color,
                              bool fog) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Unlit, color);
    m->blend = engine::render::BlendMode::Additive;
    m->depthWrite = false;
    m->cull = engine::render::CullMode::None;
    m->fog = fog;
    m->texture = texture;
    return m;
}

// The round glows of the pillars' lamps and the bombs' embers: one look, so all go in one draw.
const MaterialHandle& SoftGlowMaterial() {
    static const MaterialHandle m = [] {
        MaterialHandle glow = AdditiveSprite("SoftGlow", SoftDotTexture(), glm::vec4(1.0f), true);
        glow->queue = 1; // added light needs no depth order: after the rest of the blended things
        return glow;
    }();
    return m;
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

MeshHandle MakeCubeMesh() {
    MeshHandle mesh = engine::render::MakeMesh("Cube");
    shapes::AddBeveledBox(*mesh, glm::mat4(1.0f), glm::vec3(0.6f), 0.12f, kCubePink);
    // The bevels catch the light in a paler pink: colour every vertex not on a main face.
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        const glm::vec3 n = glm::abs(mesh->normals[i]);
        if (std::max({n.x, n.y, n.z}) < 0.99f) mesh->colors[i] = kCubeEdge;
    }
    mesh->MarkChanged();
    return mesh;
}

MeshHandle MakeBombMesh(bool detailed) {
    MeshHandle mesh = engine::render::MakeMesh(detailed ? "Bomb" : "BombFar");
    const int rings = detailed ? 14 : 7;
    const int segments = detailed ? 20 : 10;
    shapes::AddSphere(*mesh, glm::mat4(1.0f), 0.3f, rings, segments, kBombBody);
    if (detailed) {
        // Spikes all round, on a slightly tilted grid so no two rows line up.
        for (int ring = 0; ring < 3; ++ring) {
            const float pitch = -40.0f + 40.0f * static_cast<float>(ring);
            const int count = ring == 1 ? 8 : 6;
            for (int k = 0; k < count; ++k) {
                const float yaw = 360.0f * static_cast<float>(k) / static_cast<float>(count) + 22.5f * static_cast<float>(ring);
                const glm::mat4 at = glm::mat4_cast(engine::EulerToQuat({0.0f, yaw, 0.0f})) *
                                     glm::mat4_cast(engine::EulerToQuat({0.0f, 0.0f, -90.0f + pitch})) *
                                     glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.26f, 0.0f));
                shapes::AddCylinder(*mesh, at, 0.055f, 0.0f, 0.16f, 6, kBombSpike);
            }
        }
        shapes::AddCylinder(*mesh, At({0.0f, 0.26f, 0.0f}), 0.09f, 0.09f, 0.07f, 10, kBombSpike); // the fuse's cap
        shapes::AddCylinder(*mesh, At({0.0f, 0.32f, 0.0f}, {0.0f, 0.0f, 14.0f}), 0.022f, 0.018f, 0.13f, 6,
                            glm::vec4(0.45f, 0.33f, 0.2f, 1.0f));
    }
    // Second sub-mesh: the glowing parts (ember at the fuse's tip, warning band round the middle).
    std::vector<std::uint32_t> glow;
    MeshHandle glowParts = engine::render::MakeMesh("BombGlow");
    shapes::AddSphere(*glowParts, At({-0.03f, 0.45f, 0.0f}), 0.05f, 5, 8, kEmber);
    shapes::AddTorus(*glowParts, glm::mat4_cast(engine::EulerToQuat({90.0f, 0.0f, 0.0f})), 0.302f, 0.022f,
                     detailed ? 28 : 14, 5, kDanger);
    const auto base = static_cast<std::uint32_t>(mesh->positions.size());
    mesh->positions.insert(mesh->positions.end(), glowParts->positions.begin(), glowParts->positions.end());
    mesh->normals.insert(mesh->normals.end(), glowParts->normals.begin(), glowParts->normals.end());
    mesh->colors.insert(mesh->colors.end(), glowParts->colors.begin(), glowParts->colors.end());
    mesh->uvs.insert(mesh->uvs.end(), glowParts->uvs.begin(), glowParts->uvs.end());
    for (std::uint32_t index : glowParts->indices) glow.push_back(base + index);
    mesh->AddSubMesh(glow);
    mesh->MarkChanged();
    return mesh;
}

const MeshHandle& BombFarMesh() {
    static const MeshHandle mesh = MakeBombMesh(false);
    return mesh;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared looks

const glm::vec4& BackgroundColor() { return kBackground; }

const MaterialHandle& CubeMaterial() {
    static const MaterialHandle m = Lit("Cube", glm::vec4(1.0f), 0.55f, 0.35f);
    return m;
}

const MaterialHandle& CubeInsideMaterial() {
    static const MaterialHandle m = [] {
        MaterialHandle inside = Glow("CubeInside", kCubeInside, 0.5f);
        inside->cull = engine::render::CullMode::None; // cut faces are seen from either side
        return inside;
    }();
    return m;
}

const MaterialHandle& BombMaterial() {
    static const MaterialHandle m = [] {
        MaterialHandle bomb = Lit("Bomb", glm::vec4(1.0f), 0.9f);
        bomb->shininess = 48.0f;
        return bomb;
    }();
    return m;
}

const MaterialHandle& BombGlowMaterial() {
    static const MaterialHandle m = Glow("BombGlow", glm::vec4(1.0f), 0.9f);
    return m;
}

const MeshHandle& CubeMesh() {
    static const MeshHandle mesh = MakeCubeMesh();
    return mesh;
}

const MeshHandle& BombMesh() {
    static const MeshHandle mesh = MakeBombMesh(true);
    return mesh;
}

// ---------------------------------------------------------------------------------------------
// Pieces

void SetUpLighting() {
    using engine::render::RenderSettings;
    RenderSettings::fog = true;
    RenderSettings::fogColor = kBackground;
    RenderSettings::fogStartDistance = 25.0f;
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

void DressCamera(GameObject& cameraObject) {
    if (auto* camera = cameraObject.GetComponent<engine::Camera>()) camera->backgroundColor = kBackground;
    if (!cameraObject.GetComponent<engine::render::CameraOffset>()) cameraObject.AddComponent<engine::render::CameraOffset>();
    if (!cameraObject.GetComponent<engine::render::PostProcessLayer>()) cameraObject.AddComponent<engine::render::PostProcessLayer>();
    if (!cameraObject.GetComponent<CameraShake>()) cameraObject.AddComponent<CameraShake>();
}

void BuildTrack(GameObject* track) {
    const float length = kTrackFar - kTrackNear;
    const float middle = (kTrackNear + kTrackFar) * 0.5f;

    // The floor: five lanes of the stripe texture, scrolled with the track.
    MaterialHandle floorMaterial = Lit("TrackFloor", glm::vec4(1.0f), 0.5f);
    floorMaterial->texture = FloorTexture();
    floorMaterial->shininess = 12.0f;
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
        const float x = -1.5f + static_cast<float>(i);
        shapes::AddPlane(*lines, At({x, 0.012f, middle}), {0.035f, length}, kLaneGlow * glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
    }
    lines->MarkChanged();
    Show(Child(surface, "LaneLines"), lines, {Glow("LaneLine", glm::vec4(1.0f), 0.5f)});

    MeshHandle rails = engine::render::MakeMesh("Rails");
    for (int side = -1; side <= 1; side += 2) {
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
        const float x = static_cast<float>(side) * (kTrackHalfWidth + 0.16f + 45.0f);
        shapes::AddPlane(*ground, At({x, -0.25f, middle}), {90.0f, length}, glm::vec4(1.0f));
    }
    ground->MarkChanged();
    GameObject& groundObject = Child(surface, "Ground");
    Show(groundObject, ground, {groundMaterial});
    auto& groundScroller = groundObject.AddComponent<TrackScroller>();
    groundScroller.track = track;
    groundScroller.material = groundMaterial;
    groundScroller.stripeLength = 8.0f;
}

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
    fx.sprRecolor.emplace_back(&Sprite(horizon, AdditiveSprite("HorizonGlow", BandTexture("HorizonBand", 0.12f), {3.0f, 3.0f, 3.0f, 1.0f}, false),
                                       {1300.0f, 150.0f}, glm::vec4(kPaletteViolet.r, kPaletteViolet.g, kPaletteViolet.b, 0.2f), false));

    // Where the track meets the fog, a haze in the palette colour.
    GameObject& haze = GameObject::Create("FarHaze");
    haze.transform().SetPosition({0.0f, 3.0f, 232.0f});
    fx.sprRecolorHalf.emplace_back(&Sprite(haze, AdditiveSprite("FarHaze", BandTexture("HazeBand", 0.3f), {0.9f, 0.9f, 0.9f, 1.0f}, false),
                                           {520.0f, 22.0f}, glm::vec4(kPaletteViolet.r, kPaletteViolet.g, kPaletteViolet.b, 0.7f), false));

    // Behind the sun, its rays: they turn, and swell when the music is loud.
    GameObject& rays = GameObject::Create("SunRays");
    rays.transform().SetPosition({0.0f, 34.0f, 522.0f});
    Sprite(rays, AdditiveSprite("SunRays", RaysTexture(), {1.0f, 0.35f, 0.65f, 1.0f}, false), {210.0f, 210.0f},
           {1.0f, 1.0f, 1.0f, 0.45f}, false);
    fx.scaleObjs.emplace_back(&rays);
    fx.rotateObject.emplace_back(&rays);

    // On both sides of the track ahead, sparks thrown up on the bass.
    for (int side = -1; side <= 1; side += 2) {
        GameObject& burst = GameObject::Create(side < 0 ? "BassBurstL" : "BassBurstR");
        burst.transform().SetPosition({static_cast<float>(side) * 4.4f, 0.0f, 62.0f});
        auto& system = burst.AddComponent<engine::ParticleSystem>();
        system.duration = 0.2f; // shorter than the cool-down: a new burst never cuts the last one short
        auto& sparks = burst.AddComponent<engine::render::ParticleEmitter>();
        sparks.maxParticles = 40;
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
        sparks.endColor = glm::vec4(glm::vec3(side < 0 ? kNeonPink : kLaneGlow) * 0.6f, 0.0f);
        sparks.seed = side < 0 ? 0x51a7u : 0x9c3du;
        fx.playEffects.emplace_back(&system);
    }
    return fx;
}

void BuildScenery(GameObject* track, FX_Control* fx) {
    // The pieces ride on the track; FX_respawn sends each back far ahead once it has passed the
    // avatar. A piece's look sits kLookBehind behind its pivot, so it goes only once it is behind
    // the play view's camera, never while in sight.
    GameObject& scenery = GameObject::Create(kSceneryName, track ? &track->transform() : nullptr);
    constexpr float kLookBehind = 14.0f;
    const float span = FX_respawn::kFarZ - FX_respawn::kPassedZ;
    auto piece = [&](const char* name, const glm::vec3& pivot) -> GameObject& {
        GameObject& p = Child(scenery, name);
        p.transform().SetPosition(pivot);
        p.AddComponent<FX_respawn>().rescale = true;
        return p;
    };

    // Pillars: dark towers with a neon band and a lamp on top, in two rows of varying height.
    MaterialHandle pillarMaterial = Lit("Pillar", glm::vec4(0.16f, 0.13f, 0.3f, 1.0f), 0.35f);
    MaterialHandle bandMaterial = Glow("PillarBand", kNeonPink, 0.8f);
    const MaterialHandle& lampMaterial = SoftGlowMaterial();
    MeshHandle pillar = engine::render::MakeMesh("Pillar");
    shapes::AddBox(*pillar, At({0.0f, 0.5f, 0.0f}), {1.0f, 1.0f, 1.0f}, glm::vec4(1.0f));
    MeshHandle band = engine::render::MakeMesh("PillarBand");
    shapes::AddBox(*band, At({0.0f, 0.93f, 0.0f}), {1.08f, 0.03f, 1.08f}, glm::vec4(1.0f));
    shapes::AddBox(*band, At({0.0f, 0.78f, 0.0f}), {1.06f, 0.012f, 1.06f}, glm::vec4(1.0f));
    std::vector<std::uint32_t> bandIndices;
    const auto base = static_cast<std::uint32_t>(pillar->positions.size());
    pillar->positions.insert(pillar->positions.end(), band->positions.begin(), band->positions.end());
    pillar->normals.insert(pillar->normals.end(), band->normals.begin(), band->normals.end());
    pillar->colors.insert(pillar->colors.end(), band->colors.begin(), band->colors.end());
    pillar->uvs.insert(pillar->uvs.end(), band->uvs.begin(), band->uvs.end());
    for (std::uint32_t index : band->indices) bandIndices.push_back(base + index);
    pillar->AddSubMesh(bandIndices);
    pillar->MarkChanged();

    constexpr int kPerSide = 35;
    const float spacing = span / kPerSide;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < kPerSide; ++i) {
            const int n = i * 2 + (side > 0 ? 1 : 0);
            const float height = 3.0f + 9.0f * Hash01(n);
            const float width = 1.0f + 0.8f * Hash01(n + 101);
            const float x = static_cast<float>(side) * (5.2f + 3.5f * Hash01(n + 202));
            const float z = FX_respawn::kPassedZ + spacing * (static_cast<float>(i) + 0.5f + 0.5f * static_cast<float>(side > 0));
            GameObject& p = piece("Pillar", {x, -0.25f, z});
            GameObject& body = Child(p, "Body", {0.0f, 0.0f, -kLookBehind});
            body.transform().SetLocalScale({width, height, width});
            Show(body, pillar, {pillarMaterial, bandMaterial});
            GameObject& lamp = Child(p, "Lamp", {0.0f, height + 0.35f, -kLookBehind});
            auto& light = Sprite(lamp, lampMaterial, glm::vec2(1.1f + width * 0.5f), glm::vec4(glm::vec3(kNeonPink), 0.0f), true);
            if (fx) fx->lightPower.emplace_back(&light);
        }
    }

    // Neon arches over the track.
    MeshHandle arch = engine::render::MakeMesh("Arch");
    shapes::AddTorus(*arch, glm::mat4(1.0f), 4.6f, 0.1f, 40, 6, kLaneGlow, 180.0f);
    arch->MarkChanged();
    MaterialHandle archMaterial = Glow("Arch", glm::vec4(1.0f), 0.7f);
    constexpr int kArches = 10;
    for (int i = 0; i < kArches; ++i) {
        GameObject& p = piece("Arch", {0.0f, 0.0f, FX_respawn::kPassedZ + span * (static_cast<float>(i) + 0.5f) / kArches});
        Show(Child(p, "Body", {0.0f, 0.0f, -kLookBehind}), arch, {archMaterial});
    }

    // Far away and unfogged: a skyline of dark blocks in front of a banded sun.
    MeshHandle skyline = engine::render::MakeMesh("Skyline");
    for (int i = 0; i < 48; ++i) {
        const float x = -260.0f + 520.0f * (static_cast<float>(i) + Hash01(i + 300) * 0.6f) / 48.0f;
        if (std::abs(x) < 6.0f) continue;
        const float h = 14.0f + 60.0f * Hash01(i + 400) * Hash01(i + 500);
        const float w = 8.0f + 10.0f * Hash01(i + 600);
        shapes::AddBox(*skyline, At({x, h * 0.5f - 1.0f, 430.0f + 30.0f * Hash01(i + 700)}), {w, h, 6.0f},
                       glm::vec4(0.075f, 0.05f, 0.16f, 1.0f));
    }
    skyline->MarkChanged();
    MaterialHandle skylineMaterial = engine::render::MakeMaterial("Skyline", engine::render::Shading::Unlit, glm::vec4(1.0f));
    skylineMaterial->fog = false;
    GameObject& skylineObject = GameObject::Create("Skyline");
    Show(skylineObject, skyline, {skylineMaterial}).gameObject().GetComponent<engine::render::MeshRenderer>()->frustumCulling = false;

    MaterialHandle sunMaterial = engine::render::MakeMaterial("Sun", engine::render::Shading::Unlit, glm::vec4(1.0f));
    sunMaterial->blend = engine::render::BlendMode::Alpha;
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
    filter.lods.push_back({45.0f, BombFarMesh()});
    GameObject& ember = Child(bomb, "Ember", {-0.03f, 0.46f, 0.0f});
    auto& glow = ember.AddComponent<engine::render::SpriteRenderer>();
    glow.material = SoftGlowMaterial();
    glow.color = {1.0f, 0.6f, 0.2f, 0.9f};
    glow.size = {0.4f, 0.4f};
}

void DressHull(GameObject& hull) {
    auto& filter = hull.AddComponent<engine::render::MeshFilter>();
    filter.mesh = engine::render::MakeMesh(hull.name());
    auto& renderer = hull.AddComponent<engine::render::MeshRenderer>();
    renderer.materials = {CubeMaterial(), CubeInsideMaterial()};
}

void BuildRunner(GameObject& ninja, GameObject* weaponHolder, GameObject* slash) {
    const MeshHandle& limb = []() -> const MeshHandle& {
        static const MeshHandle box = shapes::Box(glm::vec3(1.0f));
        return box;
    }();
    static const MeshHandle head = shapes::Sphere(1.0f, 10, 14);
    static const MaterialHandle suit = Lit("Suit", {0.3f, 0.28f, 0.5f, 1.0f}, 0.35f);
    static const MaterialHandle accent = Lit("Sash", {0.95f, 0.15f, 0.22f, 1.0f}, 0.4f, 0.25f);
    static const MaterialHandle mask = Lit("Mask", {0.1f, 0.1f, 0.16f, 1.0f}, 0.6f);

    auto part = [&](GameObject& joint, const char* name, const MeshHandle& mesh, const MaterialHandle& material,
                    const glm::vec3& at, const glm::vec3& size, const glm::vec3& euler = glm::vec3(0.0f)) {
        GameObject& piece = Child(joint, name, at);
        piece.transform().SetLocalScale(size);
        piece.transform().SetLocalEulerAngles(euler);
        Show(piece, mesh, {material});
    };

    auto& rig = ninja.AddComponent<RunnerRig>();
    auto joint = [&](RunnerRig::Joint which, GameObject& parent, const char* name, const glm::vec3& at) -> GameObject& {
        GameObject& j = Child(parent, name, at);
        rig.joints[which] = &j;
        return j;
    };

    GameObject& root = joint(RunnerRig::Root, ninja, "Rig", {0.0f, 0.0f, 0.0f});
    GameObject& hips = joint(RunnerRig::Hips, root, "Hips", {0.0f, 0.92f, 0.0f});
    GameObject& torso = joint(RunnerRig::Torso, hips, "Torso", {0.0f, 0.04f, 0.0f});
    part(torso, "Chest", limb, suit, {0.0f, 0.25f, 0.0f}, {0.34f, 0.48f, 0.2f});
    part(torso, "Sash", limb, accent, {0.0f, 0.03f, 0.0f}, {0.36f, 0.07f, 0.22f});
    GameObject& neck = joint(RunnerRig::Head, torso, "Head", {0.0f, 0.5f, 0.0f});
    part(neck, "Skull", head, mask, {0.0f, 0.15f, 0.0f}, glm::vec3(0.13f));
    part(neck, "Band", limb, accent, {0.0f, 0.19f, 0.0f}, {0.275f, 0.05f, 0.275f});
    part(neck, "TailL", limb, accent, {-0.04f, 0.17f, -0.2f}, {0.03f, 0.025f, 0.22f}, {25.0f, -12.0f, 0.0f});
    part(neck, "TailR", limb, accent, {0.04f, 0.16f, -0.2f}, {0.03f, 0.025f, 0.2f}, {35.0f, 14.0f, 0.0f});

    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float x = static_cast<float>(side);
        GameObject& shoulder = joint(left ? RunnerRig::ShoulderL : RunnerRig::ShoulderR, torso,
                                     left ? "ShoulderL" : "ShoulderR", {x * 0.22f, 0.44f, 0.0f});
        part(shoulder, "UpperArm", limb, suit, {0.0f, -0.14f, 0.0f}, {0.1f, 0.3f, 0.1f});
        GameObject& elbow = joint(left ? RunnerRig::ElbowL : RunnerRig::ElbowR, shoulder, left ? "ElbowL" : "ElbowR",
                                  {0.0f, -0.28f, 0.0f});
        part(elbow, "Forearm", limb, suit, {0.0f, -0.13f, 0.0f}, {0.085f, 0.27f, 0.085f});
        if (left) {
            part(elbow, "Hand", limb, mask, {0.0f, -0.29f, 0.0f}, glm::vec3(0.09f));
        } else {
            GameObject& wrist = joint(RunnerRig::WristR, elbow, "WristR", {0.0f, -0.28f, 0.0f});
            part(wrist, "Hand", limb, mask, {0.0f, -0.02f, 0.0f}, glm::vec3(0.09f));
        }
        GameObject& thigh = joint(left ? RunnerRig::ThighL : RunnerRig::ThighR, hips, left ? "ThighL" : "ThighR",
                                  {x * 0.1f, -0.02f, 0.0f});
        part(thigh, "Thigh", limb, suit, {0.0f, -0.21f, 0.0f}, {0.13f, 0.42f, 0.13f});
        GameObject& knee = joint(left ? RunnerRig::KneeL : RunnerRig::KneeR, thigh, left ? "KneeL" : "KneeR",
                                 {0.0f, -0.42f, 0.0f});
        part(knee, "Shin", limb, suit, {0.0f, -0.21f, 0.0f}, {0.11f, 0.42f, 0.11f});
        part(knee, "Foot", limb, mask, {0.0f, -0.43f, 0.05f}, {0.12f, 0.06f, 0.25f});
    }

    // The blade, in the holder that follows the right wrist: it continues the arm (along -Y).
    if (weaponHolder) {
        rig.weaponHolder = weaponHolder;
        static const MeshHandle blade = [] {
            MeshHandle mesh = engine::render::MakeMesh("Katana");
            shapes::AddBox(*mesh, At({0.0f, 0.0f, 0.0f}), {0.035f, 0.22f, 0.035f}, {0.12f, 0.1f, 0.14f, 1.0f});
            shapes::AddBox(*mesh, At({0.0f, -0.12f, 0.0f}), {0.1f, 0.02f, 0.08f}, {0.85f, 0.68f, 0.25f, 1.0f});
            MeshHandle edge = engine::render::MakeMesh("KatanaEdge");
            shapes::AddBox(*edge, At({0.0f, -0.55f, 0.01f}), {0.018f, 0.82f, 0.05f}, {0.7f, 0.95f, 1.0f, 1.0f});
            std::vector<std::uint32_t> edgeIndices;
            const auto base = static_cast<std::uint32_t>(mesh->positions.size());
            mesh->positions.insert(mesh->positions.end(), edge->positions.begin(), edge->positions.end());
            mesh->normals.insert(mesh->normals.end(), edge->normals.begin(), edge->normals.end());
            mesh->colors.insert(mesh->colors.end(), edge->colors.begin(), edge->colors.end());
            mesh->uvs.insert(mesh->uvs.end(), edge->uvs.begin(), edge->uvs.end());
            for (std::uint32_t index : edge->indices) edgeIndices.push_back(base + index);
            mesh->AddSubMesh(edgeIndices);
            mesh->MarkChanged();
            return mesh;
        }();
        static const MaterialHandle hilt = Lit("Hilt", glm::vec4(1.0f), 0.5f);
        static const MaterialHandle edgeGlow = Glow("BladeEdge", glm::vec4(1.0f), 0.8f);
        Show(Child(*weaponHolder, "Katana"), blade, {hilt, edgeGlow});
    }

    // The swing's trail: a spray of cyan sparks across the front of the runner.
    if (slash) {
        slash->transform().SetLocalPosition({0.1f, 1.15f, 0.55f});
        auto& sparks = slash->AddComponent<engine::render::ParticleEmitter>();
        sparks.maxParticles = 48;
        sparks.burst = 28;
        sparks.lifetime = 0.32f;
        sparks.speed = 5.5f;
        sparks.direction = {0.0f, 0.2f, 1.0f};
        sparks.spreadDegrees = 70.0f;
        sparks.shape = engine::render::EmitShape::Box;
        sparks.shapeSize = {0.7f, 0.2f, 0.1f};
        sparks.gravity = {0.0f, -2.0f, 0.0f};
        sparks.drag = 2.5f;
        sparks.startSize = 0.16f;
        sparks.endSize = 0.02f;
        sparks.startColor = {0.6f, 0.95f, 1.0f, 1.0f};
        sparks.endColor = {0.3f, 0.4f, 1.0f, 0.0f};
    }
}

// ---------------------------------------------------------------------------------------------
// Components

void TrackScroller::LateUpdate() {
    GameObject* root = track.Get();
    if (!root || !material || stripeLength <= 0.0f) return;
    const float z = root->transform().position().z;
    const float repeats = -z / stripeLength;
    material->uvOffset.y = repeats - std::floor(repeats);
}

namespace {
using Pose = RunnerRig::Pose;

float Ease(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    return 1.0f - (1.0f - s) * (1.0f - s) * (1.0f - s);
}

Pose IdlePose(float t) {
    Pose p;
    const float breath = std::sin(t * 2.2f);
    p.euler[RunnerRig::Torso] = {6.0f + 2.0f * breath, 0.0f, 0.0f};
    p.euler[RunnerRig::Head] = {-4.0f - 1.5f * breath, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {8.0f, 0.0f, -12.0f};
    p.euler[RunnerRig::ElbowL] = {-18.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderR] = {-25.0f, 0.0f, 14.0f};
    p.euler[RunnerRig::ElbowR] = {-35.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-70.0f, 0.0f, 0.0f}; // blade held forward and low
    p.euler[RunnerRig::ThighL] = {-8.0f, 0.0f, -5.0f};
    p.euler[RunnerRig::ThighR] = {6.0f, 0.0f, 5.0f};
    p.euler[RunnerRig::KneeL] = {14.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {12.0f, 0.0f, 0.0f};
    p.rootHeight = -0.02f + 0.005f * breath;
    return p;
}

Pose RunPose(float t, float cycle) {
    Pose p;
    const float phase = glm::two_pi<float>() * t / std::max(cycle, 0.05f);
    const float s = std::sin(phase), c = std::cos(phase);
    p.euler[RunnerRig::Torso] = {16.0f, 6.0f * s, 0.0f};
    p.euler[RunnerRig::Head] = {-12.0f, -4.0f * s, 0.0f};
    p.euler[RunnerRig::ThighL] = {-48.0f * s - 8.0f, 0.0f, -3.0f};
    p.euler[RunnerRig::ThighR] = {48.0f * s - 8.0f, 0.0f, 3.0f};
    p.euler[RunnerRig::KneeL] = {25.0f + 55.0f * std::max(0.0f, c), 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {25.0f + 55.0f * std::max(0.0f, -c), 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {40.0f * s, 0.0f, -10.0f};
    p.euler[RunnerRig::ElbowL] = {-70.0f, 0.0f, 0.0f};
    // The blade arm swings less and keeps the blade trailing low behind.
    p.euler[RunnerRig::ShoulderR] = {30.0f - 12.0f * s, 0.0f, 16.0f};
    p.euler[RunnerRig::ElbowR] = {-40.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-20.0f, 0.0f, 0.0f};
    p.rootHeight = 0.07f * std::abs(c) - 0.04f;
    return p;
}

Pose FailPose(float t) {
    // Knocked back onto the knees, arms thrown out, head back.
    Pose p;
    const float k = Ease(t / 0.45f);
    p.euler[RunnerRig::Hips] = {-18.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::Torso] = {-22.0f * k, 0.0f, 4.0f * k};
    p.euler[RunnerRig::Head] = {-28.0f * k, 10.0f * k, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {-30.0f * k, 0.0f, -75.0f * k};
    p.euler[RunnerRig::ElbowL] = {-30.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderR] = {-30.0f * k, 0.0f, 75.0f * k};
    p.euler[RunnerRig::ElbowR] = {-30.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-10.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::ThighL] = {-80.0f * k, 0.0f, -8.0f};
    p.euler[RunnerRig::ThighR] = {-70.0f * k, 0.0f, 8.0f};
    p.euler[RunnerRig::KneeL] = {105.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {95.0f * k, 0.0f, 0.0f};
    p.rootHeight = -0.42f * k;
    return p;
}

// Weight of a swing `t` seconds after it began: quick in, held while it cuts, eased out.
float SwingWeight(float t, float swing) {
    if (t < 0.0f) return 0.0f;
    if (t < 0.04f) return t / 0.04f;
    if (t < swing) return 1.0f;
    return std::clamp(1.0f - (t - swing) / 0.16f, 0.0f, 1.0f);
}

void LaySwing(Pose& p, bool inverse, float t, float swing) {
    const float w = SwingWeight(t, swing);
    if (w <= 0.0f) return;
    const float e = Ease(t / swing);
    const float from = inverse ? -60.0f : 78.0f, to = inverse ? 78.0f : -60.0f;
    Pose cut = p;
    cut.euler[RunnerRig::ShoulderR] = {inverse ? -78.0f : -96.0f, glm::mix(from, to, e), 0.0f};
    cut.euler[RunnerRig::ElbowR] = {glm::mix(-45.0f, -8.0f, e), 0.0f, 0.0f};
    cut.euler[RunnerRig::WristR] = {-8.0f, 0.0f, 0.0f};
    cut.euler[RunnerRig::Torso] = {p.euler[RunnerRig::Torso].x, glm::mix(inverse ? -28.0f : 32.0f, inverse ? 32.0f : -28.0f, e), 0.0f};
    cut.euler[RunnerRig::ShoulderL] = {15.0f, 0.0f, -40.0f};
    for (int j = RunnerRig::Torso; j <= RunnerRig::WristR; ++j)
        p.euler[static_cast<std::size_t>(j)] = glm::mix(p.euler[static_cast<std::size_t>(j)], cut.euler[static_cast<std::size_t>(j)], w);
}

Pose BodyPose(const engine::Animator* anim, float clock, float cycle) {
    const std::string& state = anim ? anim->CurrentState(0) : std::string();
    if (state == "Fail") return FailPose(anim->StateTime(0));
    if (anim && anim->GetBool("PlayerRun")) return RunPose(clock, cycle);
    return IdlePose(clock);
}

void LaySwingOf(const engine::Animator* anim, Pose& p, float swing) {
    if (!anim || anim->CurrentState(0) == "Fail") return;
    const std::string& state = anim->CurrentState(1);
    if (state == "Attack" || state == "AttackInverse") LaySwing(p, state == "AttackInverse", anim->StateTime(1), swing);
}
} // namespace

RunnerRig::Pose RunnerRig::TargetPose() const {
    const auto* anim = GetComponent<engine::Animator>();
    Pose p = BodyPose(anim, clock_, runCycleSeconds);
    LaySwingOf(anim, p, swingSeconds);
    return p;
}

void RunnerRig::Start() {
    if (GameObject* root = joints[Root].Get()) baseRootY_ = root->transform().localPosition().y;
    base_ = BodyPose(GetComponent<engine::Animator>(), 0.0f, runCycleSeconds);
    pose_ = base_;
    Apply();
}

void RunnerRig::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    clock_ += dt;
    const auto* anim = GetComponent<engine::Animator>();
    const Pose body = BodyPose(anim, clock_, runCycleSeconds);
    const float k = 1.0f - std::exp(-blendRate * dt);
    for (std::size_t j = 0; j < kJointCount; ++j) base_.euler[j] = glm::mix(base_.euler[j], body.euler[j], k);
    base_.rootHeight = glm::mix(base_.rootHeight, body.rootHeight, k);
    pose_ = base_;
    LaySwingOf(anim, pose_, swingSeconds);
    Apply();
}

void RunnerRig::Apply() {
    for (std::size_t j = 0; j < kJointCount; ++j)
        if (GameObject* joint = joints[j].Get()) joint->transform().SetLocalRotation(engine::EulerToQuat(pose_.euler[j]));
    if (GameObject* root = joints[Root].Get()) {
        glm::vec3 p = root->transform().localPosition();
        p.y = baseRootY_ + pose_.rootHeight;
        root->transform().SetLocalPosition(p);
    }
    GameObject* holder = weaponHolder.Get();
    GameObject* wrist = joints[WristR].Get();
    if (holder && wrist) {
        holder->transform().SetPosition(wrist->transform().position());
        holder->transform().SetRotation(wrist->transform().rotation());
    }
}

void CameraShake::Begin(const Clip& clip) {
    active_ = clip;
    time_ = 0.0f;
}

void CameraShake::LateUpdate() {
    auto* offset = offset_.Get();
    if (!offset) {
        offset_ = GetComponent<engine::render::CameraOffset>();
        offset = offset_.Get();
        if (!offset) return;
    }
    auto* anim = GetComponent<engine::Animator>();
    if (anim && anim->isActiveAndEnabled()) {
        // The strongest pending clip wins; all pending triggers are taken.
        const bool failedNow = anim->ConsumeTrigger("failed");
        const bool two = anim->ConsumeTrigger("shake2");
        const bool one = anim->ConsumeTrigger("shake1");
        if (failedNow) Begin(failed);
        else if (two) Begin(shake2);
        else if (one) Begin(shake1);
    }
    time_ += engine::Time::deltaTime();
    if (!playing()) {
        offset->position = glm::vec3(0.0f);
        offset->eulerDegrees = glm::vec3(0.0f);
        return;
    }
    const float f = 1.0f - time_ / active_.seconds;
    const float decay = f * f;
    const float w = active_.frequency * glm::two_pi<float>() * time_;
    const glm::vec3 wobble(std::sin(w) + 0.5f * std::sin(w * 2.3f + 1.7f), std::sin(w * 1.3f + 0.6f) + 0.4f * std::sin(w * 3.1f),
                           0.0f);
    offset->position = wobble * (active_.move * decay) - glm::vec3(0.0f, active_.dip * std::sin(glm::pi<float>() * (1.0f - f)), 0.0f);
    offset->eulerDegrees = glm::vec3(std::sin(w * 1.1f + 0.3f), std::sin(w * 0.9f + 2.1f) * 0.5f, std::sin(w * 0.7f + 1.1f)) *
                           (active_.turn * decay);
}

} // namespace visuals

// ---------------------------------------------------------------------------------------------

void AddGameSceneVisuals() {
    using namespace visuals;
    SetUpLighting();
    engine::Engine& engine = engine::Engine::Current();
    GameObject* light = nullptr;
    for (engine::render::Light* l : engine.FindObjectsOfType<engine::render::Light>(true))
        if (l->gameObject().name() == kLightName) light = &l->gameObject();
    engine::Scene* scene = light ? light->scene() : nullptr;
    std::vector<GameObject*> roots;
    if (scene) roots = engine.FindRoots(*scene);
    auto find = [&](const char* path) -> GameObject* {
        const std::string p(path);
        const std::size_t slash = p.find('/');
        const std::string rootName = p.substr(0, slash);
        for (GameObject* root : roots) {
            if (root->name() != rootName) continue;
            if (slash == std::string::npos) return root;
            if (engine::Transform* t = root->transform().Find(p.substr(slash + 1))) return &t->gameObject();
        }
        Log::Debug(TAG, "Can't find '{0}' in the level scene: it stays undressed", p);
        return nullptr;
    };

    if (GameObject* camera = find("Main Camera")) DressCamera(*camera);
    GameObject* track = find("Track");
    BuildTrack(track);
    BuildScenery(track, &BuildStageEffects());
    if (GameObject* cube = find("Templates/Cube")) DressCube(*cube);
    if (GameObject* bomb = find("Templates/Bomb")) DressBomb(*bomb);
    if (GameObject* hull = find("Templates/LowerHull")) DressHull(*hull);
    if (GameObject* hull = find("Templates/UpperHull")) DressHull(*hull);
    if (GameObject* ninja = find("Player/Ninja")) BuildRunner(*ninja, find("Player/Ninja/WeaponHolder"), find("Player/Ninja/Slash"));
}

} // namespace scenes
