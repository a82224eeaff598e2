// The level list's cost with a short and a very long catalogue, on the game's own "MainScene":
// its cards, buttons, texts and placeholder covers, on a 1080 x 1920 screen with the game's
// fonts. A frame is what the window run does: Engine::Step, then the UI draw list.
//
// Prints, for catalogues of 10 and 1 000 levels:
//   (a) one frame while the list scrolls, and the ratio long / short (goal: at most 1.5x, since
//       only the cards in view should cost anything);
//   (b) the time from opening the scene to the whole list built;
//   (c) the worst single frame while a built list rebuilds after a catalogue refresh (goal: at
//       most 16 ms), and how many frames the rebuild took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "caching/CacheManager.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Records.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/render/UiBridge.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "frontend/MenuManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/text/GlyphAtlas.h"
#include "scenes/MainScene.h"

namespace {

namespace ui = engine::ui;
using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMeasuredFrames = 600;
constexpr float kScrollPerFrame = 9.0f; // layout units; the list goes down and back up
constexpr float kReach = 1300.0f; // what the 10-level list can scroll, so both go as far

double MicrosSince(Clock::time_point began) {
    return std::chrono::duration<double, std::micro>(Clock::now() - began).count();
}

// Every third name is far wider than a card; no level has a cover, so the placeholder shows.
Levels Catalogue(int count) {
    Levels levels;
    for (int id = 1; id <= count; ++id) {
        LevelData level;
        level.id = id;
        level.name = id % 3 == 0 ? "Level " + std::to_string(id) +
                                       ": a very long name that a catalogue might well hold, longer than any card is wide"
                                 : "Level " + std::to_string(id);
        level.author = "Author " + std::to_string(id % 37);
        level.source = "song" + std::to_string(id);
        level.complexity = id % 3;
        level.gems = id % 5 == 0 ? 20 : 0;
        level.ads = id % 7 == 0 ? 1 : 0;
        levels.levels.push_back(level);
    }
    return levels;
}

struct Result {
    double microsPerFrame = 0;
    double buildMillis = 0;
    double worstRebuildMillis = 0;
    int rebuildFrames = 0;
    std::size_t quads = 0;
};

Result Measure(int levels) {
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    JsonHandler::GetInstance().Reset();
    Caching::CacheManager::ResetForTests();
    JsonHandler::GetInstance().SetData(Catalogue(levels));
    Result result;
    {
        engine::Engine engine;
        engine::render::UiBridge bridge;
        engine::render::UiDrawList drawn;
        auto frame = [&] {
            engine.Step(kFrame);
            drawn.Clear();
            bridge.Build(drawn);
        };

        engine.RegisterScene(scenes::kMainScene, scenes::BuildMainScene);
        const auto opened = Clock::now();
        engine.LoadScene(scenes::kMainScene, engine::LoadSceneMode::Single);
        MenuManager* menu = engine.FindObjectOfType<MenuManager>();
        if (!menu) {
            std::fprintf(stderr, "Can't find the level list in scene '%s'\n", scenes::kMainScene);
            return result;
        }
        int guard = 0;
        do frame();
        while (!menu->listComplete() && ++guard < 100000);
        result.buildMillis = MicrosSince(opened) / 1000.0;
        for (int i = 0; i < 30; ++i) frame(); // glyphs rasterised, vectors grown, the list at rest

        ui::ScrollRect* scroll = menu->Scroll.Get();
        ui::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
        if (!content) {
            std::fprintf(stderr, "Can't find the list's content in scene '%s'\n", scenes::kMainScene);
            return result;
        }
        // Down the list and back, the same distance for both lengths.
        float offset = content->currentAnchoredPosition().y;
        const float start = offset;
        float direction = 1.0f;
        const auto began = Clock::now();
        for (int i = 0; i < kMeasuredFrames; ++i) {
            offset += direction * kScrollPerFrame;
            if (offset > start + kReach || offset < start) direction = -direction;
            content->SetAnchoredPosition({content->currentAnchoredPosition().x, offset});
            frame();
        }
        result.microsPerFrame = MicrosSince(began) / kMeasuredFrames;
        result.quads = drawn.indices.size() / 6;

        // A catalogue refresh: the list is built again; the frame that asks for it counts too.
        for (int i = 0; i < 10; ++i) frame();
        auto first = Clock::now();
        menu->LoadLevels();
        frame();
        result.worstRebuildMillis = MicrosSince(first) / 1000.0;
        result.rebuildFrames = 1;
        while (!menu->listComplete() && result.rebuildFrames < 100000) {
            const auto each = Clock::now();
            frame();
            result.worstRebuildMillis = std::max(result.worstRebuildMillis, MicrosSince(each) / 1000.0);
            ++result.rebuildFrames;
        }
        for (int i = 0; i < 3; ++i) { // the old cards go at the end of a frame: those count too
            const auto each = Clock::now();
            frame();
            result.worstRebuildMillis = std::max(result.worstRebuildMillis, MicrosSince(each) / 1000.0);
        }
    }
    JsonHandler::GetInstance().Reset();
    Caching::CacheManager::ResetForTests();
    return result;
}

} // namespace

int main() {
    // Nothing leaves the machine: the content server is a port nobody listens on.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "plexa_ui_list_bench";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "package");
    std::filesystem::create_directories(root / "data");
    ContentPaths::SetContentFolder((root / "package").string());
    ContentPaths::SetDataFolder((root / "data").string());
    ContentPaths::SetAndroid(false);
    ContentPaths::SetCdnHost("http://127.0.0.1:9");
    platform::AudioSystem::Instance().SetBackend(nullptr);
    // Every song is on the device, as for a player who has played a while: a card whose song
    // is missing checks its package on the task queue and spins its spinner until then.
    std::filesystem::create_directories(JsonHandler::assetAudioPath());
    for (const LevelData& level : Catalogue(1000).levels)
        std::ofstream(std::filesystem::path(JsonHandler::assetAudioPath()) / JsonHandler::SongFileName(level.source));
    platform::text::GlyphAtlas fonts;
    // Without the fonts the list still lays out, with empty labels: the figure says so by itself.
    static_cast<void>(fonts.LoadFace(ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    static_cast<void>(fonts.LoadFace(ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont));
    ui::Fonts::Install(&fonts);

    // Interleaved runs, the quickest of each kept: the figure survives a busy machine.
    Measure(10);
    Result shortList = Measure(10);
    Result longList = Measure(1000);
    for (int run = 1; run < 3; ++run) {
        const Result s = Measure(10);
        const Result l = Measure(1000);
        shortList.microsPerFrame = std::min(shortList.microsPerFrame, s.microsPerFrame);
        longList.microsPerFrame = std::min(longList.microsPerFrame, l.microsPerFrame);
        shortList.buildMillis = std::min(shortList.buildMillis, s.buildMillis);

        longList.buildMillis = std::min(longList.buildMillis, l.buildMillis);
        shortList.worstRebuildMillis = std::min(shortList.worstRebuildMillis, s.worstRebuildMillis);
        longList.worstRebuildMillis = std::min(longList.worstRebuildMillis, l.worstRebuildMillis);
    }
    std::printf("scrolling frame, 10 levels:    %8.2f us (%zu quads)\n", shortList.microsPerFrame, shortList.quads);
    std::printf("scrolling frame, 1 000 levels: %8.2f us (%zu quads)\n", longList.microsPerFrame, longList.quads);
    std::printf("long/short = %.2fx (goal <= 1.5x)\n", longList.microsPerFrame / shortList.microsPerFrame);
    std::printf("building the list, 10 levels:    %8.2f ms\n", shortList.buildMillis);
    std::printf("building the list, 1 000 levels: %8.2f ms\n", longList.buildMillis);
    std::printf("worst rebuild frame, 10 levels:    %6.2f ms (%d frames)\n", shortList.worstRebuildMillis,
                shortList.rebuildFrames);
    std::printf("worst rebuild frame, 1 000 levels: %6.2f ms (%d frames) (goal <= 16 ms)\n",
                longList.worstRebuildMillis, longList.rebuildFrames);
    ui::Fonts::Install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
