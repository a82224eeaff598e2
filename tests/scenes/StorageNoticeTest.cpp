// The line about saved progress shows while the store has something to tell the player, and only then.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/Engine.h"
#include "engine/MemoryPrefStore.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "scenes/StorageNotice.h"

namespace {

// A store that says what the test tells it to.
class TellingStore final : public engine::MemoryPrefStore {
public:
    engine::PrefStoreNotice notice;
    engine::PrefStoreNotice Notice() const override { return notice; }
};

TEST(StorageNotice, ShowsTheFullDiskWhileItLastsAndTheLostProgressForAWhile) {
    engine::Engine engine;
    auto owned = std::make_unique<TellingStore>();
    TellingStore& store = *owned;
    engine::PlayerPrefs::Install(std::move(owned));
    scenes::StorageNotice::Create();
    auto showing = [&engine]() -> const engine::ui::Text* {
        for (auto* text : engine.FindObjectsOfType<engine::ui::Text>())
            if (text->gameObject().name() == "Message") return text;
        return nullptr;
    };
    constexpr float kFrame = 1.0f / 60.0f;

    engine.Step(kFrame);
    EXPECT_EQ(showing(), nullptr);

    store.notice.storageFull = true;
    engine.Step(kFrame);
    ASSERT_NE(showing(), nullptr);
    EXPECT_EQ(showing()->text, scenes::kStorageFullText);
    // A scene change keeps it: the disk is still full.
    engine.RegisterScene("Next", [](engine::Scene&) {});
    engine.LoadScene("Next", engine::LoadSceneMode::Single);
    engine.Step(kFrame);
    ASSERT_NE(showing(), nullptr);

    store.notice = {false, true};
    engine.Step(kFrame);
    ASSERT_NE(showing(), nullptr);
    EXPECT_EQ(showing()->text, scenes::kNotRestoredText);
    for (int second = 0; second < 10; ++second) engine.Step(1.0f);
    EXPECT_EQ(showing(), nullptr) << "the lost progress is told once, not for the whole run";

    store.notice = {};
    engine.Step(kFrame);
    EXPECT_EQ(showing(), nullptr);
    engine::PlayerPrefs::Install(nullptr);
}

} // namespace
