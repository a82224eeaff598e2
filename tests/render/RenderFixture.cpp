/*
 * Builds the scene objects and the hidden GL window that the render tests draw with. LoadScene
 * registers a builder and loads the scene at once, and a test calls LevelStage::Build from that
 * builder. Spawn then clones the templates under the pool, so Build has to run before it. GlWindow
 * does not depend on the scene.
 */
#include "render/RenderFixture.h"

#include <filesystem>

#include <SDL2/SDL.h>

#include "common/TestFolder.h"
#include "engine/render/RenderSettings.h"
#include "scenes/GameSceneVisuals.h"

namespace rendertest {

void LoadScene(const std::string& name, std::function<void()> builder) {
    engine::SceneManager::Register(name, [builder = std::move(builder)](engine::Scene&) { builder(); });
    engine::SceneManager::LoadScene(name);
}

void LevelStage::Build(bool dressed) {
    using engine::GameObject;
    camera = &GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    auto& cam = camera->AddComponent<engine::Camera>();
    cam.farClipPlane = 600.0f;
    camera->AddComponent<engine::Animator>();
    camera->transform().SetPosition({0.0f, 5.6f, -12.9f});
    camera->transform().SetEulerAngles({13.6f, 0.0f, 0.0f});

    player = &GameObject::Create("Player");
    ninja = &GameObject::Create("Ninja", &player->transform());
    ninja->AddComponent<engine::Animator>();
    GameObject::Create("Slash", &ninja->transform()).AddComponent<engine::ParticleSystem>().duration = 0.3f;
    GameObject::Create("WeaponHolder", &ninja->transform());

    track = &GameObject::Create("Track");
    track->transform().SetPosition({0.0f, 0.0f, 10.0f});
    pool = &GameObject::Create("Pool", &track->transform());

    // The templates hang under an inactive parent, so only the copies made from them show in a
    // frame.
    GameObject& templates = GameObject::Create("Templates");
    templates.SetActive(false);
    cubeTemplate = &GameObject::Create("Cube", &templates.transform());
    cubeTemplate->SetTag("Cube");
    bombTemplate = &GameObject::Create("Bomb", &templates.transform());
    bombTemplate->SetTag("Bomb");
    GameObject::Create("LowerHull", &templates.transform());
    GameObject::Create("UpperHull", &templates.transform());
    // Dressing comes last because it looks up the objects created above.
    if (dressed) scenes::AddGameSceneVisuals();
}

// The position is local to the pool and so moves with the track: with Build's track at z 10, a
// trackZ of 5 lands at world z 15.
engine::GameObject& LevelStage::Spawn(engine::GameObject& original, float lane, float trackZ) {
    engine::GameObject& copy = engine::Instantiate(original, &pool->transform());
    copy.transform().SetLocalScale(glm::vec3(1.3f));
    copy.transform().SetLocalPosition({lane, 0.66f, trackZ});
    copy.SetActive(true);
    return copy;
}

GlWindow::GlWindow(int width, int height) {
    // The last argument 0 keeps a driver already chosen in the environment. This has to come
    // before SDL starts its video system, which reads the variable.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // One extra hold on the video system for the whole run: the GL driver then stays loaded
    // between tests instead of being loaded and unloaded for each window.
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)held;
    platform::window::WindowConfig config;
    config.width = width;
    config.height = height;
    config.hidden = true;
    window = platform::window::Window::Open(config);
    if (window) renderer = platform::render::Renderer::Create();
}

std::string TempPath(const std::string& name) { return (TestFolder::Root() / name).string(); }

} // namespace rendertest
