#pragma once
// The front end's pictures, drawn once in code into one white atlas (so a whole screen of
// panels, buttons and icons tints and draws from a single texture): rounded panels (sliced),
// circles, stars, the play and stop symbols, a lock, a gem, a video camera, a music note, a
// download arrow, a cog, the loading spinner's arc, and the cover placeholder (a texture of its
// own, in colour). The shapes an image may show far larger than the atlas holds them (circles,
// glows, the arc, the gem) are also drawn on a texture of their own at the pixels they take on
// screen (AtPixels), so they stay sharp at any screen's scale.
//
// Threads: main thread. The atlas is made on first use and kept for the process; a texture of
// AtPixels lives while an image shows it.
#include <optional>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"

namespace scenes::art {

// The shapes that can be drawn at any size.
enum class Shape {
    Circle,
    SpinnerArc,
    Glow,
    Gem
};

engine::ui::SpriteRef Rounded(); // a sliced rounded rectangle (24-pixel corners)
engine::ui::SpriteRef Circle();
engine::ui::SpriteRef Star();
engine::ui::SpriteRef StarOutline(); // an unlit star: its outline only
engine::ui::SpriteRef PlaySymbol();
engine::ui::SpriteRef StopSymbol();
engine::ui::SpriteRef Lock();
engine::ui::SpriteRef Gem();
engine::ui::SpriteRef Camera();
engine::ui::SpriteRef Note(); // a quaver: music, not a control
engine::ui::SpriteRef Download(); // an arrow into a tray
engine::ui::SpriteRef SpinnerArc();
engine::ui::SpriteRef Glow(); // a soft round light, brightest in the middle
engine::ui::SpriteRef Gear(); // the settings' cog
engine::render::TextureHandle CoverPlaceholder();

// `shape` drawn on a texture of `pixels` (width, height, each 1 to kMaxPixels) under the
// atlas sprite's name; the same size asked again while it shows gives the same sprite.
constexpr int kMaxPixels = 2048;
engine::ui::SpriteRef AtPixels(Shape shape, glm::ivec2 pixels);
// The shape that `sprite` (of the atlas or of AtPixels) shows, when it can be drawn at any size.
std::optional<Shape> ShapeOf(const engine::ui::SpriteRef& sprite);
// The atlas's own pixels of `shape`: above these an image looks soft.
glm::ivec2 AtlasPixels(Shape shape);

} // namespace scenes::art
