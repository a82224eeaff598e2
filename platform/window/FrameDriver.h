#pragma once
// The desktop frame loop: events, one Engine::Step on real time, the frame drawn, buffers
// swapped, then a sleep to hold the target frame rate (vertical sync off).
//
// Window events reach the engine as the game expects them: focus lost or gained →
// SetApplicationFocus; minimised or restored → SetApplicationPause (nothing is stepped or drawn
// while minimised); closing the window ends the loop, and every end of the loop calls
// engine.Quit() once. The mouse and the first finger are the primary pointer; the screen size
// follows the drawable size every frame.
//
// With a debug overlay set, F1 shows and hides it; while shown it gets the events first and a
// press that lands on it does not reach the game's pointer (see DebugOverlay.h). It is drawn
// after the game's UI, before a screenshot is read.
//
// Without a window (no display) the loop still steps the engine at the target rate and draws
// nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/RenderList.h"
#include "engine/render/UiDrawList.h"
#include "platform/render/Renderer.h"
#include "platform/window/FrameLimiter.h"
#include "platform/window/PointerInput.h"
#include "platform/window/Window.h"

namespace platform::debug {
class DebugOverlay;
}

namespace platform::window {

class FrameDriver;

struct FrameOptions {
    // Frames per second to hold, asked every frame (so a setting applied in a scene takes
    // effect); none or a value of 0 or less: 60.
    std::function<int()> targetFrameRate;
    // No pacing at all: each frame starts when the last one is drawn (measuring frame times).
    bool unlimited = false;
    // Step by this many seconds per frame instead of real time (reproducible screenshots).
    std::optional<float> fixedDeltaTime;
    long maxFrames = 0; // 0: until the window closes or Stop is called
    std::string screenshotPath; // with screenshotFrame > 0: write that frame as a PNG file
    long screenshotFrame = 0; // frames count from 1
    bool stopAfterScreenshot = true;
    // The frame time, top left: the debug overlay shown from the start when there is one,
    // else a small debug line.
    bool showFrameTime = false;
    bool debugOverlay = true; // RunDesktop opens the debug overlay (hidden until F1)
    // Called before each Step with the frame number (feed a bot or a replay here).
    std::function<void(long frame)> beforeStep;
    // Called after each Step, before the frame is drawn (a screenshot asked for here shows it).
    std::function<void(long frame, FrameDriver& driver)> afterStep;
    // Fills the UI's draw list for the frame (after the Step, before drawing).
    std::function<void(engine::render::UiDrawList&)> buildUi;
};

class FrameDriver {
public:
    // `window` and `renderer` may be null: the loop then runs headless.
    FrameDriver(engine::Engine& engine, Window* window, render::Renderer* renderer);

    // Runs until the window closes, Stop is called, maxFrames pass or the screenshot is taken.
    // Returns the process exit code: 0, or 1 when a requested screenshot could not be written.
    int Run(const FrameOptions& options);
    void Stop() { running_ = false; }

    // Writes the next frame drawn to `path` as a PNG, besides any --screenshot, without
    // stopping the loop; `done` (may be empty) hears whether it was written.
    void RequestScreenshot(std::string path, std::function<void(bool written)> done = {});

    // The overlay to host (may be null; needs the window and renderer); not owned.
    void SetDebugOverlay(debug::DebugOverlay* overlay) { overlay_ = renderer_ ? overlay : nullptr; }
    debug::DebugOverlay* debugOverlay() const { return overlay_; }

    // One event, as the loop handles it (exposed for tests).
    void HandleEvent(const SDL_Event& event);

    long frameCount() const { return frame_; }
    bool minimised() const { return minimised_; }
    const render::FrameStats* lastStats() const { return renderer_ ? &renderer_->stats() : nullptr; }

private:
    bool DrawFrame(const FrameOptions& options, double frameSeconds);
    void TakeRequestedShots(int width, int height);

    struct ShotRequest {
        std::string path;
        std::function<void(bool written)> done;
    };

    engine::Engine& engine_;
    Window* window_;
    render::Renderer* renderer_;
    debug::DebugOverlay* overlay_ = nullptr;
    engine::render::RenderList list_;
    engine::render::UiDrawList ui_;
    PointerInput pointer_;
    FrameLimiter limiter_;
    long frame_ = 0;
    bool running_ = false;
    bool minimised_ = false;
    bool screenshotFailed_ = false;
    std::vector<ShotRequest> shots_;
    double smoothedFrame_ = 1.0 / 60.0;
};

} // namespace platform::window
