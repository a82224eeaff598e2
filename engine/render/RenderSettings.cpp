/*
 * Keeps the scene's look and the quality state in plain variables with no locking, so callers have
 * to stay on one thread. The quality level is an index into a constant table; it is clamped when
 * set and again when a preset is read, so a lookup stays in range. The detail bias is an override
 * or, while negative, whatever the current preset holds.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <array>

namespace engine::render {
namespace {
const std::array<QualityPreset, QualitySettings::kLevelCount> kPresets = {{
    {"Low", 0.65f, AntiAliasing::None, 96, 0.5f, false, 1},
    {"Medium", 0.85f, AntiAliasing::Fxaa, 192, 1.0f, true, 1},
    {"High", 1.0f, AntiAliasing::Fxaa, 384, 1.5f, true, 2},
    // Ultra's four samples of multisampling cost a third of its frame on a software renderer for
    // no edge the post-processing's smoothing leaves: it spends the headroom on particles and detail.
    {"Ultra", 1.0f, AntiAliasing::Fxaa, 768, 2.0f, true, 4},
}};

int g_level = QualitySettings::kLevelCount - 1;
float g_lodBias = -1.0f; // negative: the preset's
bool g_post = true;
} // namespace

bool RenderSettings::fog = false;
glm::vec4 RenderSettings::fogColor{0.5f, 0.5f, 0.5f, 1.0f};
float RenderSettings::fogStartDistance = 0.0f;
float RenderSettings::fogEndDistance = 300.0f;
glm::vec3 RenderSettings::ambientLight{0.2f, 0.2f, 0.2f};

void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    ambientLight = {0.2f, 0.2f, 0.2f};
}

const QualityPreset& QualitySettings::Preset(int level) {
    return kPresets[static_cast<std::size_t>(std::clamp(level, 0, kLevelCount - 1))];
}
int QualitySettings::GetQualityLevel() { return g_level; }
void QualitySettings::SetQualityLevel(int level) {
    g_level = std::clamp(level, 0, kLevelCount - 1);
    // Dropping the override lets the new level's own bias take effect: after SetLodBias(3),
    // stepping from High to Medium gives 1.0, not 3.
    g_lodBias = -1.0f;
}
void QualitySettings::IncreaseLevel() { SetQualityLevel(g_level + 1); }
void QualitySettings::DecreaseLevel() { SetQualityLevel(g_level - 1); }
float QualitySettings::lodBias() { return g_lodBias > 0.0f ? g_lodBias : current().lodBias; }
// Zero or a negative bias clears the override, so lodBias() falls back to the preset's.
void QualitySettings::SetLodBias(float bias) { g_lodBias = bias > 0.0f ? bias : -1.0f; }
bool QualitySettings::postProcessingEnabled() { return g_post; }
void QualitySettings::SetPostProcessingEnabled(bool enabled) { g_post = enabled; }
void QualitySettings::Reset() {
    g_level = kLevelCount - 1;
    g_lodBias = -1.0f;
    g_post = true;
}

} // namespace engine::render
