#include "app/DesktopRun.h"

#include "app/InputScript.h"
#include "app/MenuBot.h"
#include "app/Services.h"

#include <cstdio>

#include "ads/AdsManager.h"
#include "ads/RewardHelper.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/render/UiBridge.h"
#include "engine/ui/Font.h"
#include "gameplay/AutoPlayer.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "perf/PerfManager.h"
#include "perf/PerfOverlay.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/text/GlyphAtlas.h"
#include "platform/window/Desktop.h"

namespace app {
namespace {
// Asks for a rewarded ad on request (--reward-at-frame) and reports what came of it, on the
// main thread: the developer's way to see the whole rewarded flow in a running game.
class RewardProbe : public engine::Component {
public:
    static RewardProbe& Create() {
        engine::GameObject& object = engine::GameObject::Create("RewardProbe");
        engine::DontDestroyOnLoad(object);
        return object.AddComponent<RewardProbe>();
    }
    void Request() {
        // As the consent screen's accept does: consent given, the full-screen units load.
        AdsManager::SetConsentEnabled(true);
        helper_ = std::make_unique<RewardHelper>(*this, "debug", nullptr);
        Report(helper_->OnRewardShown, "reward_shown");
        Report(helper_->OnRewardEarn, "reward_earned");
        Report(helper_->OnRewardHide, "reward_hidden");
        Report(helper_->OnRewardFailed, "reward_failed");
        helper_->ShowReward();
    }
    void OnDestroy() override { helper_.reset(); }

private:
    void Report(engine::EventHandler<AdsEventArgs>& event, const char* what) {
        event.Subscribe([what](const void*, const AdsEventArgs&) {
            engine::MainThreadDispatcher::Instance().Enqueue([what] {
                Log::Debug("RewardProbe", "Rewarded ad: {0}", what);
                GameTrace::Event(what);
            });
        });
    }
    std::unique_ptr<RewardHelper> helper_;
};

} // namespace

int RunWindowed(const CommandLine& cl) {
    InputScript script;
    if (!cl.inputFile.empty() && !script.Load(cl.inputFile)) return 2;
    const bool shortcut = cl.level.has_value();
    // Straight into a level the trace starts with the level (see LevelShortcut).
    if (!cl.traceFile.empty() && !shortcut) static_cast<void>(GameTrace::Open(cl.traceFile)); // untraced when it can't open, as logged

    platform::text::GlyphAtlas atlas;
    // A face that can't load is logged; bold falls back to regular, and without both the text draws nothing.
    static_cast<void>(atlas.LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    static_cast<void>(atlas.LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont));
    engine::ui::Fonts::Install(&atlas);

    int code = 0;
    {
        engine::Engine engine;
        // A run stepped by --dt (a screenshot is one) keeps the song on the frame clock, as a
        // headless run does, so the same arguments show the same moment; the device's clock
        // would put each frame at a different song time on every run.
        const bool frameClock = cl.dtGiven || !cl.screenshot.empty();
        if (!frameClock) static_cast<void>(platform::UseDeviceAudio()); // falls back to the silent clock when no device opens
        // The consent screen's links open the browser for a player, not for a scripted or frame-stepped run.
        platform::Device::SetBrowserAllowed(!frameClock && cl.inputFile.empty());
        RewardProbe* probe = nullptr;
        StartUp(engine, cl, [&probe] { probe = &RewardProbe::Create(); });

        AutoPlayer bot;
        MenuBot menuBot;
        engine::render::UiBridge ui;
        platform::window::WindowConfig window;
        window.width = cl.windowWidth;
        window.height = cl.windowHeight;
        window.vsync = !cl.unlimitedFrames && PerfManager::vSync() && PerfManager::targetFrameRate() <= 0;
        platform::window::FrameOptions frames;
        frames.targetFrameRate = [] { return PerfManager::targetFrameRate() > 0 ? PerfManager::targetFrameRate() : 60; };
        if (!cl.screenshot.empty()) {
            frames.screenshotPath = cl.screenshot;
            frames.screenshotFrame = cl.atFrame > 0 ? cl.atFrame : 1;
        }
        if (frameClock) frames.fixedDeltaTime = cl.dt; // a reproducible run steps by dt, not real time
        if (cl.frames > 0) frames.maxFrames = cl.frames;
        frames.showFrameTime = cl.showFrameTime;
        frames.unlimited = cl.unlimitedFrames;
        frames.beforeStep = [&bot, &menuBot, probe, &cl, &script, &engine](long frame) {
            script.Run(frame, engine);
            if (frame == cl.rewardAtFrame) probe->Request();
            if (!cl.autoplay) return;
            if (GameManager* manager = GameManager::Instance) bot.Feed(*manager);
            else if (!script.HasAnythingFrom(frame)) menuBot.Feed(frame);
        };
        frames.afterStep = [&script](long frame, platform::window::FrameDriver& driver) {
            script.AfterStep(frame, [&driver](const std::string& path) {
                driver.RequestScreenshot(path, [path](bool written) {
                    if (!written) std::fprintf(stderr, "plexa: Can't take a screenshot '%s': the frame could not be read or written\n", path.c_str());
                });
            });
        };
        frames.buildUi = [&ui](engine::render::UiDrawList& out) {
            ui.Build(out);
            PerfOverlay::Draw(out); // the adaptive-quality lines, over the game's UI
        };
        code = platform::window::RunDesktop(engine, window, frames);
    }
    engine::ui::Fonts::Install(nullptr);
    GameTrace::Close();
    return code;
}

} // namespace app
