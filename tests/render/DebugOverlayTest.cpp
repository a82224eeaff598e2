// The F1 debug overlay in the desktop frame loop: what it draws, where presses go, and how it
// declines to start.
#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/Input.h"
#include "platform/debug/DebugOverlay.h"
#include "platform/debug/FrameTimeHistory.h"
#include "platform/window/FrameDriver.h"
#include "render/RenderFixture.h"

namespace {
using platform::debug::DebugOverlay;
using platform::debug::FrameTimeHistory;
using platform::window::FrameDriver;
using platform::window::FrameOptions;

// One row of the table below. The frames are added in order to a fresh history, and the remaining
// fields are what it must report after the last of them.
struct HistoryCase {
    const char* what;
    std::vector<double> frames; // seconds
    std::size_t kept;
    double covered;
    float slowestMs;
};

// The history spans 1.0 second here. In the third row ten frames of 0.1 already fill it, so adding
// 0.5 must drop the five oldest: 5 x 0.1 + 0.5 is 1.0 again, held in 6 frames. A single frame
// longer than the span is still kept, so a stall does not leave the history empty.
TEST(FrameTimeHistoryTest, KeepsTheNewestFramesThatFitTheSpan) {
    // At 1 ms a frame this row holds only while kCapacity is at most 1000; with a larger one the
    // 1.0 second span would cut the flood first.
    std::vector<double> flood(FrameTimeHistory::kCapacity + 100, 0.001);
    const HistoryCase cases[] = {
        {"steady frames all fit", {0.1, 0.1, 0.1, 0.1}, 4, 0.4, 100.0f},
        {"exactly the span is kept whole", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 10, 1.0, 100.0f},
        {"a long frame pushes the oldest out", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.5}, 6, 1.0, 500.0f},
        {"a stall longer than the span is kept alone", {0.2, 0.2, 3.0}, 1, 3.0, 3000.0f},
        {"the capacity bounds a flood of short frames", flood, FrameTimeHistory::kCapacity,
         0.001 * FrameTimeHistory::kCapacity, 1.0f},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        FrameTimeHistory history(1.0);
        for (double f : c.frames) history.Add(f);
        EXPECT_EQ(history.size(), c.kept);
        // Sums of 0.1 are not exact in binary, hence the tolerance.
        EXPECT_NEAR(history.coveredSeconds(), c.covered, 1e-9);
        EXPECT_FLOAT_EQ(history.slowestMilliseconds(), c.slowestMs);
        const auto ms = history.Milliseconds();
        ASSERT_EQ(ms.size(), c.kept);
        EXPECT_FLOAT_EQ(ms.back(), static_cast<float>(c.frames.back() * 1000.0)) << "newest last";
    }
}

// The first frame is taken as it is. The second moves the value a tenth of the way towards it:
// 0.020 + 0.1 x (0.030 - 0.020) = 0.021.
TEST(FrameTimeHistoryTest, SmoothsFromTheFirstFrame) {
    FrameTimeHistory history;
    EXPECT_EQ(history.smoothed(), 0.0);
    history.Add(0.020);
    EXPECT_DOUBLE_EQ(history.smoothed(), 0.020) << "no ramp up from zero";
    history.Add(0.030);
    EXPECT_DOUBLE_EQ(history.smoothed(), 0.021);
}

// Members are destroyed in reverse order, so the window outlives the engine and the overlay. The
// overlay stays null when no window could be made, so a test must check gl->ok() first and overlay
// after it.
class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<rendertest::GlWindow>(180, 320);
        // Input state is static, so whatever an earlier test left pressed would carry over.
        engine::Input::Reset();
        rendertest::LoadScene("Stage", [] {
            auto& camera = engine::GameObject::Create("Main Camera");
            camera.SetTag("MainCamera");
            camera.AddComponent<engine::Camera>().backgroundColor = {0.0f, 0.5f, 1.0f, 1.0f};
        });
        if (gl->ok()) overlay = DebugOverlay::Create(*gl->window);
    }
    void TearDown() override {
        // The recorder may still hold a pointer to a string local to the test body, which is gone
        // by now.
        engine::Input::SetRecorder(nullptr, nullptr);
        overlay.reset();
    }

    // The fixed step makes game time the same on each run, and the high target rate keeps the loop
    // from waiting long between frames.
    FrameOptions Quick() const {
        FrameOptions options;
        options.fixedDeltaTime = 1.0f / 60.0f;
        options.targetFrameRate = [] { return 1000; };
        return options;
    }

    // Runs three frames and gives the last one's pixels, top row first.
    std::vector<stbi_uc> Shot(FrameDriver& driver, const std::string& name) {
        const std::string path = rendertest::TempPath(name);
        // Without this a picture left by an earlier run could pass for the new one.
        std::filesystem::remove(path);
        FrameOptions options = Quick();
        options.screenshotPath = path;
        // Counted on from the frames the driver has already run: after a first shot of 3 frames,
        // the second asks for frame 6.
        options.screenshotFrame = driver.frameCount() + 3;
        EXPECT_EQ(driver.Run(options), 0);
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels gives 4 bytes a pixel whatever the file holds; channels receives
        // the file's own count and is not used.
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
        // An unreadable picture becomes an empty vector, which the callers' size and equality
        // checks then report.
        if (!pixels) return {};
        std::vector<stbi_uc> out(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        stbi_image_free(pixels);
        return out;
    }

    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // Motion and button data are different members of the SDL_Event union, so the position has
        // to go into the one that matches the type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<Sint32>(x);
            e.motion.y = static_cast<Sint32>(y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(x);
            e.button.y = static_cast<Sint32>(y);
        }
        return e;
    }

    std::unique_ptr<rendertest::GlWindow> gl;
    engine::Engine engine;
    std::unique_ptr<DebugOverlay> overlay;
};

TEST_F(DebugOverlayTest, F1ShowsItOverTheTopLeftCornerAndHidesItWithoutATrace) {
    if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    ASSERT_NE(overlay, nullptr) << "the overlay starts on the off-screen driver";
    FrameDriver driver(engine, gl->window.get(), gl->renderer.get());
    driver.SetDebugOverlay(overlay.get());

    const std::vector<stbi_uc> before = Shot(driver, "overlay_off.png");
    // The toggle takes effect inside HandleEvent, so shown() can be checked before another frame
    // is run.
    driver.HandleEvent(Key(SDLK_F1));
    ASSERT_TRUE(overlay->shown());
    const std::vector<stbi_uc> shown = Shot(driver, "overlay_on.png");
    driver.HandleEvent(Key(SDLK_F1));
    EXPECT_FALSE(overlay->shown());
    const std::vector<stbi_uc> after = Shot(driver, "overlay_off_again.png");

    const int w = gl->window->drawableWidth();
    const int h = gl->window->drawableHeight();
    ASSERT_EQ(before.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    ASSERT_EQ(shown.size(), before.size());

    // The overlay's window sits in the top-left corner: most of a patch there changes.
    int changedInCorner = 0, changedAtBottom = 0;
    const int patch = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            // Colour only; alpha is left out here, while the before and after comparison further
            // down covers all four bytes.
            const bool changed = before[i] != shown[i] || before[i + 1] != shown[i + 1] || before[i + 2] != shown[i + 2];
            // A 24 by 24 patch starting 10 pixels in from both edges has 576 pixels, and more than
            // 518 of them must differ. A bool adds 0 or 1.
            if (x >= 10 && x < 10 + patch && y >= 10 && y < 10 + patch) changedInCorner += changed;
            // The bottom quarter: in a frame 320 high, rows 240 to 319.
            if (y >= h * 3 / 4) changedAtBottom += changed;
        }
    }
    EXPECT_GT(changedInCorner, patch * patch * 9 / 10);
    EXPECT_EQ(changedAtBottom, 0) << "the game's frame below the overlay is untouched";
    EXPECT_EQ(after, before) << "once hidden, the game draws exactly as before (the GUI left no GL state behind)";
    // Three shots of three frames make nine, and the overlay was shown for just three of them, so
    // more than 6 needs the hidden ones too.
    EXPECT_GT(overlay->history().size(), 6u) << "frame times are kept while hidden too";
}

TEST_F(DebugOverlayTest, APressOnTheOverlayIsNotTheGamesButOneThatStartedInTheGameIs) {
    if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    ASSERT_NE(overlay, nullptr);
    FrameDriver driver(engine, gl->window.get(), gl->renderer.get());
    driver.SetDebugOverlay(overlay.get());
    FrameOptions options = Quick();
    options.showFrameTime = true; // shown from the start
    // The overlay's area is read after it has been drawn for a few frames, and the two asserts
    // below make sure it is not empty.
    options.maxFrames = 3;
    ASSERT_EQ(driver.Run(options), 0);
    ASSERT_TRUE(overlay->shown());

    const platform::debug::OverlayArea area = overlay->area();
    ASSERT_GT(area.width, 0.0f);
    ASSERT_GT(area.height, 0.0f);
    const float inX = area.x + area.width / 2, inY = area.y + area.height / 2;
    // Near the bottom centre of the 180 by 320 window; the assert below confirms that the overlay
    // does not reach it.
    const float outX = 90.0f, outY = 300.0f;
    ASSERT_FALSE(area.Contains(outX, outY));

    std::string fed;
    // The recorder adds one letter for each input that reaches the game, so the string shows both
    // what got through and in which order. The lambda captures nothing, so the string is handed
    // over as the user pointer.
    engine::Input::SetRecorder([](char kind, glm::vec2, void* user) { *static_cast<std::string*>(user) += kind; }, &fed);
    // The press decides who owns the whole gesture. The drag and release happen outside the
    // overlay, yet the game must not get a release for a press it did not see.
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, inX, inY));
    driver.HandleEvent(Mouse(SDL_MOUSEMOTION, outX, outY));
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, outX, outY));
    EXPECT_EQ(fed, "") << "the press, its drag and its release belong to the overlay";
    EXPECT_FALSE(engine::Input::GetMouseButton(0));

    // The overlay's hold ended with the release, so this plain move reaches the game and gives the
    // first m of "mdmu".
    driver.HandleEvent(Mouse(SDL_MOUSEMOTION, outX, outY));
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, outX, outY));
    driver.HandleEvent(Mouse(SDL_MOUSEMOTION, inX, inY));
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, inX, inY));
    EXPECT_EQ(fed, "mdmu") << "a press in the game keeps its drag over the overlay";

    driver.HandleEvent(Key(SDLK_F1));
    ASSERT_FALSE(overlay->shown());
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, inX, inY));
    driver.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, inX, inY));
    EXPECT_EQ(fed, "mdmudu") << "hidden, the corner is the game's again";
}

TEST_F(DebugOverlayTest, DeclinesToStartWithoutTheWindowsContextOrWhenOneIsOpen) {
    if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    ASSERT_NE(overlay, nullptr);
    // Drops what was logged so far, so that the two refusals below are the only failures counted.
    LogCapture::Take();
    EXPECT_EQ(DebugOverlay::Create(*gl->window), nullptr);
    // The open overlay has to go first, or the next refusal could be for the same reason as the
    // last.
    overlay.reset();

    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(gl->window->sdl(), nullptr);
    EXPECT_EQ(DebugOverlay::Create(*gl->window), nullptr);
    // The context must be current again before the driver draws at the end of this test.
    SDL_GL_MakeCurrent(gl->window->sdl(), context);

    const auto failures = LogCapture::TakeFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("another one is open"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("context is not current"), std::string::npos) << failures[1];

    FrameDriver driver(engine, gl->window.get(), gl->renderer.get());
    // A null overlay together with showFrameTime is the state after a failed start; the run must
    // still end with 0.
    driver.SetDebugOverlay(nullptr);
    FrameOptions options = Quick();
    options.showFrameTime = true;
    options.maxFrames = 2;
    EXPECT_EQ(driver.Run(options), 0) << "the game runs on without it";
}

} // namespace
