/*
 * Shared base for engine tests: a component that writes the callbacks it receives into a list of
 * strings, and a fixture that owns both that list and an engine. A test attaches Recorders to
 * objects, advances frames with Steps and compares what TakeLog returns, so the order of callbacks
 * becomes a plain list.
 */
#pragma once
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace enginetest {

// Writes "<name>.<callback>" for each lifecycle call it receives.
class Recorder : public engine::Cloneable<Recorder> {
public:
    Recorder(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override {
        Add("Update");
        // Runs after the entry is written, so whatever it triggers is listed behind this Update.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause" : "Resume"); }

    std::function<void()> onUpdate;
    bool logFrames = true;

private:
    void Add(const char* what) {
        const std::string w = what;
        // Silences just the three per-frame callbacks. Start, enabling and the rest are still
        // written, and onUpdate runs either way.
        if (!logFrames && (w == "Update" || w == "LateUpdate" || w == "FixedUpdate")) return;
        log_->push_back(label_ + "." + w);
    }
    std::vector<std::string>* log_;
    std::string label_;
};

class EngineTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    void Steps(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    // Empties the log as it returns it, so a test also uses it to discard setup entries.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log; // outlives the engine, whose teardown still records
    engine::Engine engine;
};

} // namespace enginetest
