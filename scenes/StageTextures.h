#pragma once
// The stage's textures, drawn pixel by pixel when a piece is built.
#include "engine/render/Texture.h"

namespace scenes {
namespace visuals {

// One lane wide and one stripe long, dark with thin violet seams.
engine::render::TextureHandle FloorTexture();
// The ground beside the track: a wide, faint grid.
engine::render::TextureHandle GroundTexture();
// A setting sun cut by bands, fading from gold at the top to pink at the bottom.
engine::render::TextureHandle SunTexture();
// A round glow, white, fading to nothing at its rim; made once.
const engine::render::TextureHandle& SoftDotTexture();
// A band of light, white: strongest along `peak` (0 bottom, 1 top), fading to nothing above and
// below it, and toward both ends.
engine::render::TextureHandle BandTexture(const char* name, float peak);
// Rays round a centre, white, soft at their edges and fading outward; a hole where the sun sits.
engine::render::TextureHandle RaysTexture();

} // namespace visuals
} // namespace scenes
