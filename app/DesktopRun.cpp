#include "app/DesktopRun.h"

#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/render/UiBridge.h"
#include "engine/ui/Font.h"
#include "gameplay/AutoPlayer.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameTrace.h"
#include "perf/PerfManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/text/GlyphAtlas.h"
#include "platform/window/Desktop.h"
#include "scenes/GameScene.h"

namespace app {

int RunWindowed(const CommandLine& cl) {
    if (!cl.traceFile.empty()) GameTrace::Open(cl.traceFile);
    if (cl.level) engine::PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, *cl.level);

    platform::text::GlyphAtlas atlas;
    atlas.LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont);
    atlas.LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont);
    engine::ui::Fonts::Install(&atlas);

    int code = 0;
    {
        engine::Engine engine;
        engine::Random::InitState(cl.seed);
        platform::UseDeviceAudio(); // falls back to the silent clock when no device opens
        platform::AudioSystem::Instance().Bind(engine);
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        GameTrace::Event("scene_loaded").Text("name", scenes::kGameScene);

        AutoPlayer bot;
        engine::render::UiBridge ui;
        platform::window::WindowConfig window;
        window.vsync = PerfManager::vSync() && PerfManager::targetFrameRate() <= 0;
        platform::window::FrameOptions frames;
        frames.targetFrameRate = [] { return PerfManager::targetFrameRate() > 0 ? PerfManager::targetFrameRate() : 60; };
        if (!cl.screenshot.empty()) {
            frames.screenshotPath = cl.screenshot;
            frames.screenshotFrame = cl.atFrame > 0 ? cl.atFrame : 1;
            frames.fixedDeltaTime = cl.dt; // a screenshot is of a reproducible frame
        }
        if (cl.frames > 0) frames.maxFrames = cl.frames;
        frames.showFrameTime = cl.showFrameTime;
        if (cl.autoplay) {
            frames.beforeStep = [&bot](long) {
                if (GameManager* manager = GameManager::Instance) bot.Feed(*manager);
            };
        }
        frames.buildUi = [&ui](engine::render::UiDrawList& out) { ui.Build(out); };
        code = platform::window::RunDesktop(engine, window, frames);
    }
    engine::ui::Fonts::Install(nullptr);
    GameTrace::Close();
    return code;
}

} // namespace app
