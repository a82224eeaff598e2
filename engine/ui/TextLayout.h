#pragma once
// Turns a UTF-8 string into glyph quads inside a rectangle: alignment, line breaks at spaces
// (or inside a word too long for a line), forced breaks at '\n', line spacing. Everything is
// in pixels, y up, relative to the rectangle's bottom-left corner.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Font.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

// Reads the code point starting at `pos` and moves `pos` past it. A malformed or truncated
// sequence, an overlong form, a surrogate or a value past U+10FFFF reads as U+FFFD and moves
// by one byte, so decoding always makes progress.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
// Appends the decoded code points of `text` to `out`.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

struct TextSettings {
    int pixelSize = 48;
    FontStyle style = FontStyle::Regular;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true; // break lines that are wider than the rectangle
    bool truncate = false; // drop lines that would stick out below the rectangle
    // No wrapping; a line wider than the rectangle is cut and ends in "…" ("..." when the font
    // lacks it), all within the width.
    bool ellipsis = false;
    float lineSpacing = 1.0f; // multiple of the font's line height
};

struct GlyphQuad {
    glm::vec2 position{0.0f}; // bottom-left corner
    glm::vec2 size{0.0f};
    glm::ivec4 atlasRect{0}; // as in GlyphInfo
    char32_t codepoint = 0;
    int line = 0;
};

struct TextLayoutResult {
    int lineCount = 0;
    glm::vec2 extent{0.0f}; // width of the widest line, height of all lines
};

// Replaces the contents of `out` with the quads of `text` laid out in `rectSize`. Blanks take
// room but give no quads; a code point the font lacks takes room and draws its missing-glyph
// box. With no ready glyph source, nothing is laid out.
TextLayoutResult LayoutText(IGlyphSource* glyphs, std::string_view text, const TextSettings& settings,
                            glm::vec2 rectSize, std::vector<GlyphQuad>& out);

} // namespace engine::ui
