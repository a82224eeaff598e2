#pragma once
// What the UI draws this frame, for the renderer: a flat list of axis-aligned quads in screen
// pixels (origin at the bottom-left corner), in drawing order (canvases by sorting order, each
// canvas's hierarchy parents first, siblings in order), already clipped by masks.
//
// How the renderer consumes it, once per frame after Engine::Step:
//   engine::ui::BuildDrawList(list);           // `list` lives across frames
//   if (list.glyphAtlas && list.glyphAtlas->version != uploadedVersion) upload it (R8)
//   for each quad: texture by kind —
//     None:       no texture, the colour alone
//     GlyphAtlas: the atlas; coverage from the red channel: rgba = (color.rgb, color.a * r)
//     Texture:    `texture` is the object behind a Sprite's or RawImage's texture pointer
//   uv.xy is sampled at the quad's bottom-left corner, uv.zw at its top-right; for the atlas,
//   v = 0 is its first row. Colours are straight (not premultiplied) RGBA; blend with
//   source-alpha, one-minus-source-alpha. Consecutive quads with the same texture batch.
//
// Steady state allocates nothing: the list's vectors keep their capacity between frames.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Font.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

class Canvas;
class IGlyphSource;

enum class QuadTexture : std::uint8_t {
    None,
    GlyphAtlas,
    Texture
};

struct DrawQuad {
    glm::vec2 position{0.0f}; // bottom-left corner, pixels
    glm::vec2 size{0.0f};
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    glm::vec4 color{1.0f};
    const void* texture = nullptr; // for QuadTexture::Texture
    QuadTexture kind = QuadTexture::None;
};

struct CanvasDraw {
    const Canvas* canvas = nullptr;
    int sortingOrder = 0;
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

struct DrawList {
    std::vector<DrawQuad> quads;
    std::vector<CanvasDraw> canvases; // one per active root canvas, in drawing order
    const GlyphAtlasBitmap* glyphAtlas = nullptr; // null when no font is installed
    glm::ivec2 screenSize{0};

    void Clear() {
        quads.clear();
        canvases.clear();
        glyphAtlas = nullptr;
    }
};

// Brings every canvas's layout up to date and fills `out` with this frame's quads.
void BuildDrawList(DrawList& out);

// Where graphics put their quads while the list is built: clips each quad to the current
// mask rect (adjusting its uv), drops invisible ones.
class QuadBuilder {
public:
    QuadBuilder(std::vector<DrawQuad>& quads, IGlyphSource* glyphs) : quads_(quads), glyphs_(glyphs) {}
    void SetClip(const Rect& clip) { clip_ = clip; }
    const Rect& clip() const { return clip_; }
    IGlyphSource* glyphs() const { return glyphs_; }
    // `uv` as in DrawQuad; for the glyph atlas, in atlas pixels (the list is normalised at the end).
    void Add(const Rect& pixels, glm::vec4 uv, glm::vec4 color, QuadTexture kind, const void* texture);

private:
    std::vector<DrawQuad>& quads_;
    IGlyphSource* glyphs_;
    Rect clip_{-1e9f, -1e9f, 2e9f, 2e9f};
};

} // namespace engine::ui
