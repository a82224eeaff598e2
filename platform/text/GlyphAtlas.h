#pragma once
// The game's glyph source: TrueType faces (regular and bold) rasterised on demand into one
// coverage bitmap. The atlas keeps its width and doubles its height as glyphs arrive; when it
// can grow no more it refuses new glyphs for the rest of the frame and clears itself before
// the next one (BeginFrame), so texts lay out again against the fresh atlas.
//
// Lifecycle: construct, LoadFace for each style, Fonts::Install(&atlas); keep it alive while
// texts draw. A face that can't be read logs one "Can't" line and stays missing: a missing
// bold face draws bold texts with the regular one, a missing regular face draws nothing.
// Threads: main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/Font.h"

namespace platform::text {

class GlyphAtlas final : public engine::ui::IGlyphSource {
public:
    static constexpr std::string_view TAG = "GlyphAtlas";
    static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit GlyphAtlas(int width = 1024, int initialHeight = 256, int maxHeight = 2048);
    ~GlyphAtlas() override;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    [[nodiscard]] bool LoadFace(engine::ui::FontStyle style, const std::filesystem::path& path);
    [[nodiscard]] bool LoadFace(engine::ui::FontStyle style, std::vector<std::uint8_t> bytes, std::string_view name);
    bool HasFace(engine::ui::FontStyle style) const;

    std::size_t glyphCount() const { return glyphs_.size(); }
    // Forgets every glyph at once (the next frame lays out all texts again).
    void Clear();

    bool Ready() const override;
    // Every code point the faces lack shares one missing-glyph box per style and size, so a
    // name in a script the font doesn't cover takes one place in the atlas, not one per letter.
    bool Glyph(char32_t codepoint, engine::ui::FontStyle style, int pixelSize, engine::ui::GlyphInfo& out) override;
    bool HasGlyph(char32_t codepoint, engine::ui::FontStyle style) override;
    engine::ui::LineMetrics Metrics(engine::ui::FontStyle style, int pixelSize) override;
    float Kerning(std::uint32_t leftId, std::uint32_t rightId, engine::ui::FontStyle style, int pixelSize) override;
    const engine::ui::GlyphAtlasBitmap& Atlas() const override { return bitmap_; }
    std::uint64_t Generation() const override { return generation_; }
    void BeginFrame() override;

private:
    struct Face;
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };
    const Face* FaceFor(engine::ui::FontStyle style) const;
    bool Allocate(int w, int h, int& x, int& y);
    bool Rasterise(const Face* face, int index, char32_t codepoint, int pixelSize, engine::ui::GlyphInfo& glyph);

    std::unique_ptr<Face> faces_[2];
    std::unordered_map<std::uint64_t, engine::ui::GlyphInfo> glyphs_;
    std::vector<Shelf> shelves_;
    engine::ui::GlyphAtlasBitmap bitmap_;
    int initialHeight_;
    int maxHeight_;
    int nextShelfY_ = 1;
    bool full_ = false;
    std::uint64_t generation_ = 1;
};

} // namespace platform::text
