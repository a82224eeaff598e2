#pragma once
// The one line the game says about its saved progress, over every scene just above the banner's
// strip: "Can't save: storage is full" for as long as saves fail for want of space (their
// changes wait in memory), or, for a few seconds after the start, that saved progress was found
// damaged and could not be restored. Never stops the pointer.
//
// Lifecycle: Create builds it on an object that survives scene changes, hidden; every frame it
// asks the preference store what to say. Main thread only.
#include "engine/Component.h"
#include "engine/ui/Ui.h"

namespace scenes {

// Object name that input scripts and tests look for.
constexpr const char* kStorageNoticeName = "StorageNotice";
constexpr const char* kStorageFullText = "Can't save: storage is full";
constexpr const char* kNotRestoredText = "Can't restore your saved progress";

class StorageNotice final : public engine::Component {
public:
    // How long the line about progress that could not be restored stays, in seconds of real time.
    static constexpr float kNotRestoredSeconds = 8.0f;

    static StorageNotice& Create();

    void Update() override;

private:
    engine::Ref<engine::GameObject> strip_;
    engine::Ref<engine::ui::Text> line_;
    float notRestoredShown_ = 0.0f;
};

} // namespace scenes
