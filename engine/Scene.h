#pragma once
// Named scenes built in code. A builder registered under a name creates the scene's objects;
// loading runs it, unloading disables and destroys the scene's objects with their callbacks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class GameObject;

enum class LoadSceneMode {
    Single,
    Additive
};

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    int handle() const { return handle_; }
    // Root objects of the scene, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class Engine;
    friend class SceneManager;
    std::string name_;
    int handle_ = 0;
    bool loaded_ = false;
};

using SceneBuilder = std::function<void(Scene&)>;

// Static view of the current engine's scene management, as the game calls it.
class SceneManager {
public:
    static void Register(std::string name, SceneBuilder builder);
    static bool IsRegistered(const std::string& name);
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // The scene is built at the start of the next frame; the operation is done from then on.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    static void UnloadScene(const std::string& name);
    static bool IsLoaded(const std::string& name);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* GetActiveScene();
    static void SetActiveScene(Scene& scene);
    static int sceneCount();
};

} // namespace engine
