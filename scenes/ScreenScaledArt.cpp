/*
 * Compares the size an image takes on screen with its shape's atlas size and swaps the image's
 * sprite between the atlas's and one drawn to measure. LateUpdate does this each frame: it notices
 * a foreign sprite, works out the wanted size, waits for it to settle and then swaps. A size of
 * zero stands for the atlas's sprite throughout.
 */
#include "scenes/ScreenScaledArt.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace scenes {
namespace {

namespace ui = engine::ui;

float Resolution(art::Shape shape) { return shape == art::Shape::Glow ? 0.5f : 1.0f; }

// The pixels the shape takes in `rect`: a kept aspect fits the atlas's proportions inside it.
glm::vec2 ShownPixels(const ui::Image& image, art::Shape shape, glm::vec2 rect) {
    if (!image.preserveAspect || rect.x <= 0.0f || rect.y <= 0.0f) return rect;
    const glm::vec2 atlas = art::AtlasPixels(shape);
    const float aspect = atlas.x / atlas.y;
    // A 200 x 100 rectangle with a square shape gives 100 x 100, as the height is the limit.
    return rect.x / rect.y > aspect ? glm::vec2(rect.y * aspect, rect.y) : glm::vec2(rect.x, rect.x / aspect);
}

} // namespace

void ScreenScaledArt::LateUpdate() {
    auto* image = GetComponent<ui::Image>();
    auto* rect = GetComponent<ui::RectTransform>();
    if (!image || !rect) return;
    if (!given_ || image->sprite != given_) {
        // The atlas's sprite, or one that game code put on the image since.
        atlasSprite_ = image->sprite;
        given_ = nullptr;
        drawn_ = glm::ivec2(0);
    }
    const std::optional<art::Shape> shape = art::ShapeOf(atlasSprite_);
    if (!shape) return;

    const glm::vec2 shown = ShownPixels(*image, *shape, rect->screenRect().size());
    const glm::ivec2 atlas = art::AtlasPixels(*shape);
    const bool large = shown.x > static_cast<float>(atlas.x) * kMagnification || shown.y > static_cast<float>(atlas.y) * kMagnification;
    const glm::ivec2 wanted = large ? glm::ivec2(glm::ceil(shown * Resolution(*shape))) : glm::ivec2(0);
    // A new size starts at 1, so with kSettleFrames at 3 it is drawn on its third frame in a row.
    held_ = wanted == wanted_ ? held_ + 1 : 1;
    wanted_ = wanted;
    if (wanted == drawn_ || held_ < kSettleFrames) return;

    if (wanted == glm::ivec2(0)) {
        image->sprite = atlasSprite_;
        given_ = nullptr;
    } else {
        given_ = art::AtPixels(*shape, wanted);
        image->sprite = given_;
    }
    drawn_ = wanted;
}

} // namespace scenes
