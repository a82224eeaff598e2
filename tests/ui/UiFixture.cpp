/*
 * Loads the regular and bold faces into one atlas on the first call and returns that same atlas
 * afterwards; it is never deleted, so it outlasts the fixtures that install it.
 */
#include "ui/UiFixture.h"

namespace uitest {

platform::text::GlyphAtlas& GameFonts() {
    static platform::text::GlyphAtlas* fonts = [] {
        auto* atlas = new platform::text::GlyphAtlas();
        EXPECT_TRUE(atlas->LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
        EXPECT_TRUE(atlas->LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont));
        return atlas;
    }();
    return *fonts;
}

} // namespace uitest
