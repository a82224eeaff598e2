/*
 * Each Build fetches the toolkit's quads, brings the atlas texture up to date, then appends the
 * quads in the order received, which keeps their layering. The atlas texture persists between
 * calls and is replaced only when the atlas size changes.
 */
#include "engine/render/UiBridge.h"

namespace engine::render {

void UiBridge::SyncAtlas(const ui::GlyphAtlasBitmap& atlas) {
    if (atlasTexture_ && atlasVersion_ == atlas.version && atlasTexture_->width() == atlas.width &&
        atlasTexture_->height() == atlas.height)
        return;
    if (!atlasTexture_ || atlasTexture_->width() != atlas.width || atlasTexture_->height() != atlas.height) {
        // The colour is filled with white once here, so later updates need to write only the alpha
        // bytes.
        atlasTexture_ = MakeTexture("glyph-atlas", atlas.width, atlas.height, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
        atlasTexture_->filter = TextureFilter::Bilinear;
        atlasTexture_->mipmaps = false;
        atlasTexture_->wrap = TextureWrap::Clamp;
    }
    auto& pixels = atlasTexture_->pixels();
    const std::size_t count = static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height);
    // Byte 3 of each pixel is alpha. The loop stops at the shorter of the texture and the bitmap.
    for (std::size_t i = 0; i < count && i < atlas.pixels.size(); ++i) pixels[i * 4 + 3] = atlas.pixels[i];
    atlasTexture_->MarkChanged();
    atlasVersion_ = atlas.version;
}

void UiBridge::Build(UiDrawList& out) {
    ui::BuildDrawList(quads_);
    if (quads_.glyphAtlas && quads_.glyphAtlas->width > 0) SyncAtlas(*quads_.glyphAtlas);
    for (const ui::DrawQuad& q : quads_.quads) {
        TextureHandle texture;
        if (q.kind == ui::QuadTexture::GlyphAtlas) {
            texture = atlasTexture_;
            if (!texture) continue;
        } else if (q.kind == ui::QuadTexture::Texture && q.texture) {
            // Sprites hold their textures; the frame only borrows them.
            texture = TextureHandle(TextureHandle(), static_cast<Texture*>(const_cast<void*>(q.texture)));
        }
        // A borrowed handle owns nothing, so its texture must outlive the use of the list. Handles
        // compare by pointer, so neighbouring quads of one texture still share a command. A null
        // handle draws plain colour.
        out.AddQuad(q.position, q.size, q.uv, q.color, texture);
    }
}

} // namespace engine::render
