#pragma once
// Turns the UI toolkit's quads into the renderer's UI triangles each frame: the glyph atlas
// becomes a white texture whose alpha is the glyph coverage (uploaded again only when the atlas
// changes), sprites and raw images draw with their own textures. No allocation in steady frames.
#include "engine/render/UiDrawList.h"
#include "engine/ui/DrawList.h"

namespace engine::render {

class UiBridge {
public:
    void Build(UiDrawList& out);

private:
    void SyncAtlas(const ui::GlyphAtlasBitmap& atlas);
    ui::DrawList quads_;
    TextureHandle atlasTexture_;
    std::uint64_t atlasVersion_ = 0;
};

} // namespace engine::render
