#pragma once
// Scene-wide look and the quality presets. These are process-wide settings on the main
// thread: a scene sets its fog and ambient colour when it is built, the stage effects change
// the fog colour while playing, and the quality manager steps the presets.
#include <string>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/render/Renderers.h"

namespace engine::render {

class RenderSettings {
public:
    static bool fog;
    static glm::vec4 fogColor;
    static float fogStartDistance;
    static float fogEndDistance;
    static glm::vec3 ambientLight;

    static void Reset(); // no fog, dim grey ambient light
};

enum class AntiAliasing {
    None,
    Fxaa,
    Msaa4
};

struct QualityPreset {
    std::string name;
    float renderScale = 1.0f; // fraction of the window's pixels the scene is drawn at
    AntiAliasing antiAliasing = AntiAliasing::None;
    int particleBudget = 256; // particles alive at once, over all effects
    float lodBias = 1.0f; // larger keeps detailed meshes further away
    bool postProcessing = true; // whether the preset can afford the post-processing layer
    // Samples of anisotropic filtering for mipmapped textures marked slanted (the track's floor),
    // where the device offers it; 1 is plain trilinear filtering.
    int anisotropy = 1;
};

// Numbered presets, 0 the cheapest; setting a level applies all of its values at once.
class QualitySettings {
public:
    static constexpr int kLevelCount = 4;
    static const QualityPreset& Preset(int level);
    static int GetQualityLevel();
    static void SetQualityLevel(int level); // clamped to 0 .. kLevelCount - 1
    static void IncreaseLevel();
    static void DecreaseLevel();
    static const QualityPreset& current() { return Preset(GetQualityLevel()); }

    // Level of detail: the preset's bias until set, then the value set.
    static float lodBias();
    static void SetLodBias(float bias);

    // The global post-processing switch (on by default); layers and volumes are also needed.
    static bool postProcessingEnabled();
    static void SetPostProcessingEnabled(bool enabled);

    static void Reset(); // highest level, its own bias, post-processing on
};

// The camera's post-processing layer: with it enabled on the drawing camera, the first
// enabled volume's settings are applied to the frame.
class PostProcessLayer : public Cloneable<PostProcessLayer> {
public:
    ~PostProcessLayer() override { OnDisable(); }
    void OnEnable() override { ListAdd(Lists().postLayers, this); }
    void OnDisable() override { ListRemove(Lists().postLayers, this); }
    ListSlot slot;
};

class PostProcessVolume : public Cloneable<PostProcessVolume> {
public:
    float bloomIntensity = 0.9f;
    float bloomThreshold = 0.5f; // luminance where glow begins
    float exposure = 1.0f;
    float contrast = 1.05f;
    float saturation = 1.1f;
    glm::vec3 tint{1.0f};
    float vignette = 0.25f;

    ~PostProcessVolume() override { OnDisable(); }
    void OnEnable() override { ListAdd(Lists().postVolumes, this); }
    void OnDisable() override { ListRemove(Lists().postVolumes, this); }
    ListSlot slot;
};

} // namespace engine::render
