#pragma once
// Decodes a local song file into a playable clip, off the main thread.
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

// Encodings of a song file; the game's songs are Ogg Vorbis, the only one the decoder takes.
enum class AudioType {
    OggVorbis,
    Wav,
    Mpeg
};

class LoadAudioClipTask : public BaseTask {
public:
    static constexpr const char* TAG = "TaskManager.LoadAudioClipTask";

    explicit LoadAudioClipTask(std::string path, bool stream = false, AudioType type = AudioType::OggVorbis);

    [[nodiscard]] std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;

    const std::shared_ptr<platform::AudioClip>& GetClip() const { return _clip; }
    const std::string& GetPath() const { return _path; }

protected:
    std::string _path;
    AudioType _type;
    bool _streaming; // part of the key only: clips are always decoded whole
    std::shared_ptr<platform::AudioClip> _clip;
};

} // namespace TaskManager::Tasks
