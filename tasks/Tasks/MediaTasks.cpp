/*
 * Loads images and songs along the same path: resolve the address to a file, fail at once when
 * there is none, hand the decoding to a background job and suspend the routine until it ends. The
 * jobs capture copies of what they need rather than the task, so no worker touches the task's
 * fields. The loaded object is stored before success is reported, so whoever sees a success finds
 * it in place. The end of the unit compiles one bundle loader template.
 */
#include <filesystem>
#include <memory>
#include <utility>

#include "diagnostics/Log.h"
#include "platform/FileAddress.h"
#include "platform/FileSystem.h"
#include "tasks/Misc/BackgroundJob.h"
#include "tasks/Misc/ImageLimits.h"
#include "tasks/Misc/WorkerPool.h"
#include "tasks/Tasks/LoadAudioClipTask.h"
#include "tasks/Tasks/LoadTextureTask.h"

namespace TaskManager::Tasks {
namespace {

struct DecodedImage {
    std::shared_ptr<Misc::Texture2D> texture;
    std::string error; // why there is no texture
    std::string resizeError; // why the texture kept its own size
};

} // namespace

// ---- textures --------------------------------------------------------------------------------

LoadTextureTask::LoadTextureTask(std::string path, int h, int w) : _path(std::move(path)), _h(h), _w(w) {}

LoadTextureTask& LoadTextureTask::SetPixelLimit(std::int64_t maxPixels) {
    _maxPixels = maxPixels;
    return *this;
}

// Height comes before width, as in the constructor: "a.png" with h 128 and w 256 ends in
// "a.png_128_256", and a task without sizes ends in "_-1_-1".
std::optional<std::string> LoadTextureTask::GetKey() const {
    return std::string(TAG) + _path + "_" + std::to_string(_h) + "_" + std::to_string(_w);
}

engine::Routine LoadTextureTask::Start() {
    Log::Debug(TAG, "Try to load texture from: " + _path);
    const std::string file = platform::FileAddressPath(_path);
    if (!platform::FileSystem::IsFile(file)) {
        SetResult(Result::Failed);
        co_return;
    }
    const int width = _w;
    const int height = _h;
    // Settled before the job starts, so a SetPixelLimit call made while it runs counts from the
    // next run.
    const std::int64_t maxPixels = _maxPixels.value_or(Misc::ImageLimits::Shipped().coverPixels);
    auto job = Misc::BackgroundJob<DecodedImage>::RunOn(Misc::WorkerPool::Images(), [file, width, height, maxPixels] {
        DecodedImage image;
        const std::optional<std::vector<std::uint8_t>> bytes = platform::FileSystem::ReadBytes(file);
        if (!bytes) {
            image.error = "the file can't be read";
            return image;
        }
        // Width goes first here, unlike in the constructor. Both error texts are written into
        // `image`, which travels back with or without a texture.
        std::optional<Misc::Texture2D> decoded =
            Misc::TextureTools::DecodeScaled(*bytes, maxPixels, width, height, image.error, image.resizeError);
        if (!decoded) return image;
        decoded->name = std::filesystem::path(file).stem().string();
        image.texture = std::make_shared<Misc::Texture2D>(std::move(*decoded));
        return image;
    });
    co_await engine::WaitForAsync(job);

    DecodedImage image = job->TakeResult();
    // An error of the job itself takes precedence over the one the decoding left in `image`.
    std::string error = job->Error().empty() ? image.error : job->Error();
    if (!image.texture) {
        Log::Debug(TAG, "Can't load texture from " + _path + " due reason " + error);
        SetResult(Result::Failed);
        co_return;
    }
    // Stored before the scaling error is looked at: such a run ends as Failed, yet GetTexture
    // returns the image at its own size. A run that decodes nothing leaves an earlier run's
    // texture in place.
    _texture = std::move(image.texture);
    if (!image.resizeError.empty()) {
        Log::Debug(TAG, "Can't resize texture from " + _path + " due reason " + image.resizeError);
        SetResult(Result::Failed);
        co_return;
    }
    SetResult(Result::Success);
}

// ---- songs -----------------------------------------------------------------------------------

LoadAudioClipTask::LoadAudioClipTask(std::string path, bool stream, AudioType type)
    : _path(std::move(path)), _type(type), _streaming(stream) {}

std::optional<std::string> LoadAudioClipTask::GetKey() const {
    return std::string(TAG) + _path + ":stream=" + (_streaming ? "True" : "False");
}

engine::Routine LoadAudioClipTask::Start() {
    Log::Debug(TAG, "Try to load audio from: " + _path);
    const std::string file = platform::FileAddressPath(_path);
    if (!platform::FileSystem::IsFile(file)) {
        SetResult(Result::Failed);
        co_return;
    }
    // Decided before a job is started, so a Wav or Mpeg request costs no background work.
    if (_type != AudioType::OggVorbis) {
        Log::Debug(TAG, "Can't load audio from " + _path + " due reason: only Ogg Vorbis songs are decoded");
        SetResult(Result::Failed);
        co_return;
    }
    const std::string address = "file://" + file;
    auto job = Misc::BackgroundJob<std::shared_ptr<platform::AudioClip>>::Run(
        [address] { return platform::LoadAudioClip(address); });
    co_await engine::WaitForAsync(job);

    std::shared_ptr<platform::AudioClip> clip = job->TakeResult();
    // A null clip without a job error means the loader ran but produced nothing, hence the
    // fallback text. An earlier run's clip stays in `_clip`.
    if (!clip) {
        const std::string error = job->Error().empty() ? "not a playable Ogg Vorbis song" : job->Error();
        Log::Debug(TAG, "Can't load audio from " + _path + " due reason: " + error);
        SetResult(Result::Failed);
        co_return;
    }
    _clip = std::move(clip);
    SetResult(Result::Success);
}

} // namespace TaskManager::Tasks

#include "tasks/Tasks/DownloadAssetBundleTask.h"

namespace TaskManager::Tasks {
// The blades' loader: built here once, so the template is compiled with the library.
template class DownloadAssetBundleTask<Misc::ModelTemplate>;
} // namespace TaskManager::Tasks
