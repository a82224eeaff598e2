#pragma once
// The mark on a level card whose song is not on the device yet, so that a player knows before
// PLAY that it will be downloaded: a download badge on the cover, and, while the device can't
// reach the internet, the badge dimmed and a line on the card saying the song needs a connection.
//
// Lifecycle (main thread):
//   enabled   the card shows it while its song is missing (LevelViewManager); it looks at the
//             connection at once and then every frame, since the network comes and goes
//   disabled  the song arrived, or the card went: the line goes with the badge
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class SongMark : public engine::Cloneable<SongMark> {
public:
    static constexpr const char* kOfflineText = "Connect to download";

    engine::Ref<engine::ui::Image> Badge;
    engine::Ref<engine::GameObject> OfflineNote;
    glm::vec4 onlineColour{1.0f};
    glm::vec4 offlineColour{1.0f};
    static auto References() { return std::tuple(&SongMark::Badge, &SongMark::OfflineNote); }

    bool offline() const { return offline_; }

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void Follow();

    bool offline_ = false;
};
