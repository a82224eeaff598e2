#pragma once
// Shared pieces of the renderer's tests: a stand-in for the level scene with the objects the
// visuals look for, and an off-screen GL window.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

namespace rendertest {

// The level scene's objects, by the names the game gives them.
struct LevelStage {
    engine::GameObject* camera = nullptr;
    engine::GameObject* player = nullptr;
    engine::GameObject* ninja = nullptr;
    engine::GameObject* track = nullptr;
    engine::GameObject* pool = nullptr;
    engine::GameObject* cubeTemplate = nullptr;
    engine::GameObject* bombTemplate = nullptr;

    // Builds the objects (camera in the play view, track at its start offset), optionally dressed.
    void Build(bool dressed = true);
    // A pooled copy of a template placed on the track like a target of the level.
    engine::GameObject& Spawn(engine::GameObject& original, float lane, float trackZ);
};

// Registers and loads a scene built by `builder` (the visuals need a scene being built).
void LoadScene(const std::string& name, std::function<void()> builder);

// A hidden window with a GL ES 3 context and a renderer, on the off-screen video driver when
// no other is chosen. Null members when no context can be made.
struct GlWindow {
    std::unique_ptr<platform::window::Window> window;
    std::unique_ptr<platform::render::Renderer> renderer;
    explicit GlWindow(int width = 180, int height = 320);
    bool ok() const { return window && renderer; }
};

// Where tests may write files.
std::string TempPath(const std::string& name);

} // namespace rendertest
