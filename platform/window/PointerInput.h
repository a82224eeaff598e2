#pragma once
// Turns SDL mouse and touch events into the engine's primary pointer: the left mouse button,
// or the first finger down while no other finger is. Positions become drawable pixels from the
// bottom-left corner (SDL measures from the top-left, in window points for the mouse and in
// fractions of the window for touches).
#include <cstdint>

#include <glm/glm.hpp>

union SDL_Event;

namespace platform::window {

struct PointerEvent {
    enum class Kind {
        Down,
        Move,
        Up
    };
    Kind kind = Kind::Move;
    glm::vec2 position{0.0f};
};

struct PointerGeometry {
    int drawableWidth = 1;
    int drawableHeight = 1;
    float pixelsPerPointX = 1.0f;
    float pixelsPerPointY = 1.0f;
};

class PointerInput {
public:
    // True when the event moves the primary pointer; `out` then says how.
    [[nodiscard]] bool Translate(const SDL_Event& event, const PointerGeometry& geometry, PointerEvent& out);
    // Feeds a translated event to engine::Input.
    static void Feed(const PointerEvent& event);
    bool fingerDown() const { return finger_ != kNoFinger; }

private:
    static constexpr std::int64_t kNoFinger = -1;
    std::int64_t finger_ = kNoFinger;
    bool mouseHeld_ = false;
};

} // namespace platform::window
