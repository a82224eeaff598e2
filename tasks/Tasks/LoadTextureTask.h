#pragma once
// Loads a local image into a CPU-side texture and, when both sizes are 1 or more, scales it
// to `w` by `h` with trilinear filtering. Reading and decoding run on the images' worker pool.
// An image whose header gives more pixels than the cover limit (the image settings unless
// SetPixelLimit says otherwise) fails like a file that is not an image, before it is decoded.
#include <cstdint>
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

    LoadTextureTask& SetPixelLimit(std::int64_t maxPixels);

    const std::string& GetPath() const { return _path; }
    // The image of the last successful run (or of a run whose scaling failed).
    const std::shared_ptr<Misc::Texture2D>& GetTexture() const { return _texture; }

protected:
    std::string _path;
    int _h;
    int _w;
    std::shared_ptr<Misc::Texture2D> _texture;
    std::optional<std::int64_t> _maxPixels;
};

} // namespace TaskManager::Tasks
