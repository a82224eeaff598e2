// Plexa: the game's entry point. Sets up logging, folders and the preference store from the
// command line, then runs the game (headless until a window exists) or the smoke scene.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CommandLine.h"
#include "app/DesktopRun.h"
#include "app/GameRun.h"
#include "app/Services.h"
#include "app/SmokeScene.h"
#include "diagnostics/Log.h"
#include "diagnostics/MockLogger.h"
#include "engine/PlayerPrefs.h"
#include "platform/Paths.h"
#include "platform/ServiceThreads.h"

namespace {

int Run(const app::CommandLine& cl) {
    if (cl.smoke) return app::RunSmokeScene(cl.dt);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!cl.headless && (cl.window || !cl.screenshot.empty() || display)) return app::RunWindowed(cl);
    // Without a display the game plays headless, by the bot unless an input file drives it.
    app::CommandLine run = cl;
    if (run.inputFile.empty()) run.autoplay = true;
    return app::RunHeadless(run);
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<app::CommandLine> cl = app::ParseCommandLine(argc, argv, error);
    if (!cl) {
        std::fprintf(stderr, "plexa: %s\n%s", error.c_str(), app::Usage());
        return 2;
    }
    if (cl->help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (cl->log == "console") static_cast<void>(Log::Install(std::make_unique<MockLogger>())); // nothing has logged yet, so it takes
    if (!cl->contentDir.empty()) platform::Paths::SetContentFolder(cl->contentDir);
    if (!cl->dataDir.empty()) platform::Paths::SetDataFolder(cl->dataDir);
    app::UseSongOptions(*cl);

    if (platform::Paths::EnsureDataFolder())
        engine::PlayerPrefs::Install(engine::OpenSqlitePrefStore(platform::Paths::DataPath("prefs.db")));

    for (const auto& pref : cl->prefs) {
        if (pref.type == 'i') engine::PlayerPrefs::SetInt(pref.key, pref.intValue);
        else if (pref.type == 'f') engine::PlayerPrefs::SetFloat(pref.key, pref.floatValue);
        else engine::PlayerPrefs::SetString(pref.key, pref.value);
    }

    const int code = Run(*cl);
    // Before the statics go: a service thread still running could reach one already destroyed.
    platform::ServiceThreads::Process().StopAll();
    return code;
}
