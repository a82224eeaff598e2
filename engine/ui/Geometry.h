#pragma once
// Small value types shared by the UI layout, text and drawing: axis-aligned rectangles,
// margins and the nine alignment points.
#include <algorithm>

#include <glm/glm.hpp>

namespace engine::ui {

// An axis-aligned rectangle; y grows upwards, like the screen's pixels.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static Rect MinMax(glm::vec2 min, glm::vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Edges count as inside at the bottom-left and outside at the top-right, so two rects
    // that share an edge never both take the same point.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Empty() const { return width <= 0.0f || height <= 0.0f; }

    Rect Intersect(const Rect& o) const {
        const glm::vec2 lo = glm::max(min(), o.min());
        const glm::vec2 hi = glm::min(max(), o.max());
        return MinMax(lo, glm::max(lo, hi));
    }
    Rect Translated(glm::vec2 d) const { return {x + d.x, y + d.y, width, height}; }

    bool operator==(const Rect&) const = default;
};

// Margins inside a rectangle, in layout units.
struct RectOffset {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

// Where a block sits inside a larger rectangle: text in its rect, a layout's children in it.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0 left, 0.5 centre, 1 right.
inline float HorizontalFraction(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// 0 top, 0.5 middle, 1 bottom (measured downwards from the top edge).
inline float VerticalFraction(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

enum class Axis {
    Horizontal = 0,
    Vertical = 1
};

} // namespace engine::ui
