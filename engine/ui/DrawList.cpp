/*
 * Turns the laid-out canvases into one flat array of quads. BuildDrawList opens the glyph source's
 * frame, lays out the canvases, then has each visible graphic push its quads through one
 * QuadBuilder, which cuts them to that graphic's clip. BeginFrame has to precede the layout,
 * because clearing the atlas there invalidates glyph rects that texts took earlier.
 */
#include "engine/ui/DrawList.h"

#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"

namespace engine::ui {

void QuadBuilder::Add(const Rect& pixels, glm::vec4 uv, glm::vec4 color, QuadTexture kind, const void* texture) {
    if (color.a <= 0.0f || pixels.Empty()) return;
    const Rect shown = pixels.Intersect(clip_);
    if (shown.Empty()) return;
    if (!(shown == pixels)) {
        // Cut the uv in the same proportions as the rectangle.
        const glm::vec2 from = (shown.min() - pixels.min()) / pixels.size();
        // Since pixels is not empty, both divisions are by positive sizes. A quad 100 pixels wide
        // with u from 0 to 1 that loses its left 25 pixels gets from.x = 0.25 and to.x = 1, so it
        // keeps u from 0.25 to 1.
        const glm::vec2 to = (shown.max() - pixels.min()) / pixels.size();
        const glm::vec2 uv0{uv.x, uv.y};
        const glm::vec2 uvSize{uv.z - uv.x, uv.w - uv.y};
        const glm::vec2 a = uv0 + uvSize * from;
        const glm::vec2 b = uv0 + uvSize * to;
        uv = {a, b};
    }
    DrawQuad quad;
    quad.position = shown.min();
    quad.size = shown.size();
    quad.uv = uv;
    quad.color = color;
    quad.texture = texture;
    quad.kind = kind;
    quads_.push_back(quad);
}

void BuildDrawList(DrawList& out) {
    IGlyphSource* glyphs = Fonts::Current();
    if (glyphs) glyphs->BeginFrame();
    Canvas::ForceUpdateCanvases();

    out.Clear();
    out.screenSize = {Screen::width(), Screen::height()};
    QuadBuilder builder(out.quads, glyphs);
    for (Canvas* canvas : Canvas::RootCanvases()) {
        CanvasDraw draw;
        draw.canvas = canvas;
        draw.sortingOrder = canvas->sortingOrder;
        draw.firstQuad = static_cast<std::uint32_t>(out.quads.size());
        for (const GraphicPlacement& placement : canvas->graphics()) {
            if (placement.alpha <= 0.0f) continue;
            builder.SetClip(placement.clip);
            placement.graphic->Populate(builder, placement);
        }
        // The canvas owns the quads appended since firstQuad was taken; a canvas that drew nothing
        // still gets an entry, with a count of 0.
        draw.quadCount = static_cast<std::uint32_t>(out.quads.size()) - draw.firstQuad;
        out.canvases.push_back(draw);
    }

    if (!glyphs) return;
    // Glyph uvs went in as atlas pixels; the atlas may have grown while this frame's texts
    // were laid out, so they become fractions only now, against its final size.
    const GlyphAtlasBitmap& atlas = glyphs->Atlas();
    out.glyphAtlas = &atlas;
    if (atlas.width <= 0 || atlas.height <= 0) return;
    const glm::vec4 toFraction{1.0f / static_cast<float>(atlas.width), 1.0f / static_cast<float>(atlas.height),
                               1.0f / static_cast<float>(atlas.width), 1.0f / static_cast<float>(atlas.height)};
    for (DrawQuad& quad : out.quads) {
        if (quad.kind == QuadTexture::GlyphAtlas) quad.uv *= toFraction;
    }
}

} // namespace engine::ui
