/*
 * Appends coloured and textured rectangles, and blocky debug text, to a list of vertices, indices
 * and draw commands. AddRect, AddQuad and DebugText take a command from CommandFor, then hand four
 * corners at a time to Quad, which writes the geometry and lengthens that command. A command
 * covers one unbroken run of indices, so the order of the calls is kept, and neighbours with the
 * same texture share a command.
 */
#include "engine/render/UiDrawList.h"

#include <algorithm>
#include <string>

#include <stb/stb_easy_font.h>

namespace engine::render {

// Rounds to the nearest byte after clamping, so values outside 0 to 1 cannot spill into the next
// channel. For example (1, 0.5, 0, 1) gives the bytes 255, 128, 0, 255 and packs to 0xFF0080FF.
std::uint32_t PackColor(const glm::vec4& color) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(color.r) | (byte(color.g) << 8) | (byte(color.b) << 16) | (byte(color.a) << 24);
}

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

namespace {
// Continues the last command when it has the same texture and clip; otherwise starts one.
UiCommand& CommandFor(UiDrawList& list, const TextureHandle& texture) {
    if (list.commands.empty() || list.commands.back().texture != texture || list.commands.back().clip != glm::ivec4(0)) {
        // The new command keeps the zero clip, which means no clipping; one with a clip set is
        // never continued here.
        UiCommand command;
        command.texture = texture;
        command.firstIndex = static_cast<std::uint32_t>(list.indices.size());
        list.commands.push_back(command);
    }
    return list.commands.back();
}

// `command` must be the list's last one: the indices go at the end of the shared array, where an
// earlier command's run could not reach them. With 4 vertices present, the triangles are 4 5 6 and
// 4 6 7.
void Quad(UiDrawList& list, UiCommand& command, const glm::vec2 corners[4], const glm::vec2 uvs[4], std::uint32_t color) {
    const auto base = static_cast<std::uint32_t>(list.vertices.size());
    for (int i = 0; i < 4; ++i) list.vertices.push_back({corners[i], uvs[i], color});
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    command.indexCount += 6;
}
} // namespace

void UiDrawList::AddRect(const glm::vec2& origin, const glm::vec2& size, const glm::vec4& color,
                         const TextureHandle& texture) {
    UiCommand& command = CommandFor(*this, texture);
    const glm::vec2 corners[4] = {origin, origin + glm::vec2(size.x, 0), origin + size, origin + glm::vec2(0, size.y)};
    const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Quad(*this, command, corners, uvs, PackColor(color));
}

void UiDrawList::AddQuad(const glm::vec2& origin, const glm::vec2& size, const glm::vec4& uv, const glm::vec4& color,
                         const TextureHandle& texture) {
    UiCommand& command = CommandFor(*this, texture);
    const glm::vec2 corners[4] = {origin, origin + glm::vec2(size.x, 0), origin + size, origin + glm::vec2(0, size.y)};
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    Quad(*this, command, corners, uvs, PackColor(color));
}

void DebugText(UiDrawList& list, const glm::vec2& topLeft, std::string_view text, const glm::vec4& color, float scale) {
    // At 64 bytes a quad (four 16-byte vertices) this holds 1024 quads; the font stops there, and
    // the rest of a longer text is not drawn.
    static thread_local std::vector<char> buffer(64 * 1024);
    std::string copy(text); // the font wants a terminated string
    struct FontVertex {
        float x, y, z;
        unsigned char c[4];
    };
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
    const auto* v = reinterpret_cast<const FontVertex*>(buffer.data());
    UiCommand& command = CommandFor(list, nullptr);
    const std::uint32_t packed = PackColor(color);
    const glm::vec2 uv[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (int q = 0; q < quads; ++q) {
        glm::vec2 corners[4];
        for (int i = 0; i < 4; ++i) {
            // The font measures y downward from the top; the screen measures up from the bottom.
            const FontVertex& fv = v[q * 4 + i];
            // With `topLeft` (10, 700) and scale 2, the font's point (3, 7) lands at (16, 686).
            corners[i] = {topLeft.x + fv.x * scale, topLeft.y - fv.y * scale};
        }
        Quad(list, command, corners, uv, packed);
    }
}

float DebugTextWidth(std::string_view text, float scale) {
    std::string copy(text);
    return static_cast<float>(stb_easy_font_width(copy.data())) * scale;
}

} // namespace engine::render
