#pragma once
// The drawable form of a decoded cover or icon: the caches hold images as the decoder gave
// them (rows from the top); the UI draws renderer textures (rows from the bottom). One
// drawable is kept per decoded image while anything still shows it, so the cards of a list
// that show the same cover share one upload and a rebuild of the list copies nothing.
//
// Threads: main thread.
#include <memory>

#include "caching/TextureCache.h"
#include "engine/render/Texture.h"

namespace Frontend {

class CoverTexture {
public:
    // Null for a null or malformed image.
    static engine::render::TextureHandle For(const Caching::TexturePtr& image);
    // Drawables currently kept (tests).
    static std::size_t LiveCount();
    CoverTexture() = delete;
};

} // namespace Frontend
