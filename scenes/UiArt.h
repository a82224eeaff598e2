#pragma once
// The front end's pictures, drawn once in code into one white atlas (so a whole screen of
// panels, buttons and icons tints and draws from a single texture): rounded panels (sliced),
// circles, stars, the play and stop symbols, a lock, a gem, a video camera, a music note, a
// download arrow, the loading spinner's arc, and the cover placeholder (a texture of its own, in colour).
//
// Threads: main thread. Made on first use and kept for the process.
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"

namespace scenes::art {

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
engine::render::TextureHandle CoverPlaceholder();

} // namespace scenes::art
