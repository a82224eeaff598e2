/*
 * Draws the interface's symbols in code, as white pixels whose alpha is the shape's coverage, so
 * that an image can tint them. Each shape is a function over a unit square, and Fill turns it into
 * pixels. The first request for a plain symbol draws the whole shared atlas, which then stays for
 * the life of the process. AtPixels instead draws one of four shapes into a texture of the exact
 * size asked for and shares it while someone holds it. ShapeOf leads from a sprite back to its
 * shape by name, which links the two paths. The cover placeholder is separate and has its own
 * colours.
 */
#include "scenes/UiArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

namespace scenes::art {
namespace {

// Slots are placed by hand, so each must lie inside this square and clear of the others.
constexpr int kAtlas = 512;
constexpr int kSamples = 4; // per axis: 16 samples a pixel give smooth edges

// Coverage (0..1) of a shape over a pixel, the shape given in the slot's unit square
// (-0.5..0.5 on both axes, y up).
using Coverage = std::function<float(glm::vec2)>;

// Even-odd test: a ray toward +x flips the answer at each edge it crosses, so the winding of the
// points doesn't matter. `j` trails `i` and starts at the last point, which closes the outline. An
// empty list gives false.
bool InPolygon(glm::vec2 p, const std::vector<glm::vec2>& poly) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const glm::vec2 a = poly[i], b = poly[j];
        // The first comparison counts a corner shared by two edges consistently and rejects level
        // edges, so the division that follows never has a zero divisor.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Signed distance to the box: negative inside, 0 on the edge. `half` includes the rounding. With
// half 31 and r 24, the point (31, 0) gives q = (24, -7), then 24 + 0 - 24 = 0.
float RoundedBox(glm::vec2 p, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p) - half + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A five-pointed star, one point up, `scale` of the slot.
std::vector<glm::vec2> StarPolygon(float scale) {
    std::vector<glm::vec2> poly;
    for (int i = 0; i < 10; ++i) {
        // Starts straight up and steps 36 degrees, so even points are the tips and odd ones the
        // notches between them.
        const float angle = 3.14159265f / 2.0f + static_cast<float>(i) * 3.14159265f / 5.0f;
        const float r = (i % 2 == 0 ? 0.48f : 0.2f) * scale;
        poly.push_back({std::cos(angle) * r, std::sin(angle) * r - 0.02f * scale});
    }
    return poly;
}

struct Slot {
    int x, y, w, h;
};

// Coverage of one pixel: the shape's mean over a grid of samples, or, for a shape that knows
// its own edge (`smooth`, given the pixel's size in the unit square), one look at its centre.
struct Drawing {
    Coverage shape;
    // Left empty, it makes Fill sample `shape`; when set, `shape` is not called at all.
    std::function<float(glm::vec2, glm::vec2)> smooth;
};

// Overwrites every pixel of the slot, empty ones included. The slot's width and height must be
// above zero.
void Fill(engine::render::Texture& texture, Slot slot, const Drawing& drawing) {
    const glm::vec2 pixel{1.0f / static_cast<float>(slot.w), 1.0f / static_cast<float>(slot.h)};
    const int samples = drawing.smooth ? 1 : kSamples;
    for (int py = 0; py < slot.h; ++py)
        for (int px = 0; px < slot.w; ++px) {
            float alpha = 0.0f;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a finer grid. With four per axis, the first
                    // lies 0.125 of a pixel in from the pixel's corner; with one, it is the
                    // pixel's centre.
                    const glm::vec2 p{(static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(samples)) * pixel.x - 0.5f,
                                      (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(samples)) * pixel.y - 0.5f};
                    alpha += std::clamp(drawing.smooth ? drawing.smooth(p, pixel) : drawing.shape(p), 0.0f, 1.0f);
                }
            alpha /= static_cast<float>(samples * samples);
            texture.SetPixel(slot.x + px, slot.y + py, {1.0f, 1.0f, 1.0f, alpha});
        }
}

// An edge's coverage from its signed distance (inside positive), `pixel` wide.
float Edge(float distance, float pixel) { return std::clamp(distance / pixel + 0.5f, 0.0f, 1.0f); }

Drawing CircleDrawing() {
    return {[](glm::vec2 p) { return glm::length(p) <= 0.48f ? 1.0f : 0.0f; },
            [](glm::vec2 p, glm::vec2 pixel) { return Edge(0.48f - glm::length(p), pixel.x); }};
}

// Three quarters of a ring, fading toward its tail.
float ArcFade(glm::vec2 p) {
    float turn = std::atan2(p.y, p.x) / (2.0f * 3.14159265f); // -0.5..0.5
    // Moves the angle to 0..1, counted from the +x axis. The head at 0 has alpha 1, halfway along
    // at 0.375 it is 0.575, and the tail at 0.75 ends at 0.15 before the gap.
    if (turn < 0.0f) turn += 1.0f;
    return turn > 0.75f ? 0.0f : 1.0f - turn / 0.75f * 0.85f;
}

Drawing SpinnerDrawing() {
    return {[](glm::vec2 p) {
                const float r = glm::length(p);
                return r < 0.34f || r > 0.47f ? 0.0f : ArcFade(p);
            },
            [](glm::vec2 p, glm::vec2 pixel) {
                const float r = glm::length(p);
                // Takes the weaker of the inner and outer edges, so the ring fades out on both
                // sides.
                const float ring = std::min(Edge(r - 0.34f, pixel.x), Edge(0.47f - r, pixel.x));
                // The bright head starts on the +x axis: its edge is smoothed across it too.
                if (p.x > 0.0f && std::abs(p.y) < pixel.y) return ring * Edge(p.y, pixel.y);
                return ring * ArcFade(p);
            }};
}

Drawing GlowDrawing() {
    // Doubling the length makes the glow reach 0 exactly at the slot's sides, where r is 1.
    // Halfway out, alpha is 0.25. With no hard edge to smooth, a single look per pixel is enough
    // for the second form.
    return {[](glm::vec2 p) {
                const float r = std::min(1.0f, glm::length(p) * 2.0f);
                return (1.0f - r) * (1.0f - r);
            },
            [](glm::vec2 p, glm::vec2) {
                const float r = std::min(1.0f, glm::length(p) * 2.0f);
                return (1.0f - r) * (1.0f - r);
            }};
}

// Has no smooth form, so AtPixels also samples it 16 times a pixel. The outline is static because
// the returned function uses it long after this call has ended.
Drawing GemDrawing() {
    static const std::vector<glm::vec2> outline{{-0.46f, 0.14f}, {-0.26f, 0.38f}, {0.26f, 0.38f}, {0.46f, 0.14f}, {0.0f, -0.44f}};
    return {[](glm::vec2 p) {
                if (!InPolygon(p, outline)) return 0.0f;
                // Facets: the table and the left side a little darker than the crown.
                if (p.y > 0.14f) return std::abs(p.x) < 0.14f ? 1.0f : 0.82f;
                return p.x < 0.0f ? 0.7f : 0.95f;
            },
            nullptr};
}

Drawing DrawingOf(Shape shape) {
    switch (shape) {
    case Shape::Circle: return CircleDrawing();
    case Shape::SpinnerArc: return SpinnerDrawing();
    case Shape::Glow: return GlowDrawing();
    case Shape::Gem: return GemDrawing();
    }
    // Reached only by a value outside the enumerators; NameOf and SlotOf fall back to the circle
    // as well.
    return CircleDrawing();
}

// These names are also keys: ShapeOf compares a sprite's name with them, so they must stay
// distinct, and sprites of these shapes must be named through here.
const char* NameOf(Shape shape) {
    switch (shape) {
    case Shape::Circle: return "circle";
    case Shape::SpinnerArc: return "spinner";
    case Shape::Glow: return "glow";
    case Shape::Gem: return "gem";
    }
    return "circle";
}

// Named rather than written in place because AtlasPixels reports the sizes of these four slots
// too.
constexpr Slot kCircleSlot{64, 0, 64, 64};
constexpr Slot kGemSlot{416, 0, 80, 80};
constexpr Slot kSpinnerSlot{128, 128, 128, 128};
constexpr Slot kGlowSlot{256, 128, 128, 128};

Slot SlotOf(Shape shape) {
    switch (shape) {
    case Shape::Circle: return kCircleSlot;
    case Shape::SpinnerArc: return kSpinnerSlot;
    case Shape::Glow: return kGlowSlot;
    case Shape::Gem: return kGemSlot;
    }
    return kCircleSlot;
}

class Atlas {
public:
    Atlas() : texture(std::make_shared<engine::render::Texture>("ui_art", kAtlas, kAtlas)) {
        texture->wrap = engine::render::TextureWrap::Clamp;
        // Smaller mip levels would average neighbouring slots together.
        texture->mipmaps = false;
        texture->filter = engine::render::TextureFilter::Bilinear;
        // Starts fully transparent, so the space between slots stays empty.
        std::fill(texture->pixels().begin(), texture->pixels().end(), std::uint8_t{0});
    }

    // One pixel of room around each shape keeps bilinear filtering from bleeding neighbours in.
    engine::ui::SpriteRef Draw(const char* name, Slot slot, const Coverage& shape, glm::vec4 border = glm::vec4(0.0f)) {
        return Draw(name, slot, Drawing{shape, nullptr}, border);
    }

    engine::ui::SpriteRef Draw(const char* name, Slot slot, const Drawing& drawing, glm::vec4 border = glm::vec4(0.0f)) {
        Fill(*texture, slot, drawing);
        auto sprite = std::make_shared<engine::ui::Sprite>();
        sprite->name = name;
        // Each sprite shares ownership of the texture, so it outlives the Atlas object, which is
        // gone once the sprites are built.
        sprite->texture = texture;
        const float s = static_cast<float>(kAtlas);
        // Slot edges as fractions of the atlas: the circle's slot at x 64, 64 wide, spans 64/512 =
        // 0.125 to 0.25.
        sprite->uv = {static_cast<float>(slot.x) / s, static_cast<float>(slot.y) / s,
                      static_cast<float>(slot.x + slot.w) / s, static_cast<float>(slot.y + slot.h) / s};
        sprite->size = {static_cast<float>(slot.w), static_cast<float>(slot.h)};
        sprite->border = border;
        return sprite;
    }

    engine::render::TextureHandle texture;
};

struct Sprites {
    engine::ui::SpriteRef rounded, circle, star, starOutline, play, stop, lock, gem, camera, note, download, spinner, glow, gear;
};

const Sprites& All() {
    // Runs once, on the first call from any of the accessors below, and draws all the symbols
    // then.
    static const Sprites sprites = [] {
        Atlas atlas;
        Sprites s;
        // 64 pixels with 24-pixel corners; the slice keeps 28 so the curve is never stretched.
        s.rounded = atlas.Draw(
            "rounded", {0, 0, 64, 64},
            [](glm::vec2 p) { return RoundedBox(p * 64.0f, glm::vec2(31.0f), 24.0f) <= 0.0f ? 1.0f : 0.0f; },
            glm::vec4(28.0f));
        // Drops the smooth form on purpose, here and for the spinner and glow, so these atlas
        // shapes are sampled like the rest.
        s.circle = atlas.Draw(NameOf(Shape::Circle), kCircleSlot, Drawing{CircleDrawing().shape, nullptr});
        const std::vector<glm::vec2> outer = StarPolygon(1.0f);
        const std::vector<glm::vec2> inner = StarPolygon(0.72f);
        // Capturing the outlines by reference works because Draw fills the pixels before it
        // returns and doesn't keep the function.
        s.star = atlas.Draw("star", {128, 0, 96, 96}, [&](glm::vec2 p) { return InPolygon(p, outer) ? 1.0f : 0.0f; });
        s.starOutline = atlas.Draw("star_outline", {384, 128, 96, 96},
                                   [&](glm::vec2 p) { return InPolygon(p, outer) && !InPolygon(p, inner) ? 1.0f : 0.0f; });
        s.play = atlas.Draw("play", {224, 0, 64, 64}, [](glm::vec2 p) {
            return InPolygon(p, {{-0.3f, -0.38f}, {0.42f, 0.0f}, {-0.3f, 0.38f}}) ? 1.0f : 0.0f;
        });
        s.stop = atlas.Draw("stop", {288, 0, 64, 64},
                            [](glm::vec2 p) { return RoundedBox(p, glm::vec2(0.3f), 0.06f) <= 0.0f ? 1.0f : 0.0f; });
        s.lock = atlas.Draw("lock", {352, 0, 64, 80}, [](glm::vec2 p) {
            // The slot is 64 by 80, so stretching y by 80/64 makes a unit 64 pixels on both axes
            // and keeps circles round.
            const glm::vec2 q{p.x, p.y * 1.25f};
            const bool body = RoundedBox(q - glm::vec2(0.0f, -0.2f), {0.4f, 0.28f}, 0.08f) <= 0.0f;
            const bool keyhole = glm::length(q - glm::vec2(0.0f, -0.16f)) < 0.07f ||
                                 (std::abs(q.x) < 0.03f && q.y < -0.16f && q.y > -0.34f);
            const float ring = glm::length(q - glm::vec2(0.0f, 0.12f));
            const bool shackle = q.y > 0.08f && ring > 0.18f && ring < 0.3f;
            // Straight legs carry the half ring down into the body, whose top is at 0.08; the
            // overlap leaves no gap.
            const bool legs = q.y <= 0.12f && q.y > 0.0f && std::abs(q.x) > 0.18f && std::abs(q.x) < 0.3f;
            return ((body && !keyhole) || shackle || legs) ? 1.0f : 0.0f;
        });
        s.gem = atlas.Draw(NameOf(Shape::Gem), kGemSlot, GemDrawing());
        s.camera = atlas.Draw("camera", {0, 128, 96, 64}, [](glm::vec2 p) {
            // Same correction for a slot of 96 by 64: x now runs from -0.75 to 0.75.
            const glm::vec2 q{p.x * 1.5f, p.y};
            const bool body = RoundedBox(q - glm::vec2(-0.12f, 0.0f), {0.48f, 0.34f}, 0.1f) <= 0.0f;
            const bool lens = InPolygon(q, {{0.38f, 0.0f}, {0.72f, 0.3f}, {0.72f, -0.3f}});
            return body || lens ? 1.0f : 0.0f;
        });
        s.note = atlas.Draw("note", {0, 192, 64, 64}, [](glm::vec2 p) {
            // The head leans like a written one: an ellipse turned a little, then the stem and its flag.
            const glm::vec2 h = p - glm::vec2(-0.1f, -0.26f);
            // Turns the point by about 20 degrees (0.94 and 0.34 are its cosine and sine), so the
            // ellipse below can be tested along its own axes.
            const glm::vec2 r{h.x * 0.94f + h.y * 0.34f, -h.x * 0.34f + h.y * 0.94f};
            const bool head = (r.x * r.x) / (0.2f * 0.2f) + (r.y * r.y) / (0.13f * 0.13f) <= 1.0f;
            const bool stem = p.x >= 0.04f && p.x <= 0.12f && p.y >= -0.26f && p.y <= 0.42f;
            const bool flag = InPolygon(p, {{0.08f, 0.42f}, {0.34f, 0.2f}, {0.3f, 0.0f}, {0.24f, 0.14f}, {0.08f, 0.24f}});
            return head || stem || flag ? 1.0f : 0.0f;
        });
        s.download = atlas.Draw("download", {64, 192, 64, 64}, [](glm::vec2 p) {
            const bool shaft = std::abs(p.x) <= 0.07f && p.y >= -0.04f && p.y <= 0.42f;
            const bool head = InPolygon(p, {{-0.26f, 0.0f}, {0.26f, 0.0f}, {0.0f, -0.28f}});
            const bool tray = (p.y >= -0.42f && p.y <= -0.34f && std::abs(p.x) <= 0.38f) ||
                              (std::abs(p.x) >= 0.3f && std::abs(p.x) <= 0.38f && p.y >= -0.42f && p.y <= -0.2f);
            return shaft || head || tray ? 1.0f : 0.0f;
        });
        s.spinner = atlas.Draw(NameOf(Shape::SpinnerArc), kSpinnerSlot, Drawing{SpinnerDrawing().shape, nullptr});
        s.glow = atlas.Draw(NameOf(Shape::Glow), kGlowSlot, Drawing{GlowDrawing().shape, nullptr});
        s.gear = atlas.Draw("gear", {0, 256, 96, 96}, [](glm::vec2 p) {
            const float r = glm::length(p);
            // Eight teeth, square-ish: a tooth where the cosine of eight times the angle is high.
            const bool tooth = std::cos(8.0f * std::atan2(p.y, p.x)) > 0.2f;
            // Teeth reach 0.47, the gaps between them 0.36, and the hole is 0.14. The 0.2
            // threshold gives teeth about 44% of the circumference.
            return r > 0.14f && r < (tooth ? 0.47f : 0.36f) ? 1.0f : 0.0f;
        });
        return s;
    }();
    return sprites;
}

} // namespace

// These accessors hand out shared handles, so repeated calls draw nothing new.
engine::ui::SpriteRef Rounded() { return All().rounded; }
engine::ui::SpriteRef Circle() { return All().circle; }
engine::ui::SpriteRef Star() { return All().star; }
engine::ui::SpriteRef StarOutline() { return All().starOutline; }
engine::ui::SpriteRef PlaySymbol() { return All().play; }
engine::ui::SpriteRef StopSymbol() { return All().stop; }
engine::ui::SpriteRef Lock() { return All().lock; }
engine::ui::SpriteRef Gem() { return All().gem; }
engine::ui::SpriteRef Camera() { return All().camera; }
engine::ui::SpriteRef Note() { return All().note; }
engine::ui::SpriteRef Download() { return All().download; }
engine::ui::SpriteRef SpinnerArc() { return All().spinner; }
engine::ui::SpriteRef Glow() { return All().glow; }
engine::ui::SpriteRef Gear() { return All().gear; }

engine::ui::SpriteRef AtPixels(Shape shape, glm::ivec2 pixels) {
    // Done before the key is made, so sizes clamped to the same value share one sprite, and zero
    // or negative sizes become 1 and can't divide by zero in Fill.
    pixels = glm::clamp(pixels, glm::ivec2(1), glm::ivec2(kMaxPixels));
    // Weak: a size no image shows any more gives its memory back.
    static std::map<std::tuple<Shape, int, int>, std::weak_ptr<const engine::ui::Sprite>> drawn;
    const auto key = std::make_tuple(shape, pixels.x, pixels.y);
    // A miss leaves an empty entry under the key; the sweep on the next line removes it with the
    // expired ones, and the finished sprite is stored at the end.
    if (auto kept = drawn[key].lock()) return kept;
    std::erase_if(drawn, [](const auto& entry) { return entry.second.expired(); });

    const char* name = NameOf(shape);
    auto texture = std::make_shared<engine::render::Texture>(std::string("ui_art_") + name, pixels.x, pixels.y);
    texture->wrap = engine::render::TextureWrap::Clamp;
    texture->mipmaps = false;
    texture->filter = engine::render::TextureFilter::Bilinear;
    // The shape fills the whole texture with no neighbours, and uses its smooth form if it has
    // one.
    Fill(*texture, {0, 0, pixels.x, pixels.y}, DrawingOf(shape));
    auto sprite = std::make_shared<engine::ui::Sprite>();
    sprite->name = name; // what the screens' dumps and checks know it by
    sprite->texture = texture;
    sprite->size = glm::vec2(pixels);
    // Only a weak reference stays here, so the caller must hold the result or the next request
    // draws it again.
    drawn[key] = sprite;
    return sprite;
}

// Recognises both the atlas's sprites and those of AtPixels, since they share names. Null sprites,
// sprites without a texture and other symbols such as the star give nothing.
std::optional<Shape> ShapeOf(const engine::ui::SpriteRef& sprite) {
    if (!sprite || !sprite->texture) return std::nullopt;
    for (Shape shape : {Shape::Circle, Shape::SpinnerArc, Shape::Glow, Shape::Gem})
        if (sprite->name == NameOf(shape)) return shape;
    return std::nullopt;
}

glm::ivec2 AtlasPixels(Shape shape) {
    const Slot slot = SlotOf(shape);
    return {slot.w, slot.h};
}

engine::render::TextureHandle CoverPlaceholder() {
    // Drawn on the first call and shared afterwards, so a change to its pixels would show wherever
    // it is used.
    static const engine::render::TextureHandle texture = [] {
        constexpr int kSide = 128;
        auto t = std::make_shared<engine::render::Texture>("cover_placeholder", kSide, kSide);
        t->wrap = engine::render::TextureWrap::Clamp;
        const glm::vec4 low{0.16f, 0.04f, 0.30f, 1.0f};
        const glm::vec4 high{0.50f, 0.08f, 0.46f, 1.0f};
        const glm::vec4 disc{0.06f, 0.03f, 0.10f, 1.0f};
        const glm::vec4 label{0.25f, 0.85f, 0.95f, 1.0f};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const glm::vec2 p{(static_cast<float>(x) + 0.5f) / kSide - 0.5f, (static_cast<float>(y) + 0.5f) / kSide - 0.5f};
                glm::vec4 c = glm::mix(low, high, static_cast<float>(y) / kSide);
                const float r = glm::length(p);
                if (r < 0.36f) {
                    // A record: grooves, then its label.
                    c = disc * (0.85f + 0.15f * std::sin(r * 180.0f));
                    // Scaling the disc's colour for the grooves scaled its alpha too; this makes
                    // it opaque again.
                    c.a = 1.0f;
                    // Order matters: the label covers the grooves, then the spindle hole covers
                    // the label's middle.
                    if (r < 0.1f) c = label;
                    if (r < 0.02f) c = disc;
                }
                t->SetPixel(x, y, c);
            }
        return t;
    }();
    return texture;
}

} // namespace scenes::art
