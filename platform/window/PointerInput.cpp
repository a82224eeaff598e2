/*
 * Translate filters raw SDL events into one pointer stream, and Feed passes the result on to the
 * engine. The mouse and a finger share that stream but exclude each other: finger_ and mouseHeld_
 * remember who holds it, and the other's events are refused until release. Refused events return
 * false and leave `out` untouched.
 */
#include "platform/window/PointerInput.h"

#include <SDL2/SDL.h>

#include "engine/Input.h"

namespace platform::window {

bool PointerInput::Translate(const SDL_Event& event, const PointerGeometry& g, PointerEvent& out) {
    const auto w = static_cast<float>(g.drawableWidth);
    const auto h = static_cast<float>(g.drawableHeight);
    // Scales points to pixels, then flips y: with a drawable 1920 high and 2 pixels per point, a
    // mouse y of 100 becomes 1920 - 200 = 1720.
    auto fromMouse = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * g.pixelsPerPointX, h - static_cast<float>(y) * g.pixelsPerPointY);
    };
    auto fromTouch = [&](float x, float y) { return glm::vec2(x * w, (1.0f - y) * h); };

    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT || fingerDown()) return false;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // A repeated press, or the release of a press that was refused while a finger was down,
        // must not reach the engine unpaired.
        if (down == mouseHeld_) return false;
        mouseHeld_ = down;
        out = {down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, fromMouse(b.x, b.y)};
        return true;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
        // Moves pass whether or not the button is held, so hovering is reported too.
        if (m.which == SDL_TOUCH_MOUSEID || fingerDown()) return false;
        out = {PointerEvent::Kind::Move, fromMouse(m.x, m.y)};
        return true;
    }
    case SDL_FINGERDOWN: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        if (fingerDown() || mouseHeld_) return false;
        finger_ = static_cast<std::int64_t>(f.fingerId);
        out = {PointerEvent::Kind::Down, fromTouch(f.x, f.y)};
        return true;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        // Other fingers are ignored until the tracked one lifts; its release still carries a
        // position.
        if (!fingerDown() || static_cast<std::int64_t>(f.fingerId) != finger_) return false;
        const bool up = event.type == SDL_FINGERUP;
        if (up) finger_ = kNoFinger;
        out = {up ? PointerEvent::Kind::Up : PointerEvent::Kind::Move, fromTouch(f.x, f.y)};
        return true;
    }
    default:
        return false;
    }
}

void PointerInput::Feed(const PointerEvent& event) {
    switch (event.kind) {
    case PointerEvent::Kind::Down: engine::Input::PointerDown(event.position); break;
    case PointerEvent::Kind::Move: engine::Input::PointerMove(event.position); break;
    case PointerEvent::Kind::Up: engine::Input::PointerUp(event.position); break;
    }
}

} // namespace platform::window
