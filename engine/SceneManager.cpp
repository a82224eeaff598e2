/*
 * Forwards each static scene call to the current engine and keeps no state of its own. The engine
 * is looked up anew on every call, so calls follow whichever engine is current at that moment.
 */
#include "engine/Engine.h"
#include "engine/Scene.h"

namespace engine {

// Both arguments are taken by value and moved on, so a caller's temporary builder and its captures
// are not copied here.
void SceneManager::Register(std::string name, SceneBuilder builder) {
    Engine::Current().RegisterScene(std::move(name), std::move(builder));
}
bool SceneManager::IsRegistered(const std::string& name) { return Engine::Current().IsSceneRegistered(name); }
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { Engine::Current().LoadScene(name, mode); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    return Engine::Current().LoadSceneAsync(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    return Engine::Current().UnloadSceneAsync(name);
}
void SceneManager::UnloadScene(const std::string& name) { Engine::Current().UnloadScene(name); }
// Loaded here means that the engine finds a scene by this name; the scene's own isLoaded() flag is
// not consulted.
bool SceneManager::IsLoaded(const std::string& name) { return Engine::Current().GetSceneByName(name) != nullptr; }
Scene* SceneManager::GetSceneByName(const std::string& name) { return Engine::Current().GetSceneByName(name); }
Scene* SceneManager::GetActiveScene() { return Engine::Current().activeScene(); }
void SceneManager::SetActiveScene(Scene& scene) { Engine::Current().SetActiveScene(scene); }
int SceneManager::sceneCount() { return Engine::Current().loadedSceneCount(); }

} // namespace engine
