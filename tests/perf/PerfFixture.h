#pragma once
// A scene of the adaptive-quality parts driven frame by frame with the frame time the test
// chooses: a camera with the post-processing layer, a post-processing volume, and an object
// carrying PerfMonitor and PerfManager (PPObjects: the camera and the volume). The preference
// store counts its writes and flushes; the engine can be shut down and started again, as the
// game would be between two runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/Prefs.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/render/RenderSettings.h"
#include "perf/FPSDisplay.h"
#include "perf/PerfManager.h"
#include "perf/PerfMonitor.h"
#include "perf/PerfOverlay.h"

namespace perftest {

using engine::render::PostProcessLayer;
using engine::render::PostProcessVolume;
using engine::render::QualitySettings;

// Delegates to another store and counts what reaches it.
class CountingStore : public engine::IPrefStore {
public:
    explicit CountingStore(std::unique_ptr<engine::IPrefStore> inner) : inner_(std::move(inner)) {}
    int writes = 0;
    int saves = 0;

    void SetInt(std::string_view key, int value) override { ++writes, inner_->SetInt(key, value); }
    void SetFloat(std::string_view key, float value) override { ++writes, inner_->SetFloat(key, value); }
    void SetString(std::string_view key, std::string_view value) override { ++writes, inner_->SetString(key, value); }
    int GetInt(std::string_view key, int d) const override { return inner_->GetInt(key, d); }
    float GetFloat(std::string_view key, float d) const override { return inner_->GetFloat(key, d); }
    std::string GetString(std::string_view key, std::string_view d) const override { return inner_->GetString(key, d); }
    bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
    void DeleteKey(std::string_view key) override { ++writes, inner_->DeleteKey(key); }
    void DeleteAll() override { ++writes, inner_->DeleteAll(); }
    [[nodiscard]] bool Save() override { return ++saves, inner_->Save(); }
    bool HasPendingChanges() const override { return inner_->HasPendingChanges(); }

private:
    std::unique_ptr<engine::IPrefStore> inner_;
};

struct SceneOptions {
    bool monitor = true; // a PerfMonitor next to the manager
    bool manager = true;
    bool postObjects = true; // the camera and the volume listed in PPObjects
    std::function<void(PerfManager&)> configure; // scene values, set while the scene is built
};

class PerfFixture : public ::testing::Test {
protected:
    static constexpr const char* kScene = "PerfScene";

    void SetUp() override {
        QualitySettings::Reset();
        engine::Screen::SetSize(1080, 1920);
        InstallStore(engine::MakeMemoryPrefStore());
        engine_.emplace();
    }
    void TearDown() override {
        engine_.reset();
        QualitySettings::Reset();
        engine::PlayerPrefs::Install(nullptr);
    }

    engine::Engine& engine() { return *engine_; }

    CountingStore& InstallStore(std::unique_ptr<engine::IPrefStore> inner) {
        auto counting = std::make_unique<CountingStore>(std::move(inner));
        store_ = counting.get();
        engine::PlayerPrefs::Install(std::move(counting));
        return *store_;
    }
    CountingStore& store() { return *store_; }

    // The game quits and starts again: a new engine, the engine's process-wide settings back to
    // their start values, and (when given) the preference store closed and opened again.
    void RestartGame(const std::function<std::unique_ptr<engine::IPrefStore>()>& reopen = nullptr) {
        engine_.reset();
        QualitySettings::Reset();
        if (reopen) {
            engine::PlayerPrefs::Install(nullptr);
            InstallStore(reopen());
        }
        engine_.emplace();
        manager = nullptr;
        monitor = nullptr;
        camera = nullptr;
        volume = nullptr;
        measured.clear();
    }

    // Builds the scene; the components wake at the end of the build (PerfManager's "creation").
    void Load(const SceneOptions& options = {}) {
        engine().RegisterScene(kScene, [this, options](engine::Scene&) {
            engine::GameObject& cam = engine::GameObject::Create("Main Camera");
            cam.SetTag("MainCamera");
            cam.AddComponent<engine::Camera>();
            cam.AddComponent<PostProcessLayer>();
            camera = &cam;
            engine::GameObject& vol = engine::GameObject::Create("PostProcessVolume");
            vol.AddComponent<PostProcessVolume>();
            volume = &vol;

            engine::GameObject& perf = engine::GameObject::Create("Perf");
            if (options.monitor) {
                monitor = &perf.AddComponent<PerfMonitor>();
                monitor->OnMeasured.Subscribe([this](float afps) { measured.push_back(afps); });
            }
            if (options.manager) {
                manager = &perf.AddComponent<PerfManager>();
                if (options.postObjects) manager->PPObjects = {camera, volume};
                if (options.configure) options.configure(*manager);
            }
        });
        engine().LoadScene(kScene, engine::LoadSceneMode::Single);
    }

    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine().Step(dt);
    }

    // Steps frames of `dt` until the monitor reports its next window; that window's average.
    float StepUntilMeasured(float dt, int maxFrames = 1000000) {
        const std::size_t before = measured.size();
        for (int i = 0; i < maxFrames && measured.size() == before; ++i) engine().Step(dt);
        EXPECT_EQ(measured.size(), before + 1) << "no window ended";
        return measured.empty() ? 0.0f : measured.back();
    }

    // The next window measures exactly 1 / dt per frame: the smoothed frame time is taken as
    // already settled at `dt` (as after a few seconds at that rate) and a window begins now.
    float WindowAt(float dt) {
        monitor->deltaTime = dt;
        monitor->Restart();
        return StepUntilMeasured(dt);
    }

    bool LayerEnabled() const { return camera->GetComponent<PostProcessLayer>()->enabled(); }
    bool VolumeEnabled() const { return volume->GetComponent<PostProcessVolume>()->enabled(); }

    std::optional<engine::Engine> engine_;
    CountingStore* store_ = nullptr;
    engine::Ref<PerfManager> manager;
    engine::Ref<PerfMonitor> monitor;
    engine::Ref<engine::GameObject> camera;
    engine::Ref<engine::GameObject> volume;
    std::vector<float> measured; // every window average, in order
};

} // namespace perftest
