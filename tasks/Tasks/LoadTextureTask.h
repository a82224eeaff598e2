#pragma once
// Loads a local image into a CPU-side texture and, when both sizes are 1 or more, scales it
// to `w` by `h` with trilinear filtering. Reading and decoding run off the main thread.
#include <memory>
#include <optional>
#include <string>

#include "tasks/Misc/Texture.h"
#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

class LoadTextureTask : public BaseTask {
public:
    static constexpr const char* TAG = "TaskManager.LoadTextureTask";

    explicit LoadTextureTask(std::string path, int h = -1, int w = -1);

    [[nodiscard]] std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;

    const std::string& GetPath() const { return _path; }
    // The image of the last successful run (or of a run whose scaling failed).
    const std::shared_ptr<Misc::Texture2D>& GetTexture() const { return _texture; }

protected:
    std::string _path;
    int _h;
    int _w;
    std::shared_ptr<Misc::Texture2D> _texture;
};

} // namespace TaskManager::Tasks
