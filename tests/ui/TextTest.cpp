/*
 * Checks text from bytes to screen: UTF-8 decoding, the layout of strings into glyph quads, and
 * the draw list built from Text components. The layout tests call LayoutText directly with a glyph
 * source, a string, settings and a rectangle size, then examine the quads it fills in. The UiTest
 * cases go a level higher: they put components on a canvas, call BuildDrawList and look at the
 * result, so a property changed on a component shows only after the list is built again. Expected
 * widths are mostly measured from a first layout or given with slack, because exact glyph sizes
 * depend on the font.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "engine/ui/TextLayout.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::FontStyle;
using engine::ui::GlyphQuad;
using engine::ui::LayoutText;
using engine::ui::Rect;
using engine::ui::TextAnchor;
using engine::ui::TextSettings;

// One decoding case: the raw bytes and the code points they must give. The bytes come from a plain
// string literal, so a sequence with a zero byte in it would be cut short there.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Utf8Case. Without it a failure would print the parameter in a generic form instead of its name.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) {
    std::vector<char32_t> decoded;
    engine::ui::DecodeUtf8(GetParam().bytes, decoded);
    EXPECT_EQ(decoded, GetParam().expected);
}

// Malformed input gives one U+FFFD for each bad byte, not one for each bad sequence, and decoding
// resumes at the next byte. E2 82 followed by z gives two replacements and then z; ED A0 80 would
// be the surrogate U+D800 and gives three; F4 90 80 80 would be U+110000, past the last code
// point, and gives four. The overlong literal is split in two because a following "a" would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    ::testing::Values(Utf8Case{"Cyrillic", "Вкл", {0x412, 0x43A, 0x43B}},
                      Utf8Case{"ThreeAndFourBytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", {0x20AC, 0x1F600}},
                      Utf8Case{"Overlong", "\xC0\xAF"
                                           "a",
                               {0xFFFD, 0xFFFD, 'a'}},
                      Utf8Case{"Truncated", "a\xD0", {'a', 0xFFFD}},
                      Utf8Case{"BrokenContinuation", "\xE2\x82z", {0xFFFD, 0xFFFD, 'z'}},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
                      Utf8Case{"PastUnicode", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}),
    [](const auto& param) { return std::string(param.param.name); });

class TextLayoutTest : public ::testing::Test {
protected:
    platform::text::GlyphAtlas& fonts = GameFonts();
    // Output of the latest LayoutText call. Each call replaces the contents, so Left, Right and
    // direct reads describe only the last layout, and anything needed later has to be copied
    // first.
    std::vector<GlyphQuad> quads;

    // Sets only size and anchor; the rest keeps the defaults of TextSettings, under which wrapping
    // is on.
    static TextSettings At(int px, TextAnchor alignment = TextAnchor::UpperLeft) {
        TextSettings s;
        s.pixelSize = px;
        s.alignment = alignment;
        return s;
    }
    // Right edge of the widest reach of a line in the latest layout, or 0 if that line has no
    // quads.
    float Right(int line) const {
        float right = 0;
        for (const auto& q : quads)
            if (q.line == line) right = std::max(right, q.position.x + q.size.x);
        return right;
    }
    // Left edge of a line in the latest layout. A line without quads gives 1e9, so a comparison
    // with a real edge fails instead of passing by chance.
    float Left(int line) const {
        float left = 1e9f;
        for (const auto& q : quads)
            if (q.line == line) left = std::min(left, q.position.x);
        return left;
    }
};

TEST_F(TextLayoutTest, CyrillicHeadingLaysOutOnOneLine) {
    const std::string heading = "Настройки блока";
    const auto result = LayoutText(&fonts, heading, At(48), {2000, 200}, quads);
    EXPECT_EQ(result.lineCount, 1);
    ASSERT_EQ(quads.size(), 14u); // every letter, not the space
    std::vector<char32_t> letters;
    engine::ui::DecodeUtf8(heading, letters);
    // This runs over all 15 characters, the space included: it has no quad but must still have an
    // advance, or the words would run together. Glyph index 0 is what a font uses for a missing
    // character, hence the check on the low 16 bits.
    for (char32_t c : letters) {
        engine::ui::GlyphInfo glyph;
        ASSERT_TRUE(fonts.Glyph(c, FontStyle::Regular, 48, glyph));
        EXPECT_GT(glyph.advance, 0.0f) << static_cast<unsigned>(c);
        EXPECT_NE(glyph.id & 0xFFFF, 0u) << "the font has no glyph for " << static_cast<unsigned>(c);
    }
    for (std::size_t i = 0; i < quads.size(); ++i) {
        EXPECT_GT(quads[i].size.x, 0.0f);
        if (i > 0) {
            EXPECT_GT(quads[i].position.x, quads[i - 1].position.x);
        }
        // Upper-left: the letters hang from the top of the rectangle.
        EXPECT_LE(quads[i].position.y + quads[i].size.y, 200.0f);
        // Here y grows upward and position is the lower left corner of the quad, so position.y +
        // size.y is its top edge. In a rectangle 200 high the tops must lie above 150 and not over
        // 200.
        EXPECT_GT(quads[i].position.y + quads[i].size.y, 150.0f);
    }
    EXPECT_EQ(quads.front().codepoint, U'Н');
    EXPECT_GT(result.extent.x, 48.0f * 5);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndInsideLongWords) {
    const std::string title = "Масштаб блока";
    // Both reference widths are measured in a rectangle far too wide to wrap. The first word's
    // width plus 10 then leaves room for that word but not for the second one.
    const float oneLine = LayoutText(&fonts, title, At(48), {5000, 500}, quads).extent.x;
    const float firstWord = LayoutText(&fonts, "Масштаб", At(48), {5000, 500}, quads).extent.x;

    const auto wrapped = LayoutText(&fonts, title, At(48), {firstWord + 10, 500}, quads);
    EXPECT_EQ(wrapped.lineCount, 2);
    EXPECT_LT(wrapped.extent.x, oneLine);
    EXPECT_LE(Right(0), firstWord + 10);
    EXPECT_LE(Right(1), firstWord + 10);
    // The space at the break must not indent the second line. The slack of 3 pixels allows for
    // letters that start at slightly different distances from the pen position.
    EXPECT_NEAR(Left(1), Left(0), 3.0f); // the second line starts at the left edge again
    const auto secondLine = std::find_if(quads.begin(), quads.end(), [](const GlyphQuad& q) { return q.line == 1; });
    ASSERT_NE(secondLine, quads.end());
    // The second line begins with the first letter of the second word, which shows that the break
    // fell at the space.
    EXPECT_EQ(secondLine->codepoint, U'б');

    // A word longer than the line breaks where it must; nothing sticks out.
    const auto narrow = LayoutText(&fonts, "Чувствительность", At(48), {150, 1000}, quads);
    // Sixteen letters at 48 pixels need at least three lines of 150, although the word has no
    // space to break at.
    EXPECT_GE(narrow.lineCount, 3);
    for (int line = 0; line < narrow.lineCount; ++line) EXPECT_LE(Right(line), 151.0f);

    // Forced breaks, and no wrapping when it is off.
    EXPECT_EQ(LayoutText(&fonts, "Вкл\nВыкл", At(48), {5000, 500}, quads).lineCount, 2);
    // Same text and width as the layout that gave two lines above, so only the wrap flag can
    // account for the difference.
    TextSettings noWrap = At(48);
    noWrap.wrap = false;
    EXPECT_EQ(LayoutText(&fonts, title, noWrap, {firstWord + 10, 500}, quads).lineCount, 1);
}

TEST_F(TextLayoutTest, AlignsInsideTheRectangle) {
    const float width = 1000;
    LayoutText(&fonts, "Громкость ударов", At(40, TextAnchor::MiddleCenter), {width, 300}, quads);
    // Centred means equal gaps on both sides: the left edge against what is left over on the
    // right.
    EXPECT_NEAR(Left(0), width - Right(0), 4.0f);
    // Halfway between the bottom and top of the first letter. It should be near 150, half of the
    // 300 high rectangle; the slack is wide because a letter's box is not centred on its line.
    const float middle = (quads.front().position.y + quads.front().position.y + quads.front().size.y) / 2;
    EXPECT_NEAR(middle, 150.0f, 20.0f);

    LayoutText(&fonts, "Громкость ударов", At(40, TextAnchor::LowerRight), {width, 300}, quads);
    EXPECT_NEAR(Right(0), width, 4.0f);
    // With y growing upward, the lower edge of the rectangle is 0, so a last line at the bottom
    // has a small y.
    EXPECT_LT(quads.front().position.y, 40.0f);

    // Truncated: only the lines that fit in the height stay.
    TextSettings cut = At(40);
    cut.truncate = true;
    // Two lines of 40 pixel text fit in a height of 100 and the third does not, so it is dropped
    // whole.
    EXPECT_EQ(LayoutText(&fonts, "один\nдва\nтри", cut, {width, 100}, quads).lineCount, 2);
}

TEST_F(TextLayoutTest, BoldIsItsOwnFace) {
    // The same string at the same size in both styles, so a bold that fell back to the regular
    // face would give equal widths and fail the 5% margin.
    const float regular = LayoutText(&fonts, "Масштаб блока", At(48), {5000, 100}, quads).extent.x;
    TextSettings bold = At(48);
    bold.style = FontStyle::Bold;
    const float heavy = LayoutText(&fonts, "Масштаб блока", bold, {5000, 100}, quads).extent.x;
    EXPECT_GT(heavy, regular * 1.05f);
}

TEST_F(TextLayoutTest, AtlasVersionChangesOnlyWhenGlyphsArrive) {
    // A fresh atlas instead of the fixture's fonts, so that glyphs already rasterised elsewhere
    // cannot affect the version and the count.
    platform::text::GlyphAtlas atlas;
    ASSERT_TRUE(atlas.LoadFace(FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    LayoutText(&atlas, "Скорость уровня", At(36), {2000, 100}, quads);
    const auto version = atlas.Atlas().version;
    const auto count = atlas.glyphCount();
    // The same letters in another order. All of them are in the atlas already, so neither the
    // version nor the count may move.
    LayoutText(&atlas, "уровня Скорость", At(36), {2000, 100}, quads);
    EXPECT_EQ(atlas.Atlas().version, version);
    EXPECT_EQ(atlas.glyphCount(), count);
    // Г, л, б, и and а are new here, so the version has to rise. The first quad, examined below,
    // is the new Г.
    LayoutText(&atlas, "Глубина", At(36), {2000, 100}, quads);
    EXPECT_GT(atlas.Atlas().version, version);
    // The coverage for a letter is in the atlas where its quad says.
    const GlyphQuad& g = quads.front();
    int covered = 0;
    // In atlasRect, x and y are the corner and z and w are the width and height, not the far
    // corner. Pixels are stored row by row, so a pixel's index is y * width + x; each one above
    // 128 adds 1 to the count.
    for (int y = g.atlasRect.y; y < g.atlasRect.y + g.atlasRect.w; ++y)
        for (int x = g.atlasRect.x; x < g.atlasRect.x + g.atlasRect.z; ++x)
            covered += atlas.Atlas().pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.Atlas().width) + static_cast<std::size_t>(x)] > 128;
    EXPECT_GT(covered, 20);
}

TEST_F(TextLayoutTest, AFullAtlasStartsAfreshBetweenFrames) {
    platform::text::GlyphAtlas small(64, 32, 64);
    ASSERT_TRUE(small.LoadFace(FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    const auto generation = small.Generation();
    // The text has 26 letters. Those that find no room get no quad, and the layout carries on
    // without them instead of failing.
    LayoutText(&small, "Чувствительность управления", At(30), {5000, 100}, quads);
    EXPECT_LT(quads.size(), 20u); // no room for all of them this frame
    // The full atlas is emptied here, at the start of a frame, and not in the middle of a layout.
    // Quads made before this call refer to glyphs that are gone, and the changed generation is the
    // sign of it.
    small.BeginFrame();
    EXPECT_NE(small.Generation(), generation);
    EXPECT_EQ(small.glyphCount(), 0u);
    LayoutText(&small, "Вкл", At(30), {5000, 100}, quads);
    EXPECT_EQ(quads.size(), 3u);
}

// The game's fonts, except that they lack "…": cut names must end in three dots.
class NoEllipsisFonts : public engine::ui::IGlyphSource {
public:
    // Keeps a reference only, so the wrapped source must outlive this object.
    explicit NoEllipsisFonts(engine::ui::IGlyphSource& fonts) : fonts_(fonts) {}
    bool Ready() const override { return fonts_.Ready(); }
    // Glyph and HasGlyph must agree about the ellipsis: HasGlyph denies it, and Glyph swaps in the
    // ideograph U+4E00, which these fonts lack too. Layout that asked for the mark without
    // checking would get the box for a missing letter.
    bool Glyph(char32_t c, FontStyle style, int px, engine::ui::GlyphInfo& out) override {
        return fonts_.Glyph(c == 0x2026 ? 0x4E00 : c, style, px, out); // what the font draws for a lacking letter
    }
    bool HasGlyph(char32_t c, FontStyle style) override { return c != 0x2026 && fonts_.HasGlyph(c, style); }
    engine::ui::LineMetrics Metrics(FontStyle style, int px) override { return fonts_.Metrics(style, px); }
    float Kerning(std::uint32_t l, std::uint32_t r, FontStyle style, int px) override {
        return fonts_.Kerning(l, r, style, px);
    }
    const engine::ui::GlyphAtlasBitmap& Atlas() const override { return fonts_.Atlas(); }
    std::uint64_t Generation() const override { return fonts_.Generation(); }
    // Does nothing, so a new frame announced to the wrapper does not reach the wrapped fonts.
    void BeginFrame() override {}

private:
    engine::ui::IGlyphSource& fonts_;
};

struct EllipsisCase {
    const char* name;
    TextAnchor alignment;
    FontStyle style;
    // The narrowest width tried; the test goes on from here in small steps.
    float width;
    bool fontHasEllipsis;
};

void PrintTo(const EllipsisCase& c, std::ostream* os) { *os << c.name; }

// Joins the layout fixture with a parameter. WithParamInterface is used because TextLayoutTest
// already derives from Test, and TestWithParam would bring in a second copy of that base.
class EllipsisTest : public TextLayoutTest, public ::testing::WithParamInterface<EllipsisCase> {};

TEST_P(EllipsisTest, ALongNameEndsInAnEllipsisInsideItsWidth) {
    const EllipsisCase& c = GetParam();
    NoEllipsisFonts dots(fonts);
    // The two pointers have unrelated types, so one is cast to the shared interface to give the
    // conditional a common type.
    engine::ui::IGlyphSource* source = c.fontHasEllipsis ? static_cast<engine::ui::IGlyphSource*>(&fonts) : &dots;
    TextSettings s = At(44, c.alignment);
    s.style = c.style;
    s.ellipsis = true;
    const std::string name = "Полёт над городом: очень длинное имя уровня, которое не влезает";
    // Widths a pixel and a fraction apart, so that the letters kept and their rounding vary.
    for (float width = c.width; width < c.width + 60.0f; width += 1.37f) {
        // About 44 widths are tried for each case, so the trace names the one that failed.
        SCOPED_TRACE(width);
        const auto result = LayoutText(source, name, s, {width, 60}, quads);
        EXPECT_EQ(result.lineCount, 1);
        // Stops the test early, since the loop over the last three quads subtracts 3 from an
        // unsigned size. More than three also means that at least one letter stays beside the
        // three dots.
        ASSERT_GT(quads.size(), 3u);
        EXPECT_LE(result.extent.x, width);
        for (const auto& q : quads) {
            EXPECT_GE(q.position.x, -4.0f) << static_cast<unsigned>(q.codepoint); // a first letter's bearing at most
            EXPECT_LE(q.position.x + q.size.x, width) << static_cast<unsigned>(q.codepoint);
        }
        if (c.fontHasEllipsis) {
            EXPECT_EQ(quads.back().codepoint, U'…');
            // Exactly one mark: it must not also turn up among the kept letters.
            EXPECT_EQ(std::count_if(quads.begin(), quads.end(), [](const GlyphQuad& q) { return q.codepoint == U'…'; }), 1);
        } else {
            for (std::size_t i = quads.size() - 3; i < quads.size(); ++i) EXPECT_EQ(quads[i].codepoint, U'.');
        }
        // Little is wasted: the kept letters and the mark fill the width but for about a letter.
        EXPECT_GT(quads.back().position.x + quads.back().size.x, width - 44.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, EllipsisTest,
    ::testing::Values(EllipsisCase{"Left", TextAnchor::MiddleLeft, FontStyle::Regular, 600, true},
                      EllipsisCase{"Centred", TextAnchor::MiddleCenter, FontStyle::Regular, 601.5f, true},
                      EllipsisCase{"RightBold", TextAnchor::MiddleRight, FontStyle::Bold, 433.3f, true},
                      EllipsisCase{"ThreeDotsWithoutTheMark", TextAnchor::MiddleRight, FontStyle::Regular, 500, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TextLayoutTest, AShortNameIsLeftAsItIsAndATinyRectShowsNothing) {
    TextSettings plain = At(44, TextAnchor::MiddleCenter);
    TextSettings cut = plain;
    cut.ellipsis = true;
    LayoutText(&fonts, "Полёт", plain, {600, 60}, quads);
    // A copy, because the next layout overwrites quads.
    const std::vector<GlyphQuad> asItIs = quads;
    LayoutText(&fonts, "Полёт", cut, {600, 60}, quads);
    ASSERT_EQ(quads.size(), asItIs.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
        EXPECT_EQ(quads[i].position, asItIs[i].position);
        EXPECT_EQ(quads[i].codepoint, asItIs[i].codepoint);
    }
    // The mark follows the last letter kept, not the blank after it.
    const float oneWord = LayoutText(&fonts, "Полёт", At(44), {600, 60}, quads).extent.x;
    LayoutText(&fonts, "Полёт над", cut, {oneWord + 80, 60}, quads);
    // Five letters and the mark. The space has no quad, and no letter of the second word is kept.
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(quads.back().codepoint, U'…');
    // quads[4] is the last letter and quads[5] the mark. Had the space been kept, its advance
    // would widen this gap. Only the distance between the two is compared, so the centring does
    // not matter.
    EXPECT_LT(quads[5].position.x - (quads[4].position.x + quads[4].size.x), 8.0f);
    // Narrower than the mark itself: nothing rather than something outside.
    LayoutText(&fonts, "Полёт над городом", cut, {20, 60}, quads);
    EXPECT_TRUE(quads.empty());
}

TEST_F(TextLayoutTest, LettersTheFontLacksTakeRoomAndShowABox) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t glyphs;
    };
    // The malformed text is two bytes that are not UTF-8, which decode to two replacement
    // characters and so need two quads. In the mixed text the missing letters must not disturb the
    // ordinary ones around them.
    const Case cases[] = {{"CJK", "漢字", 2}, {"Emoji", "🎵", 1}, {"Malformed", "\xff\xfe", 2}, {"Mixed", "A漢🎵b", 4}};
    for (const Case& c : cases) {
        const auto result = LayoutText(&fonts, c.text, At(48), {2000, 100}, quads);
        ASSERT_EQ(quads.size(), c.glyphs) << c.name;
        for (std::size_t i = 0; i < quads.size(); ++i) {
            EXPECT_GT(quads[i].size.x * quads[i].size.y, 100.0f) << c.name; // visible, not a blank
            if (i > 0) {
                // Each box starts at or after the end of the one before, so missing letters
                // advance the pen and do not pile up.
                EXPECT_GE(quads[i].position.x, quads[i - 1].position.x + quads[i - 1].size.x) << c.name;
            }
        }
        EXPECT_GT(result.extent.x, 20.0f * static_cast<float>(c.glyphs)) << c.name;
    }
}

TEST_F(TextLayoutTest, ANameOfThousandsOfLettersTheFontLacksFitsTheAtlas) {
    platform::text::GlyphAtlas atlas;
    ASSERT_TRUE(atlas.LoadFace(FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    std::string name;
    for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) { // 2 000 different ideographs, 3 bytes each
        // Packs the code point into three UTF-8 bytes: the top 4 bits, then 6, then 6. U+4E00
        // becomes E4 B8 80. The three-byte form holds for the whole range, which ends at U+55CF.
        name += static_cast<char>(0xE0 | (c >> 12));
        name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        name += static_cast<char>(0x80 | (c & 0x3F));
    }
    LayoutText(&atlas, name, At(48), {1000, 100000}, quads);
    ASSERT_EQ(quads.size(), 2000u); // none refused for want of room
    EXPECT_EQ(atlas.Atlas().height, 256);
    // All the missing letters share one place in the atlas. Were a box stored for each code point,
    // a long name could fill the atlas and push out real letters.
    for (const auto& q : quads) EXPECT_EQ(q.atlasRect, quads.front().atlasRect);

    // Cut to one line, it still lays out and ends in the mark.
    TextSettings cut = At(48);
    cut.ellipsis = true;
    EXPECT_EQ(LayoutText(&atlas, name, cut, {700, 60}, quads).lineCount, 1);
    EXPECT_EQ(quads.back().codepoint, U'…');
    // The cut works on the same 2,000 letters, but only those that fit in 700 pixels get quads.
    EXPECT_LT(quads.size(), 30u);
}

TEST_F(UiTest, AClippedTextShowsNothingOutsideItsRectangle) {
    auto& canvas = MakeCanvas();
    auto& rt = Element(canvas, "Author", {300, 30}, {0.25f, 0});
    auto& author = rt.gameObject().AddComponent<engine::ui::Text>();
    author.text = "Jygq автор: ОЧЕНЬ длинное имя";
    // The font is larger than the 30 high rectangle, so the text runs over vertically as well as
    // to the side, and clipping has to handle both.
    author.fontSize = 44;
    author.wrap = false;
    engine::ui::DrawList list;
    engine::ui::BuildDrawList(list);
    const Rect box = rt.screenRect();
    // Captures the list by reference, so each call counts the quads of the latest build. The 0.01
    // absorbs rounding at the edges.
    const auto outside = [&] {
        return std::count_if(list.quads.begin(), list.quads.end(), [&](const engine::ui::DrawQuad& q) {
            return q.position.x < box.x - 0.01f || q.position.y < box.y - 0.01f ||
                   q.position.x + q.size.x > box.xMax() + 0.01f || q.position.y + q.size.y > box.yMax() + 0.01f;
        });
    };
    EXPECT_GT(outside(), 5); // as it was: the name runs on past its rectangle

    author.clipToRect = true;
    engine::ui::BuildDrawList(list);
    EXPECT_EQ(outside(), 0);
    // Clipping must leave the visible part in place; an empty list would also have nothing
    // outside.
    EXPECT_GT(list.quads.size(), 5u);

    // With clipToRect off, the ellipsis setting alone has to keep every quad inside the box, its
    // height included.
    author.clipToRect = false;
    author.ellipsis = true;
    engine::ui::BuildDrawList(list);
    EXPECT_EQ(outside(), 0);
    ASSERT_FALSE(author.glyphQuads().empty());
    EXPECT_EQ(author.glyphQuads().back().codepoint, U'…');
}

TEST_F(UiTest, ALabelWithAMinimumSizeShrinksToShowItsWholeLineBeforeItEndsInTheMark) {
    auto& canvas = MakeCanvas();
    auto& rt = Element(canvas, "GemsLabel", {160, 96});
    auto& count = rt.gameObject().AddComponent<engine::ui::Text>();
    count.fontSize = 44;
    count.bold = true;
    count.wrap = false;
    count.ellipsis = true;
    count.minFontSize = 20;
    engine::ui::DrawList list;
    struct Case {
        const char* text;
        bool whole; // every character laid out, no mark
    };
    // The three outcomes at a width of 160: short enough for the full size, whole once shrunk, and
    // too long even at the minimum size of 20, where the mark takes over.
    for (const Case c : {Case{"250", true}, Case{"123 456 789", true}, Case{"1234 567 890 123 456 789", false}}) {
        count.text = c.text;
        engine::ui::BuildDrawList(list);
        ASSERT_FALSE(count.glyphQuads().empty()) << c.text;
        const bool marked = count.glyphQuads().back().codepoint == U'…';
        EXPECT_EQ(!marked, c.whole) << c.text;
        // These quads are measured from the left edge of the rectangle, so its width of 160 is the
        // limit, with half a pixel of slack.
        for (const auto& q : count.glyphQuads()) EXPECT_LE(q.position.x + q.size.x, 160.5f) << c.text;
    }
    // The loop ended on the longest text, so the short one is laid out again for reference. The
    // height of the first digit stands in for the font size used.
    count.text = "250";
    engine::ui::BuildDrawList(list);
    const float full = count.glyphQuads().front().size.y;
    count.text = "123 456 789";
    engine::ui::BuildDrawList(list);
    EXPECT_LT(count.glyphQuads().front().size.y, full) << "shrunk to fit";
}

TEST_F(UiTest, TextOnACanvasDrawsFromTheAtlas) {
    auto& canvas = MakeCanvas();
    auto& rt = Element(canvas, "Title", {800, 100});
    auto& text = rt.gameObject().AddComponent<engine::ui::Text>();
    text.text = "Масштаб блока: 1.3";
    text.bold = true;
    text.color = {1, 0.5f, 0, 1};
    engine::ui::DrawList list;
    engine::ui::BuildDrawList(list);

    ASSERT_NE(list.glyphAtlas, nullptr);
    // Sixteen visible characters; the two spaces add no quads.
    ASSERT_EQ(list.quads.size(), 16u);
    for (const auto& q : list.quads) {
        EXPECT_EQ(q.kind, engine::ui::QuadTexture::GlyphAtlas);
        EXPECT_EQ(q.color, text.color);
        EXPECT_GE(q.uv.x, 0.0f);
        EXPECT_LE(q.uv.z, 1.0f);
        // uv.y belongs to the bottom of the quad and uv.w to its top. Atlas rows run downward
        // while screen y runs upward, so the top has the smaller value.
        EXPECT_LT(q.uv.w, q.uv.y); // the glyph's first row is at the top of its quad
        EXPECT_TRUE(rt.screenRect().Contains(q.position));
    }
    // The same text on a half-size screen is rasterised at half the pixel size.
    const float wide = list.quads.back().position.x - list.quads.front().position.x;
    engine::Screen::SetSize(540, 960);
    engine::ui::BuildDrawList(list);
    EXPECT_NEAR(list.quads.back().position.x - list.quads.front().position.x, wide / 2, 6.0f);
}

TEST_F(UiTest, MissingFontLogsAndDrawsNothing) {
    // Empties the log first, so that the failures taken below come only from the two loads.
    LogCapture::Take();
    platform::text::GlyphAtlas broken;
    EXPECT_FALSE(broken.LoadFace(FontStyle::Regular, "/no/such/folder/DejaVuSans.ttf"));
    // Loading from memory has no path to report, so the name passed along is what must appear in
    // the log.
    EXPECT_FALSE(broken.LoadFace(FontStyle::Bold, std::vector<std::uint8_t>{'n', 'o', 't', 0}, "junk.ttf"));
    const auto failures = LogCapture::TakeFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(failures[1].find("junk.ttf"), std::string::npos);
    EXPECT_FALSE(broken.Ready());

    // Replaces the game's fonts before any text is drawn, so the label below meets a source that
    // is not ready.
    engine::ui::Fonts::Install(&broken);
    auto& canvas = MakeCanvas();
    auto& rt = Element(canvas, "Title", {800, 100});
    rt.gameObject().AddComponent<engine::ui::Text>().text = "Настройки звука";
    // The image is there to show that a missing font stops only the text and not the rest of the
    // canvas.
    Element(canvas, "Panel", {100, 100}).gameObject().AddComponent<engine::ui::Image>();
    Step();
    engine::ui::DrawList list;
    engine::ui::BuildDrawList(list);
    ASSERT_EQ(list.quads.size(), 1u); // the image; the text has nothing to draw with
    EXPECT_EQ(list.quads[0].kind, engine::ui::QuadTexture::None);
}

} // namespace
} // namespace uitest
