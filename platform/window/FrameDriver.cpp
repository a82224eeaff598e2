/*
 * Runs the game loop and ties SDL, the engine, the pacing and the renderer together. Each pass of
 * Run drains the events, steps the engine, lets DrawFrame build and present the picture, then
 * sleeps for as long as the limiter says. Whatever ends the run only clears running_, which the
 * loop checks before stepping and again before sleeping. Requested screenshots wait in shots_ and
 * are read inside DrawFrame, after the last drawing and before the swap.
 */
#include "platform/window/FrameDriver.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <SDL2/SDL.h>

#include "diagnostics/Log.h"
#include "engine/Screen.h"
#include "platform/debug/DebugOverlay.h"

namespace platform::window {
namespace {
constexpr const char* TAG = "FrameDriver";
constexpr int kDefaultFrameRate = 60;

// Seconds since the first call, on a clock that is never set back, so frame times can't go
// negative.
double Now() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

// The renderer is dropped when there is no window, so a non-null renderer_ implies a non-null
// window_; DrawFrame relies on that.
FrameDriver::FrameDriver(engine::Engine& engine, Window* window, render::Renderer* renderer)
    : engine_(engine), window_(window), renderer_(window ? renderer : nullptr) {}

void FrameDriver::HandleEvent(const SDL_Event& event) {
    if (overlay_) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && event.key.repeat == 0) {
            overlay_->Toggle();
            return;
        }
        if (overlay_->HandleEvent(event)) return; // a press on the overlay is not the game's
    }
    switch (event.type) {
    case SDL_QUIT:
        running_ = false;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: engine_.SetApplicationFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: engine_.SetApplicationFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // The flag lets the engine hear each pause and resume once; a restore can also come
            // from leaving the maximised state, with no pause before it.
            if (!minimised_) {
                minimised_ = true;
                engine_.SetApplicationPause(true);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimised_) {
                minimised_ = false;
                limiter_.Restart();
                engine_.SetApplicationPause(false);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: running_ = false; break;
        default: break;
        }
        return;
    default:
        break;
    }
    // Reached only by events other than quit and window ones. Run sets the Screen size after
    // draining the events, so positions are mapped with the size from the previous pass.
    PointerGeometry geometry;
    geometry.drawableWidth = engine::Screen::width();
    geometry.drawableHeight = engine::Screen::height();
    if (window_) {
        geometry.pixelsPerPointX = window_->pixelScaleX();
        geometry.pixelsPerPointY = window_->pixelScaleY();
    }
    PointerEvent pointer;
    if (pointer_.Translate(event, geometry, pointer)) PointerInput::Feed(pointer);
}

int FrameDriver::Run(const FrameOptions& options) {
    running_ = true;
    screenshotFailed_ = false;
    if (overlay_ && options.showFrameTime) overlay_->SetShown(true);
    if (options.screenshotFrame > 0 && !options.screenshotPath.empty() && !renderer_) {
        Log::Error(TAG, "Can't take a screenshot of '" + options.screenshotPath + "': there is no window to draw in");
        screenshotFailed_ = true;
        // No frame could ever set off the stop, so the loop is skipped; Quit and the exit code
        // below still follow.
        if (options.stopAfterScreenshot) running_ = false;
    }
    while (running_) {
        if (window_) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) HandleEvent(event);
            if (!running_) break;
            if (minimised_) {
                // Passing null leaves the event in the queue for the next SDL_PollEvent. The wait
                // keeps a minimised game from spinning, and lasts about 100 ms at most.
                SDL_WaitEventTimeout(nullptr, 100);
                continue;
            }
            engine::Screen::SetSize(window_->drawableWidth(), window_->drawableHeight());
        }
        const int fps = options.targetFrameRate ? options.targetFrameRate() : kDefaultFrameRate;
        // Zero turns pacing off, so it is passed only for unlimited; a setting of 0 or below
        // becomes 60.
        limiter_.SetTarget(options.unlimited ? 0 : (fps > 0 ? fps : kDefaultFrameRate));

        const double begin = Now();
        const double realDt = limiter_.BeginFrame(begin);
        // A fixed step changes only what the engine sees; pacing and the displayed frame time stay
        // on the real clock.
        const float dt = options.fixedDeltaTime ? *options.fixedDeltaTime : static_cast<float>(realDt);
        ++frame_;
        if (options.beforeStep) options.beforeStep(frame_);
        engine_.Step(dt);
        if (options.afterStep) options.afterStep(frame_, *this);

        const bool shot = DrawFrame(options, realDt);
        if (shot && options.stopAfterScreenshot) running_ = false;
        if (options.maxFrames > 0 && frame_ >= options.maxFrames) running_ = false;
        if (!running_) break;

        const double wait = limiter_.WaitAfterFrame(Now());
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    engine_.Quit();
    for (ShotRequest& request : shots_) {
        Log::Error(TAG, "Can't take a screenshot of '" + request.path + "': the run ended before it was drawn");
        if (request.done) request.done(false);
    }
    shots_.clear();
    // Only the screenshot named in the options decides the exit code; pictures asked for through
    // RequestScreenshot report to their own callback.
    return screenshotFailed_ ? 1 : 0;
}

void FrameDriver::RequestScreenshot(std::string path, std::function<void(bool written)> done) {
    // Refused at once, because requests are served only in DrawFrame, which does nothing without a
    // renderer.
    if (!renderer_) {
        Log::Error(TAG, "Can't take a screenshot of '" + path + "': there is no window to draw in");
        if (done) done(false);
        return;
    }
    shots_.push_back({std::move(path), std::move(done)});
}

// One read of the frame's pixels for every picture asked for it.
void FrameDriver::TakeRequestedShots(int width, int height) {
    if (shots_.empty()) return;
    std::vector<ShotRequest> requests;
    requests.swap(shots_); // a `done` may ask for the next frame's picture
    std::vector<std::uint8_t> pixels;
    const bool read = renderer_->ReadPixels(width, height, pixels);
    for (ShotRequest& request : requests) {
        const bool written = read && render::WritePng(request.path, width, height, pixels);
        if (written) Log::Debug(TAG, "Frame {0} written to '{1}'", frame_, request.path);
        else Log::Error(TAG, "Can't write the screenshot '" + request.path + "' of frame " + std::to_string(frame_));
        if (request.done) request.done(written);
    }
}

// Draws and presents the frame; true when this frame was the requested screenshot.
bool FrameDriver::DrawFrame(const FrameOptions& options, double frameSeconds) {
    if (!renderer_) return false;
    const int width = window_->drawableWidth();
    const int height = window_->drawableHeight();
    list_.Build(width, height);
    renderer_->Render(list_, width, height);

    ui_.Clear();
    if (options.buildUi) options.buildUi(ui_);
    if (options.showFrameTime && !overlay_) {
        // Moves a tenth of the way to the new time, so the number stays readable: one 26.7 ms
        // frame after a steady 16.7 ms shows 17.7 ms.
        smoothedFrame_ += (frameSeconds - smoothedFrame_) * 0.1;
        char line[64];
        std::snprintf(line, sizeof line, "%.1f ms  %d draws", smoothedFrame_ * 1000.0, renderer_->stats().drawCalls);
        engine::render::DebugText(ui_, {8.0f, static_cast<float>(height) - 8.0f}, line, {1, 1, 1, 0.6f}, 2.0f);
    }
    renderer_->RenderUi(ui_, width, height);
    if (overlay_) {
        overlay_->Frame({frameSeconds, &renderer_->stats(), engine_.objectCount(), engine_.runningRoutineCount(),
                         list_.post.enabled});
    }

    bool shot = false;
    if (options.screenshotFrame == frame_ && !options.screenshotPath.empty()) {
        // Set even if the write fails, so stopAfterScreenshot ends the run either way; the failure
        // goes into the exit code.
        shot = true;
        std::vector<std::uint8_t> pixels;
        if (renderer_->ReadPixels(width, height, pixels) && render::WritePng(options.screenshotPath, width, height, pixels)) {
            Log::Debug(TAG, "Frame {0} written to '{1}'", frame_, options.screenshotPath);
        } else {
            screenshotFailed_ = true;
        }
    }
    TakeRequestedShots(width, height);
    // Both kinds of screenshot are read before this, since a swap may leave the back buffer
    // undefined.
    window_->SwapBuffers();
    return shot;
}

} // namespace platform::window
