/*
 * Lays out a string in one pass from bytes to quads: LayoutText decodes the text into code points,
 * turns these into items with glyph data, groups the items into lines, optionally cuts overlong
 * lines, then positions what remains. Lines are index ranges into the item list, so a break copies
 * no glyphs. The pen positions stored in the items belong to the line they were last placed on.
 * The working lists live in one static scratch object that LayoutText clears at its start, so two
 * calls must not overlap.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

struct Item {
    char32_t codepoint = 0;
    GlyphInfo glyph;
    bool drawable = false;
    float x = 0.0f; // pen position on its line, kerning included
};

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last item
    float width = 0.0f; // without trailing blanks
    bool ellipsis = false; // cut at `end`, the ellipsis drawn from `ellipsisX`
    float ellipsisX = 0.0f;
};

// The mark at the end of a cut line: one "…" or three dots.
struct EllipsisMark {
    GlyphInfo glyph;
    int count = 0;
    float step = 0.0f; // pen movement from one glyph of the mark to the next
    float width = 0.0f; // from the pen to the right edge of the last glyph's ink or advance
};

// Leaves count and width at 0 when neither glyph can be had. For dots with advance 10 and kerning
// -1, step is 9 and the width 9 * 2 + 10 = 28.
EllipsisMark MakeEllipsis(IGlyphSource* glyphs, FontStyle style, int px) {
    EllipsisMark mark;
    if (glyphs->HasGlyph(kEllipsis, style) && glyphs->Glyph(kEllipsis, style, px, mark.glyph)) {
        mark.count = 1;
    } else if (glyphs->Glyph(U'.', style, px, mark.glyph)) {
        mark.count = 3;
        mark.step = mark.glyph.advance + glyphs->Kerning(mark.glyph.id, mark.glyph.id, style, px);
    } else {
        return mark;
    }
    // Ink can reach past the advance, so the larger of the two keeps the last glyph inside the
    // measured width.
    const float last = std::max(mark.glyph.advance, mark.glyph.bearing.x + mark.glyph.size.x);
    mark.width = mark.step * static_cast<float>(mark.count - 1) + last;
    return mark;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0; }

// Scratch kept between calls so that laying out a text allocates only when it is longer
// than any text before it.
struct Scratch {
    std::vector<char32_t> codepoints;
    std::vector<Item> items;
    std::vector<Line> lines;
};
Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

} // namespace

// Needs pos < s.size(), since the lead byte is read unchecked. E2 82 AC gives 0x2, then 0x82, then
// 0x20AC, and pos moves by 3.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // Only the lead byte is skipped, so the bytes left over are decoded again on their own: E2 82
    // at the end of the text gives two replacement characters.
    if (pos + static_cast<std::size_t>(length) > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 would decode to 0, which is below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(DecodeUtf8(text, pos));
}

TextLayoutResult LayoutText(IGlyphSource* glyphs, std::string_view text, const TextSettings& settings,
                            glm::vec2 rectSize, std::vector<GlyphQuad>& out) {
    // Cleared before the early return, so a caller never keeps quads of an earlier text.
    out.clear();
    TextLayoutResult result;
    if (!glyphs || !glyphs->Ready() || text.empty()) return result;

    const int px = std::clamp(settings.pixelSize, 1, 1024);
    Scratch& scratch = TheScratch();
    scratch.codepoints.clear();
    scratch.items.clear();
    scratch.lines.clear();
    DecodeUtf8(text, scratch.codepoints);

    for (char32_t cp : scratch.codepoints) {
        // Dropping the carriage return makes "\r\n" a single line break.
        if (cp == U'\r') continue;
        Item item;
        item.codepoint = cp;
        if (cp != U'\n') {
            // A tab takes the room of one space. The item keeps its own code point, so IsBlank
            // still recognises it later.
            const char32_t shown = (cp == U'\t' || cp == 0x00A0) ? U' ' : cp;
            if (shown < 0x20) continue;
            if (glyphs->Glyph(shown, settings.style, px, item.glyph)) {
                item.drawable = item.glyph.size.x > 0.0f && item.glyph.size.y > 0.0f;
            }
        }
        // A '\n' is stored too, as a separator: the line before ends at its index and the next
        // begins one past it.
        scratch.items.push_back(item);
    }

    auto& items = scratch.items;
    auto& lines = scratch.lines;
    const bool wrap = settings.wrap && !settings.ellipsis && rectSize.x > 0.0f;

    // Pen positions from `from` onwards on a line that begins at `from`; returns the pen
    // after item `to - 1`.
    auto place = [&](std::size_t from, std::size_t to) {
        // The first item gets no kerning, so a line starts at x = 0. Advances 10 and 8 with
        // kerning -1 give positions 0 and 9 and a final pen of 17.
        float pen = 0.0f;
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) pen += glyphs->Kerning(items[i - 1].glyph.id, items[i].glyph.id, settings.style, px);
            items[i].x = pen;
            pen += items[i].glyph.advance;
        }
        return pen;
    };
    // Reads the x values that place wrote, so place must run on the same range first. Trailing
    // blanks stay in the range but not in the width, which keeps them from shifting aligned text.
    auto finish = [&](std::size_t begin, std::size_t end) {
        Line line{begin, end, 0.0f};
        std::size_t last = end;
        while (last > begin && IsBlank(items[last - 1].codepoint)) --last;
        if (last > begin) line.width = items[last - 1].x + items[last - 1].glyph.advance;
        lines.push_back(line);
    };

    std::size_t lineBegin = 0;
    std::size_t lastBlank = SIZE_MAX; // last blank on the current line
    float pen = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].codepoint == U'\n') {
            place(lineBegin, i);
            finish(lineBegin, i);
            lineBegin = i + 1;
            lastBlank = SIZE_MAX;
            pen = 0.0f;
            continue;
        }
        float kern = i > lineBegin ? glyphs->Kerning(items[i - 1].glyph.id, items[i].glyph.id, settings.style, px) : 0.0f;
        const bool blank = IsBlank(items[i].codepoint);
        // Blanks never cause a break, they hang over the edge. Requiring i > lineBegin leaves at
        // least one item on a line, even where a single glyph is wider than the rectangle.
        if (wrap && !blank && i > lineBegin && pen + kern + items[i].glyph.advance > rectSize.x + 0.01f) {
            std::size_t nextBegin = i;
            std::size_t lineEnd = i;
            // With advances of 10 and width 40, "ab cd" overflows at 'd': the line ends at the
            // blank, index 2, and the next begins at 'c'. A blank that opens the line is no break
            // point, as it would leave an empty line.
            if (lastBlank != SIZE_MAX && lastBlank > lineBegin) {
                lineEnd = lastBlank;
                nextBegin = lastBlank + 1;
            }
            place(lineBegin, lineEnd);
            finish(lineBegin, lineEnd);
            lineBegin = nextBegin;
            lastBlank = SIZE_MAX;
            // Items between the break and i were already measured on the old line, so they are
            // placed again from 0. The kerning is redone because i may now come first.
            pen = place(lineBegin, i);
            kern = i > lineBegin ? glyphs->Kerning(items[i - 1].glyph.id, items[i].glyph.id, settings.style, px) : 0.0f;
        }
        if (blank) lastBlank = i;
        pen += kern + items[i].glyph.advance;
    }
    // The last line has no separator to close it. A text ending in '\n' therefore gets an empty
    // final line.
    place(lineBegin, items.size());
    finish(lineBegin, items.size());

    EllipsisMark mark;
    if (settings.ellipsis && rectSize.x > 0.0f) {
        const float room = rectSize.x;
        for (Line& line : lines) {
            if (line.width <= rectSize.x + 0.01f) continue;
            // Built at the first overlong line and reused for the others.
            if (mark.count == 0) mark = MakeEllipsis(glyphs, settings.style, px);
            // Drop glyphs from the end (and the blanks before the mark) until the mark fits.
            std::size_t keep = line.end;
            float cutPen = 0.0f;
            // With room 50, advances of 10 and a mark 12 wide, four glyphs need 52 and three need
            // 42, so three stay. Cutting from the end leaves the earlier positions valid.
            for (;;) {
                while (keep > line.begin && IsBlank(items[keep - 1].codepoint)) --keep;
                cutPen = keep > line.begin ? items[keep - 1].x + items[keep - 1].glyph.advance : 0.0f;
                if (keep == line.begin || cutPen + mark.width <= room) break;
                --keep;
            }
            line.end = keep;
            // If not even the mark fits, the line ends up empty with width 0.
            line.ellipsis = mark.count > 0 && cutPen + mark.width <= room;
            line.ellipsisX = cutPen;
            line.width = line.ellipsis ? cutPen + mark.width : cutPen;
        }
    }

    const LineMetrics metrics = glyphs->Metrics(settings.style, px);
    const float lineHeight = metrics.LineHeight() * settings.lineSpacing;
    const float firstLine = metrics.ascent - metrics.descent;
    std::size_t shown = lines.size();
    if (settings.truncate) {
        const float room = rectSize.y - firstLine;
        // With room 60 and lineHeight 30, floor(60.5 / 30) + 1 gives 3 lines. The half pixel
        // absorbs rounding, and the lower bound of 1 prevents a division by zero.
        const std::size_t fit = room < -0.5f ? 0 : static_cast<std::size_t>(std::floor((room + 0.5f) / std::max(lineHeight, 1.0f))) + 1;
        shown = std::min(shown, fit);
    }
    if (shown == 0) return result;

    const float textHeight = firstLine + static_cast<float>(shown - 1) * lineHeight;
    const float vertical = VerticalFraction(settings.alignment);
    // Fraction 0 puts the text's top at the rectangle's top, 1 puts its bottom at y = 0.
    const float top = rectSize.y - (rectSize.y - textHeight) * vertical;
    const float horizontal = HorizontalFraction(settings.alignment);

    for (std::size_t l = 0; l < shown; ++l) {
        const Line& line = lines[l];
        // Rounded per line, so fractional line heights don't add up to a drift.
        const float baseline = std::round(top - metrics.ascent - static_cast<float>(l) * lineHeight);
        const float left = (rectSize.x - line.width) * horizontal;
        result.extent.x = std::max(result.extent.x, line.width);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items[i];
            if (!item.drawable) continue;
            GlyphQuad quad;
            quad.position = {std::round(left + item.x) + item.glyph.bearing.x, baseline + item.glyph.bearing.y};
            quad.size = item.glyph.size;
            quad.atlasRect = item.glyph.atlasRect;
            quad.codepoint = item.codepoint;
            quad.line = static_cast<int>(l);
            out.push_back(quad);
        }
        if (!line.ellipsis || mark.glyph.size.x <= 0.0f || mark.glyph.size.y <= 0.0f) continue;
        for (int k = 0; k < mark.count; ++k) {
            GlyphQuad quad;
            const float x = line.ellipsisX + mark.step * static_cast<float>(k);
            quad.position = {std::round(left + x) + mark.glyph.bearing.x, baseline + mark.glyph.bearing.y};
            quad.size = mark.glyph.size;
            quad.atlasRect = mark.glyph.atlasRect;
            quad.codepoint = mark.count == 1 ? kEllipsis : U'.';
            quad.line = static_cast<int>(l);
            out.push_back(quad);
        }
    }
    result.lineCount = static_cast<int>(shown);
    result.extent.y = textHeight;
    return result;
}

} // namespace engine::ui
