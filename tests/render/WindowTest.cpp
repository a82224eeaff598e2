// The desktop window's frame loop: pacing, the pointer, application events and screenshots.
#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "platform/window/FrameDriver.h"
#include "platform/window/FrameLimiter.h"
#include "platform/window/PointerInput.h"
#include "render/RenderFixture.h"

namespace {
using platform::window::FrameDriver;
using platform::window::FrameLimiter;
using platform::window::FrameOptions;
using platform::window::PointerEvent;
using platform::window::PointerGeometry;
using platform::window::PointerInput;

// Checks the desktop loop from its parts up to whole runs: the limiter with made-up clock times,
// the pointer translation with hand-made SDL events, then FrameDriver with a small scene. The
// limiter takes the time as an argument, so those checks need no waiting. In the driver tests a
// component writes the application events it receives into a log, whose order and content are
// compared. Runs use a fixed time step and a high target rate, which makes them repeatable and
// short.
TEST(FrameLimiterTest, HoldsTheRateWithoutDriftAndRestartsAfterAStall) {
    FrameLimiter limiter(50); // 20 ms frames
    EXPECT_DOUBLE_EQ(limiter.BeginFrame(1.000), 0.02) << "the first frame steps one period";
    EXPECT_NEAR(limiter.WaitAfterFrame(1.005), 0.015, 1e-9);
    EXPECT_NEAR(limiter.BeginFrame(1.021), 0.021, 1e-9) << "real time, not the nominal period";
    // Deadlines follow the schedule 1.000, 1.020, 1.040. Counted from the late start at 1.021 the
    // wait would be 0.011, and such delays would add up.
    EXPECT_NEAR(limiter.WaitAfterFrame(1.030), 0.010, 1e-9) << "due at 1.040 whatever the late wake-up";
    limiter.BeginFrame(1.040);
    EXPECT_DOUBLE_EQ(limiter.WaitAfterFrame(1.500), 0.0) << "far behind: no sleep";
    limiter.BeginFrame(1.500);
    EXPECT_NEAR(limiter.WaitAfterFrame(1.505), 0.015, 1e-9) << "the schedule restarts from now";
    // The 7.5 seconds since the last frame are cut to the limit, so the game does not leap ahead.
    EXPECT_DOUBLE_EQ(limiter.BeginFrame(9.0), FrameLimiter::kMaxDeltaTime) << "a stall steps a bounded time";
    // Forgets the last frame's time, so the 91 seconds up to the next one are not seen and it
    // steps one period.
    limiter.Restart();
    EXPECT_DOUBLE_EQ(limiter.BeginFrame(100.0), 0.02) << "after a pause the clock starts afresh";

    // A rate of zero means no limit, and there is never a wait.
    FrameLimiter unlimited(0);
    unlimited.BeginFrame(0.0);
    EXPECT_DOUBLE_EQ(unlimited.WaitAfterFrame(0.001), 0.0);
}

// SDL_Event is a union, so only the member that belongs to the type may be filled: motion for
// moves, button for presses and releases. `which` tells a real mouse from the one SDL makes up
// from touches.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse's window
// points.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(PointerInputTest, MouseAndFirstFingerBecomeThePrimaryPointerMeasuredFromTheBottom) {
    const PointerGeometry g{540, 960, 2.0f, 2.0f}; // a high-DPI window of 270 × 480 points
    PointerInput input;
    PointerEvent out;
    ASSERT_TRUE(input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 100, 40), g, out));
    EXPECT_EQ(out.kind, PointerEvent::Kind::Down);
    // Window points are scaled by 2 and y is turned over: (100, 40) becomes x = 200 and y = 960 -
    // 80 = 880.
    EXPECT_EQ(out.position, glm::vec2(200.0f, 880.0f));
    EXPECT_FALSE(input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 100, 40), g, out)) << "no second press while held";
    ASSERT_TRUE(input.Translate(Mouse(SDL_MOUSEBUTTONUP, 10, 470), g, out));
    EXPECT_EQ(out.kind, PointerEvent::Kind::Up);
    EXPECT_EQ(out.position, glm::vec2(20.0f, 20.0f));
    EXPECT_FALSE(input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID), g, out))
        << "mouse events made up from touches are ignored";

    ASSERT_TRUE(input.Translate(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f), g, out));
    EXPECT_EQ(out.kind, PointerEvent::Kind::Down);
    // Fractions are multiplied by the drawable size, without the scale: 0.25 * 540 = 135 and 960 -
    // 0.75 * 960 = 240.
    EXPECT_EQ(out.position, glm::vec2(135.0f, 240.0f));
    EXPECT_FALSE(input.Translate(Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f), g, out)) << "a second finger is not the pointer";
    EXPECT_FALSE(input.Translate(Finger(SDL_FINGERMOTION, 8, 0.5f, 0.5f), g, out));
    EXPECT_FALSE(input.Translate(Mouse(SDL_MOUSEMOTION, 3, 3), g, out)) << "the mouse waits while a finger is down";
    ASSERT_TRUE(input.Translate(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), g, out));
    EXPECT_EQ(out.kind, PointerEvent::Kind::Move);
    ASSERT_TRUE(input.Translate(Finger(SDL_FINGERUP, 7, 0.5f, 0.0f), g, out));
    EXPECT_EQ(out.kind, PointerEvent::Kind::Up);
    EXPECT_EQ(out.position, glm::vec2(270.0f, 960.0f));
    // Once finger 7 is lifted the mouse is heard again, even with no button held.
    EXPECT_TRUE(input.Translate(Mouse(SDL_MOUSEMOTION, 3, 3), g, out));
}

// Writes what the engine tells the application.
class AppEvents : public engine::Component {
public:
    // Not owned. It has to be set before the first event or Update, as both write through it
    // unchecked.
    std::vector<std::string>* log = nullptr;
    void OnApplicationFocus(bool focus) override { log->push_back(focus ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
    void Update() override {
        if (engine::Input::GetMouseButtonDown(0)) log->push_back("press@" + std::to_string(static_cast<int>(engine::Input::mousePosition().y)));
    }
};

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<rendertest::GlWindow>(90, 160);
        engine::Input::Reset();
        rendertest::LoadScene("Stage", [this] {
            auto& camera = engine::GameObject::Create("Main Camera");
            camera.SetTag("MainCamera");
            // No red and full blue, which the picture test looks for in the middle of the frame.
            camera.AddComponent<engine::Camera>().backgroundColor = {0.0f, 0.5f, 1.0f, 1.0f};
            engine::GameObject::Create("App").AddComponent<AppEvents>().log = &log;
        });
    }
    SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    std::vector<std::string> log; // outlives the engine
    std::unique_ptr<rendertest::GlWindow> gl;
    engine::Engine engine;
};

TEST_F(FrameDriverTest, WindowEventsBecomeApplicationEventsAndTheCloseEndsTheLoop) {
    if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    FrameDriver driver(engine, gl->window.get(), gl->renderer.get());
    driver.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    driver.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    driver.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // Sent twice to show that a window already minimised does not pause the application again: the
    // log holds a single "pause".
    driver.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(driver.minimised());
    driver.HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(log, (std::vector<std::string>{"blur", "focus", "pause", "resume"}));
    log.clear();

    FrameOptions options;
    options.fixedDeltaTime = 1.0f / 60.0f;
    // Allows a frame each millisecond, so the run is not held to real speed, while the game still
    // advances a sixtieth per frame.
    options.targetFrameRate = [] { return 1000; };
    // Frames are numbered from 1. The press at y = 150 in a window 160 high is logged as 10 in
    // frame 2, and the close pushed in frame 3 still lets that frame finish.
    options.beforeStep = [&](long frame) {
        if (frame == 2) {
            SDL_Event press = Mouse(SDL_MOUSEBUTTONDOWN, 10, 150);
            driver.HandleEvent(press);
        }
        if (frame == 3) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            // Goes through SDL's queue and not through HandleEvent, so the loop's own polling has
            // to find it.
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(driver.Run(options), 0);
    EXPECT_EQ(driver.frameCount(), 3) << "the close is seen before the fourth frame";
    EXPECT_EQ(log, (std::vector<std::string>{"press@10", "quit"})) << "the press arrives measured from the bottom";
    EXPECT_EQ(engine::Screen::width(), gl->window->drawableWidth());
}

TEST_F(FrameDriverTest, TheChosenFrameIsWrittenAsAPicture) {
    if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    const std::string path = rendertest::TempPath("frame3.png");
    // Removes a picture left by an earlier run, which would otherwise pass for this one's.
    std::filesystem::remove(path);
    FrameDriver driver(engine, gl->window.get(), gl->renderer.get());
    FrameOptions options;
    options.fixedDeltaTime = 1.0f / 60.0f;
    options.targetFrameRate = [] { return 1000; };
    options.screenshotPath = path;
    // No limit on frames is set: writing the picture is what ends the run, after frame 3 and with
    // a normal "quit".
    options.screenshotFrame = 3;
    options.showFrameTime = true;
    EXPECT_EQ(driver.Run(options), 0);
    EXPECT_EQ(driver.frameCount(), 3);
    int w = 0, h = 0, channels = 0;
    // Asks for four channels whatever the file holds, so the step of 4 bytes below is right. The
    // buffer belongs to stb and is given back with stbi_image_free.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, gl->window->drawableWidth());
    EXPECT_EQ(h, gl->window->drawableHeight());
    const stbi_uc* middle = pixels + (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2)) * 4;
    EXPECT_NEAR(middle[2], 255, 3) << "the camera's background fills the empty frame";
    EXPECT_NEAR(middle[0], 0, 3);
    stbi_image_free(pixels);
    EXPECT_EQ(log, std::vector<std::string>{"quit"});
}

TEST_F(FrameDriverTest, WithoutAWindowTheGameStillRunsAndAScreenshotIsRefused) {
    LogCapture::Take();
    FrameDriver headless(engine, nullptr, nullptr);
    FrameOptions options;
    // Half a second is exact in binary, so four steps add up to exactly 2.0 and can be compared
    // without a tolerance.
    options.fixedDeltaTime = 0.5f;
    options.targetFrameRate = [] { return 1000; };
    options.maxFrames = 4;
    EXPECT_EQ(headless.Run(options), 0);
    EXPECT_EQ(headless.frameCount(), 4);
    EXPECT_DOUBLE_EQ(engine.time().time, 2.0);

    options.screenshotPath = rendertest::TempPath("never.png");
    options.screenshotFrame = 1;
    // The same driver runs again, now with a picture to write and no renderer to draw it. It has
    // to return 1 and log one failure that names the file.
    EXPECT_EQ(headless.Run(options), 1);
    const auto failures = LogCapture::TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("never.png"), std::string::npos);
}

} // namespace
