/*
 * Steps a one-object scene for 60 frames, then checks that its coroutine kept counting and that
 * its broadcast came back to the component that sent it. The scene callback hands that component
 * out through a captured pointer; if it is still null at the end, the run fails.
 */
#include "app/SmokeScene.h"

#include <cstdio>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"

namespace app {
namespace {

class Pulse : public engine::Component {
public:
    int beats = 0;
    bool heard = false;
    Pulse() { OnMessage("Heard", &Pulse::OnHeard); }
    void Start() override { StartCoroutine(Beat(), "Beat"); }

private:
    void OnHeard(int beat) { heard = beat > 0; }
    engine::Routine Beat() {
        while (true) {
            co_await engine::WaitForSeconds(0.25f);
            ++beats;
            gameObject().BroadcastMessage("Heard", beats);
        }
    }
};

} // namespace

int RunSmokeScene(float dt) {
    engine::Engine engine;
    Pulse* pulse = nullptr;
    engine::SceneManager::Register("Smoke", [&](engine::Scene&) {
        pulse = &engine::GameObject::Create("Pulse").AddComponent<Pulse>();
    });
    engine::SceneManager::LoadScene("Smoke");
    // Three beats of 0.25 s take at least 0.75 s of game time, so dt must be no less than about
    // 0.0125.
    for (int frame = 0; frame < 60; ++frame) engine.Step(dt);
    const int runs = engine::PlayerPrefs::GetInt("SMOKE_RUNS", 0) + 1;
    engine::PlayerPrefs::SetInt("SMOKE_RUNS", runs);
    engine.Quit();
    const bool ok = pulse && pulse->beats >= 3 && pulse->heard;
    std::printf("smoke: %s (beats=%d, runs=%d)\n", ok ? "ok" : "FAILED", pulse ? pulse->beats : 0, runs);
    return ok ? 0 : 1;
}

} // namespace app
