/*
 * Plays one finger as a small state machine over frames: find a control, press it, let go a frame
 * later, then rest before looking again. The active scene decides what to look for, and a press
 * stores the point and frame of its release for a later call to act on.
 */
#include "app/MenuBot.h"

#include <string>

#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/UiLookup.h"
#include "frontend/MenuManager.h"
#include "scenes/GdprScene.h"
#include "scenes/MainScene.h"

namespace app {

void MenuBot::Feed(long frame) {
    // The match is exact, so frame numbers must arrive one by one: a press on frame 100 is
    // released on 101, and the next look comes on 131.
    if (releaseAt_ == frame) {
        engine::Input::PointerUp(at_);
        releaseAt_ = -1;
        nextLook_ = frame + kPatienceFrames;
        return;
    }
    if (releaseAt_ >= 0 || frame < nextLook_) return;
    const engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene) return;
    if (scene->name() == scenes::kGdprScene) {
        Press(scenes::kAcceptName, frame);
    } else if (scene->name() == scenes::kMainScene) {
        const MenuManager* menu = engine::FindObjectOfType<MenuManager>();
        if (!menu || !menu->listComplete()) return;
        const std::string selected =
            std::string("LevelView_") + std::to_string(engine::PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0)) + "/Play";
        if (!Press(selected.c_str(), frame)) Press("Play", frame);
    }
}

bool MenuBot::Press(const char* name, long frame) {
    const engine::ui::ControlLookup found = engine::ui::FindControl(name);
    if (!found.control) return false;
    Log::Debug("MenuBot", "Pressing '{0}'", std::string(name));
    at_ = found.centre();
    engine::Input::PointerDown(at_);
    releaseAt_ = frame + 1;
    return true;
}

} // namespace app
