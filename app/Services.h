#pragma once
// What the game sets up before its first scene, and the ways into it.
//
//   StartUp         the sequence both runners share once their engine exists: the level of
//                   --level becomes the chosen one, the run's seed, the audio clock on the
//                   engine, StartServices, the ad overlay, what the runner adds, RegisterScenes,
//                   then the intro or the LevelShortcut
//   StartServices   files a stopped run left half written go; the task queue, the ads manager
//                   and the analytics manager come up on objects that outlive every scene; the
//                   session count rises by one and is stored; the system volume is followed and
//                   the rating dialog is the rating popup; the run's trace hears of every
//                   scene, gems change and ad
//   UseSongOptions  where the player's own songs are (--songs-dir)
//   RegisterScenes  the intro, the consent screen, the level list, the level and the tuning panel
//   LevelShortcut   straight into one level (--level): the intro's start-up work runs behind its
//                   logo until the catalogue refresh and the downloads it queued are done, or
//                   `limitSeconds` of real time pass, then the level scene opens
#include <chrono>
#include <functional>
#include <string>

#include "app/CommandLine.h"
#include "scenes/IntroScene.h"

namespace engine {
class Engine;
}

namespace app {

// `beforeScenes` (may be empty) runs after the ad overlay exists and before the scenes register.
void StartUp(engine::Engine& engine, const CommandLine& cl, const std::function<void()>& beforeScenes = {});

void UseSongOptions(const CommandLine& cl);
void StartServices();
void RegisterScenes(const scenes::IntroOptions& intro);
// The intro scene opens and the trace counts frames from it.
void OpenIntro();

// One frame of the held intro: the start-up work moves on (it runs on real time), the game's
// clock does not, so the level opens at the same game time however long the work took.
void HoldFrame(engine::Engine& engine);

class LevelShortcut {
public:
    // `traceFile` (may be empty) is opened as the level scene opens, so the run's trace holds
    // the level only, whatever the start-up did meanwhile.
    LevelShortcut(double limitSeconds, std::string traceFile) : limitSeconds_(limitSeconds), traceFile_(std::move(traceFile)) {}
    // Opens the intro, held until the start-up work is done.
    void Begin();
    // Called after each frame until it returns true: opens the level scene when the start-up
    // work is done (a few idle frames in a row) or the time is up.
    bool Poll();
    bool levelOpened() const { return opened_; }

private:
    double limitSeconds_;
    std::string traceFile_;
    std::chrono::steady_clock::time_point began_;
    int idleFrames_ = 0;
    long frames_ = 0;
    bool opened_ = false;
};

} // namespace app
