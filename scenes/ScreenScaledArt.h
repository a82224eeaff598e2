#pragma once
// Keeps an image of one of the art's scalable shapes sharp: when the image shows the shape
// much larger than the atlas holds it, the image is given the shape drawn at the pixels it
// takes on screen (art::AtPixels), again whenever that size changes (another screen, a new
// layout). Small images keep the atlas's sprite, so they still draw in one batch. A glow is
// drawn at half the pixels: it has no edge, and half keeps a screen's glows in a few megabytes.
//
// Lifecycle: LateUpdate, after the frame's layout; main thread. A size is drawn once it has
// held for a few frames, so an image that grows or shrinks in an animation is drawn once, where
// it comes to rest. A sprite that game code puts on the image is followed: its own shape, if it
// has one, is then the one kept sharp.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Ui.h"
#include "scenes/UiArt.h"

namespace scenes {

class ScreenScaledArt : public engine::Cloneable<ScreenScaledArt> {
public:
    // Above this many times the atlas's pixels an image gets its own drawing.
    static constexpr float kMagnification = 1.5f;
    static constexpr int kSettleFrames = 3;

    void LateUpdate() override;

    // The pixels the image's own drawing was made for; zero while it shows the atlas's.
    glm::ivec2 drawnPixels() const { return drawn_; }

private:
    engine::ui::SpriteRef atlasSprite_; // what the image showed before it was given its own
    engine::ui::SpriteRef given_;
    glm::ivec2 drawn_{0};
    glm::ivec2 wanted_{0}; // the size of the latest frames, and for how many it has held
    int held_ = 0;
};

} // namespace scenes
