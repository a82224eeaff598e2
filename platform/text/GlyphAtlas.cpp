/*
 * Rasterises font glyphs on demand into one growing single-channel bitmap and remembers where each
 * one landed. Glyph looks in the cache first, then picks a face, and Rasterise asks Allocate for a
 * place on a shelf, a horizontal row of glyphs of similar height. When no room is left, full_
 * makes uncached glyphs fail until BeginFrame empties the atlas, so rects handed out during a
 * frame stay valid. The bitmap version rises when pixels or height change, the generation when old
 * rects become void.
 */
#include "platform/text/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"

namespace platform::text {

using engine::ui::FontStyle;
using engine::ui::GlyphInfo;
using engine::ui::LineMetrics;

namespace {
constexpr int kPadding = 1; // blank pixels around each glyph so that filtering never bleeds
constexpr char32_t kMissing = 0x110000; // past Unicode: the key of the shared missing-glyph box

// Packs the code point into bits 0–20, the style into bit 21 and the size from bit 22 up. Code
// point 0x41 with style value 1 at 16 px gives 0x41 + 0x200000 + 0x4000000 = 0x4200041. The style
// must stay 0 or 1, or it would run into the size.
std::uint64_t GlyphKey(char32_t codepoint, FontStyle style, int pixelSize) {
    return static_cast<std::uint64_t>(codepoint) | (static_cast<std::uint64_t>(style) << 21) |
           (static_cast<std::uint64_t>(pixelSize) << 22);
}

int StyleIndex(FontStyle style) { return style == FontStyle::Bold ? 1 : 0; }
} // namespace

struct GlyphAtlas::Face {
    std::string name;
    // The stb font info keeps a pointer into these bytes, so they must live, unmoved, as long as
    // info does.
    std::vector<std::uint8_t> bytes;
    stbtt_fontinfo info{};
    int index = 0; // 0 regular, 1 bold: part of every glyph id of this face

    // Sizes are em sizes: a font with 2048 units per em at 16 px gives 16 / 2048 = 1/128 pixel per
    // unit.
    float Scale(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize)); }
};

// Small values are raised, so a height of 8 with a maximum of 4 becomes 16 for both.
GlyphAtlas::GlyphAtlas(int width, int initialHeight, int maxHeight)
    : initialHeight_(std::max(16, initialHeight)), maxHeight_(std::max(initialHeight_, maxHeight)) {
    bitmap_.width = std::max(16, width);
    bitmap_.height = initialHeight_;
    bitmap_.pixels.assign(static_cast<std::size_t>(bitmap_.width) * static_cast<std::size_t>(bitmap_.height), 0);
    bitmap_.version = 1;
}

// Defined here because destroying the faces needs the full Face type.
GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::LoadFace(FontStyle style, const std::filesystem::path& path) {
    auto bytes = FileSystem::ReadBytes(path);
    if (!bytes) return false; // FileSystem said why
    return LoadFace(style, std::move(*bytes), path.string());
}

bool GlyphAtlas::LoadFace(FontStyle style, std::vector<std::uint8_t> bytes, std::string_view name) {
    auto face = std::make_unique<Face>();
    face->name = std::string(name);
    face->bytes = std::move(bytes);
    face->index = StyleIndex(style);
    // Empty data skips stb, which would read the header without a length check. Index 0 takes the
    // first font of a collection.
    const int offset = face->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) {
        Log::Error(TAG, "Can't use font " + face->name + ": not a TrueType font");
        return false;
    }
    // Reached only after stb accepted the data, so a failed load leaves the former face and its
    // glyphs in place.
    faces_[face->index] = std::move(face);
    Clear(); // glyphs of the replaced face, or fallbacks drawn with the other one, are stale
    return true;
}

bool GlyphAtlas::HasFace(FontStyle style) const { return faces_[StyleIndex(style)] != nullptr; }

// Only the regular face counts, since it is the fallback for the other style.
bool GlyphAtlas::Ready() const { return faces_[0] != nullptr; }

const GlyphAtlas::Face* GlyphAtlas::FaceFor(FontStyle style) const {
    if (const Face* own = faces_[StyleIndex(style)].get()) return own;
    return faces_[0].get();
}

void GlyphAtlas::Clear() {
    glyphs_.clear();
    shelves_.clear();
    nextShelfY_ = kPadding;
    full_ = false;
    bitmap_.height = initialHeight_;
    bitmap_.pixels.assign(static_cast<std::size_t>(bitmap_.width) * static_cast<std::size_t>(bitmap_.height), 0);
    ++bitmap_.version;
    ++generation_;
}

void GlyphAtlas::BeginFrame() {
    if (!full_) return;
    Log::Debug(TAG, "Glyph atlas full at {0} glyphs; starting it afresh", glyphs_.size());
    Clear();
}

// Finds room for w × h pixels plus padding on the right and below. A 10 × 12 glyph needs 11 × 13
// and accepts shelves 13 to 13 + 4 + 2 = 19 high.
bool GlyphAtlas::Allocate(int w, int h, int& x, int& y) {
    const int needW = w + kPadding;
    const int needH = h + kPadding;
    // A shelf a little taller than the glyph is fine; a much taller one would waste rows.
    for (Shelf& shelf : shelves_) {
        if (shelf.height >= needH && shelf.height <= needH + needH / 3 + 2 && shelf.x + needW <= bitmap_.width) {
            x = shelf.x;
            y = shelf.y;
            shelf.x += needW;
            return true;
        }
    }
    // Tested before growing, because more height can't help a glyph that is too wide.
    if (kPadding + needW > bitmap_.width) return false;
    while (nextShelfY_ + needH > bitmap_.height) {
        if (bitmap_.height >= maxHeight_) return false;
        bitmap_.height = std::min(maxHeight_, bitmap_.height * 2);
        // Same width: the rows already written stay where they are, so rects stay valid.
        bitmap_.pixels.resize(static_cast<std::size_t>(bitmap_.width) * static_cast<std::size_t>(bitmap_.height), 0);
        ++bitmap_.version;
    }
    shelves_.push_back({nextShelfY_, needH, kPadding + needW});
    x = kPadding;
    y = nextShelfY_;
    nextShelfY_ += needH;
    return true;
}

// Answers without rasterising; glyph index 0 is the font's missing glyph.
bool GlyphAtlas::HasGlyph(char32_t codepoint, FontStyle style) {
    const Face* face = FaceFor(style);
    if (!face) return false;
    if (stbtt_FindGlyphIndex(&face->info, static_cast<int>(codepoint)) != 0) return true;
    return faces_[0] && stbtt_FindGlyphIndex(&faces_[0]->info, static_cast<int>(codepoint)) != 0;
}

bool GlyphAtlas::Glyph(char32_t codepoint, FontStyle style, int pixelSize, GlyphInfo& out) {
    const Face* face = FaceFor(style);
    if (!face) return false;
    pixelSize = std::clamp(pixelSize, 1, 1024);
    const std::uint64_t key = GlyphKey(codepoint, style, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        out = it->second;
        return true;
    }
    // Comes after the cache lookup, so glyphs already placed are still served while the atlas is
    // full.
    if (full_) return false;

    int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(codepoint));
    if (index == 0 && face != faces_[0].get() && faces_[0]) {
        // A bold face without this letter: the regular one may have it.
        const int regular = stbtt_FindGlyphIndex(&faces_[0]->info, static_cast<int>(codepoint));
        if (regular != 0) {
            face = faces_[0].get();
            index = regular;
        }
    }
    if (index == 0) {
        const std::uint64_t missingKey = GlyphKey(kMissing, style, pixelSize);
        if (auto it = glyphs_.find(missingKey); it == glyphs_.end()) {
            // The face's own box; a face whose box is blank shows U+FFFD instead, if it has one.
            int shown = 0;
            if (stbtt_IsGlyphEmpty(&face->info, 0)) shown = stbtt_FindGlyphIndex(&face->info, 0xFFFD);
            GlyphInfo box;
            if (!Rasterise(face, shown, kMissing, pixelSize, box)) return false;
            glyphs_.emplace(missingKey, box);
        }
        // The box is also stored under the character's own key, so unknown characters of one style
        // and size share a single atlas rect.
        out = glyphs_.at(missingKey);
        glyphs_.emplace(key, out);
        return true;
    }
    GlyphInfo glyph;
    if (!Rasterise(face, index, codepoint, pixelSize, glyph)) return false;
    glyphs_.emplace(key, glyph);
    out = glyph;
    return true;
}

bool GlyphAtlas::Rasterise(const Face* face, int index, char32_t codepoint, int pixelSize, GlyphInfo& glyph) {
    const float scale = face->Scale(pixelSize);
    int advance = 0;
    int leftBearing = 0;
    stbtt_GetGlyphHMetrics(&face->info, index, &advance, &leftBearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face->info, index, scale, scale, &x0, &y0, &x1, &y1);

    glyph = GlyphInfo{};
    // The high half is the face index plus one, so no id is 0: glyph 36 is 0x10024 in the regular
    // face and 0x20024 in the bold one. Kerning unpacks this.
    glyph.id = (static_cast<std::uint32_t>(face->index + 1) << 16) | static_cast<std::uint32_t>(index);
    glyph.advance = static_cast<float>(advance) * scale;
    const int w = x1 - x0;
    const int h = y1 - y0;
    // A blank glyph such as a space succeeds with just its id and advance and takes no atlas room.
    if (w <= 0 || h <= 0) return true;
    // A glyph that passes this fits an empty atlas, so a later Allocate failure means full, and
    // starting afresh will help. An oversized one is cached with only its advance, which keeps it
    // from clearing the atlas again and again.
    if (w + 2 * kPadding > bitmap_.width || h + 2 * kPadding > maxHeight_) {
        Log::Error(TAG, "Can't fit glyph U+" + std::to_string(static_cast<unsigned>(codepoint)) + " at " +
                            std::to_string(pixelSize) + " px into the atlas: too large");
        return true;
    }
    int ax = 0, ay = 0;
    if (!Allocate(w, h, ax, ay)) {
        full_ = true;
        return false;
    }
    std::uint8_t* dst = bitmap_.pixels.data() + static_cast<std::size_t>(ay) * static_cast<std::size_t>(bitmap_.width) + static_cast<std::size_t>(ax);
    // With the atlas width as the stride, stb draws straight into place.
    stbtt_MakeGlyphBitmap(&face->info, dst, w, h, bitmap_.width, scale, scale, index);
    ++bitmap_.version;
    // The box is measured with y down from the baseline, so -y1 is the bottom edge with y up: y0 =
    // -12 and y1 = 3 give height 15 and bearing -3.
    glyph.bearing = {static_cast<float>(x0), static_cast<float>(-y1)};
    glyph.size = {static_cast<float>(w), static_cast<float>(h)};
    glyph.atlasRect = {ax, ay, w, h};
    return true;
}

LineMetrics GlyphAtlas::Metrics(FontStyle style, int pixelSize) {
    const Face* face = FaceFor(style);
    if (!face) return {};
    const float scale = face->Scale(std::clamp(pixelSize, 1, 1024));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    return {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale, static_cast<float>(gap) * scale};
}

// The style goes unused because the ids name the face. Pairs from different faces get 0, as a
// font's kerning covers only its own glyphs. Ids must come from this atlas, since the high half
// directly picks the face slot.
float GlyphAtlas::Kerning(std::uint32_t leftId, std::uint32_t rightId, FontStyle, int pixelSize) {
    if (leftId == 0 || rightId == 0 || (leftId >> 16) != (rightId >> 16)) return 0.0f;
    const Face* face = faces_[(leftId >> 16) - 1].get();
    if (!face) return 0.0f;
    const int kern = stbtt_GetGlyphKernAdvance(&face->info, static_cast<int>(leftId & 0xFFFF), static_cast<int>(rightId & 0xFFFF));
    return static_cast<float>(kern) * face->Scale(std::clamp(pixelSize, 1, 1024));
}

} // namespace platform::text
