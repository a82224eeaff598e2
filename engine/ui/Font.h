#pragma once
// Where texts get their glyphs: a glyph source rasterises glyphs on demand into one CPU-side
// coverage bitmap (the glyph atlas) that the renderer uploads as a texture. The platform
// installs one source at start-up (Fonts::Install); with none installed, or with a source
// whose font files could not be read, texts lay out and draw nothing.
//
// Threads: main thread only.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::ui {

enum class FontStyle : std::uint8_t {
    Regular = 0,
    Bold = 1
};

// The atlas as the renderer sees it: one byte of coverage per pixel, rows from the first in
// memory (v = 0) downwards. `version` changes whenever pixels change (a glyph added, the
// atlas grown or cleared); upload again when it differs from the one uploaded.
struct GlyphAtlasBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint64_t version = 0;
};

// One glyph at one pixel size. Positions are pixels, y up, relative to the pen on the baseline.
struct GlyphInfo {
    std::uint32_t id = 0; // identifies the glyph for kerning; 0 for none
    float advance = 0.0f; // pen movement after this glyph
    glm::vec2 bearing{0.0f}; // bottom-left corner of the bitmap
    glm::vec2 size{0.0f}; // bitmap size; zero for blanks such as the space
    glm::ivec4 atlasRect{0}; // x, y (first row), width, height in the atlas's pixels
};

struct LineMetrics {
    float ascent = 0.0f; // above the baseline, positive
    float descent = 0.0f; // below the baseline, negative
    float lineGap = 0.0f;
    float LineHeight() const { return ascent - descent + lineGap; }
};

class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;

    // False when no face can draw anything at all (no font loaded).
    virtual bool Ready() const = 0;
    // The glyph of `codepoint` at `pixelSize` (the em size in pixels), rasterised into the
    // atlas on first use. False when it can't be had (no font, or no room left this frame).
    // A code point the font lacks gives the font's missing-glyph box.
    virtual bool Glyph(char32_t codepoint, FontStyle style, int pixelSize, GlyphInfo& out) = 0;
    // False when the font draws `codepoint` with its missing-glyph box.
    virtual bool HasGlyph(char32_t /*codepoint*/, FontStyle /*style*/) { return true; }
    virtual LineMetrics Metrics(FontStyle style, int pixelSize) = 0;
    // Extra pen movement between two glyphs (usually negative or zero).
    virtual float Kerning(std::uint32_t leftId, std::uint32_t rightId, FontStyle style, int pixelSize) = 0;

    virtual const GlyphAtlasBitmap& Atlas() const = 0;
    // Changes when previously handed-out atlas rects became invalid (the atlas was cleared);
    // laid-out texts must then lay out again.
    virtual std::uint64_t Generation() const = 0;
    // Called once before each frame's draw list is built: a source whose atlas filled up
    // clears it here, between frames, never in the middle of one.
    virtual void BeginFrame() = 0;
};

class Fonts {
public:
    // Installs the source every Text uses; null uninstalls. The caller keeps it alive.
    static void Install(IGlyphSource* source);
    static IGlyphSource* Current();
    Fonts() = delete;
};

} // namespace engine::ui
