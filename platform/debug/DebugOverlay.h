#pragma once
// The developer's overlay over the game, top left: the frame time (smoothed milliseconds and
// frames per second, with a graph of the last few seconds), the quality preset and whether the
// frame was drawn with post-processing, the renderer's draw calls and the engine's object and
// routine counts. It is drawn with the immediate-mode GUI after the game's UI, into the window
// framebuffer, so a screenshot taken while it is shown has it too.
//
// Lifecycle: Create needs the window with its GL ES 3 context current (the renderer made
// first); it gives nothing, after a "Can't" line, when the GUI can't start there, and the game
// runs without the overlay. It starts hidden; Toggle (F1 in the frame loop) or SetShown switch
// it. Every drawn frame, Frame() records the frame time and, while shown, draws. Destroy it
// before the window. One overlay at a time, main thread only.
//
// Input: only while shown does the GUI get SDL events. A left-button press that lands on the
// overlay's window belongs to the overlay until it is released: HandleEvent says so for the
// press, the moves while it is held and the release, and the frame loop keeps those from the
// game's pointer. Touches always stay with the game.
#include <cstddef>
#include <memory>

#include "platform/debug/FrameTimeHistory.h"
#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

union SDL_Event;
struct ImGuiContext;

namespace platform::debug {

// What the overlay reports about the frame just drawn.
struct OverlayFrame {
    double frameSeconds = 0.0; // real time since the previous frame
    const render::FrameStats* stats = nullptr; // the renderer's counts; none: not shown
    std::size_t objects = 0;
    std::size_t routines = 0;
    bool postProcessing = false; // the frame was drawn with the post-processing layer
};

// In window points from the top-left corner, as SDL's mouse events measure.
struct OverlayArea {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class DebugOverlay {
public:
    static std::unique_ptr<DebugOverlay> Create(window::Window& window);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool shown() const { return shown_; }
    void SetShown(bool shown);
    void Toggle() { SetShown(!shown_); }

    // Gives the event to the GUI while shown; true when the game's pointer must not see it.
    bool HandleEvent(const SDL_Event& event);

    // After the game's UI is drawn, with the window framebuffer bound.
    void Frame(const OverlayFrame& frame);

    const FrameTimeHistory& history() const { return history_; }
    // Where the overlay's window was drawn last; empty while hidden.
    OverlayArea area() const { return shown_ ? area_ : OverlayArea{}; }

private:
    explicit DebugOverlay(ImGuiContext* context) : context_(context) {}
    void Draw(const OverlayFrame& frame);

    ImGuiContext* context_;
    FrameTimeHistory history_;
    OverlayArea area_;
    bool shown_ = false;
    bool holdingPress_ = false; // a left-button press that began on the overlay is down
};

} // namespace platform::debug
