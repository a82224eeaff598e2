#pragma once
// A 2D draw list for the UI, drawn over the frame: triangles in screen pixels (origin at the
// bottom-left corner, as the engine's screen points), each command with a texture (none:
// white) and a clip rectangle. The UI toolkit fills it; DebugText is a minimal path for
// overlays that need no font atlas.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace engine::render {

struct UiVertex {
    glm::vec2 position{0.0f}; // pixels from the bottom-left
    glm::vec2 uv{0.0f};
    std::uint32_t color = 0xFFFFFFFFu; // RGBA, red in the lowest byte
};

struct UiCommand {
    TextureHandle texture;
    glm::ivec4 clip{0, 0, 0, 0}; // x, y (bottom-left), width, height; zero size: no clipping
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiCommand> commands;

    void Clear();
    // A filled rectangle (bottom-left corner and size, pixels).
    void AddRect(const glm::vec2& origin, const glm::vec2& size, const glm::vec4& color,
                 const TextureHandle& texture = nullptr);
    // A textured rectangle: `uv` is (u0, v0) at the bottom-left corner, (u1, v1) at the top-right.
    void AddQuad(const glm::vec2& origin, const glm::vec2& size, const glm::vec4& uv, const glm::vec4& color,
                 const TextureHandle& texture);
    bool empty() const { return commands.empty(); }
};

std::uint32_t PackColor(const glm::vec4& color);

// Blocky debug text whose first line's top-left corner is at `topLeft` (pixels from the
// bottom-left, like every UI position); `scale` 1 is about 12 pixels per line.
void DebugText(UiDrawList& list, const glm::vec2& topLeft, std::string_view text, const glm::vec4& color,
               float scale = 1.0f);
// How wide DebugText draws `text` (its widest line), pixels.
float DebugTextWidth(std::string_view text, float scale = 1.0f);

} // namespace engine::render
