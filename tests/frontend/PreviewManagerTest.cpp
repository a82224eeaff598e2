// The song preview of a level list, played through the headless audio device from real song
// files decoded by the task queue.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrontendTestSupport.h"
#include "common/LogCapture.h"
#include "content/JsonHandler.h"
#include "frontend/PreviewManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/LoadAudioClipTask.h"

namespace frontendtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A card under the list: writes down every preview broadcast it hears.
class CardEar : public engine::Component {
public:
    explicit CardEar(std::vector<std::string>* heard) : heard_(heard) {
        OnMessage("PreviewStarted", &CardEar::Started);
        OnMessage("PreviewStopped", &CardEar::Stopped);
    }
    void Started(int id) { heard_->push_back("started " + std::to_string(id)); }
    void Stopped(int id) { heard_->push_back("stopped " + std::to_string(id)); }

private:
    std::vector<std::string>* heard_;
};

class PreviewManagerTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        const Levels levels = NumberedLevels(7);
        for (std::size_t i = 0; i < 6; ++i) paths.push_back(PackageSong(levels.levels[i])); // level 7 has no song yet
        UseCatalogue(levels);
        list = &engine->CreateObject("LevelList");
        sound = &list->AddComponent<platform::AudioSource>();
        preview = &list->AddComponent<PreviewManager>();
        card = &engine->CreateObject("LevelItem", &list->transform());
        card->AddComponent<CardEar>(&heard);
        Frames(1);
        LogCapture::Take();
    }
    std::vector<std::string> Heard() { return std::exchange(heard, {}); }
    // Asks for a level's song and waits until it plays.
    void PlayUntilHeard(int id) {
        card->SendMessageUpwards("StartPreview", engine::MessageArg(id));
        ASSERT_TRUE(StepUntil([&] { return sound->isPlaying(); })) << "level " << id << " never played";
    }
    std::string Path(int id) const { return paths[static_cast<std::size_t>(id - 1)]; }

    std::vector<std::string> paths;
    std::vector<std::string> heard;
    engine::GameObject* list = nullptr;
    engine::GameObject* card = nullptr;
    platform::AudioSource* sound = nullptr;
    PreviewManager* preview = nullptr;
};

TEST_F(PreviewManagerTest, ASongPlaysRestartsForItsOwnIdAndItsEndIsAnnounced) {
    PlayUntilHeard(1);
    EXPECT_THAT(Heard(), ElementsAre("started 1"));
    EXPECT_EQ(preview->CurrentLevelId, 1);
    EXPECT_TRUE(preview->clips().Contain(Path(1)));

    Frames(3);
    card->SendMessageUpwards("StartPreview", engine::MessageArg(1)); // cached: no loading, at once
    EXPECT_THAT(Heard(), ElementsAre("stopped 1", "started 1"));
    EXPECT_TRUE(sound->isPlaying());

    // A quarter of a second later the song is over and the cards hear it once.
    ASSERT_TRUE(StepUntil([&] { return !sound->isPlaying(); }));
    Frames(2);
    EXPECT_THAT(Heard(), ElementsAre("stopped 1"));
    const auto lines = LogCapture::Take();
    EXPECT_THAT(LoggedWith(lines, "Preview started for level 1"), ::testing::SizeIs(2));
    EXPECT_THAT(LoggedWith(lines, "Try to play clip: "), ::testing::SizeIs(1));
}

TEST_F(PreviewManagerTest, TheSixthSongDestroysTheLeastRecentlyPlayedOne) {
    for (int id = 1; id <= 5; ++id) PlayUntilHeard(id);
    PlayUntilHeard(1); // from the cache: level 2 is now the least recently played
    std::weak_ptr<platform::AudioClip> second;
    for (const auto& clip : preview->clips().GetItems())
        if (clip->name() == "song2") second = clip;
    ASSERT_FALSE(second.expired());
    PlayUntilHeard(6);
    EXPECT_EQ(preview->clips().Count(), 5);
    EXPECT_THAT(preview->clips().KeysInOrderOfUse(), ElementsAre(Path(3), Path(4), Path(5), Path(1), Path(6)));
    EXPECT_TRUE(second.expired()) << "the evicted song is gone";

    LogCapture::Take();
    PlayUntilHeard(2); // loaded anew
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Clip for path " + Path(2) + " not in cache, add it"), ::testing::SizeIs(1));
    EXPECT_THAT(preview->clips().KeysInOrderOfUse(), ElementsAre(Path(4), Path(5), Path(1), Path(6), Path(2)));
}

TEST_F(PreviewManagerTest, ASongAskedForBeforeTheLastOneLoadedIsCachedButOnlyTheLastPlays) {
    preview->StartPreview(1);
    preview->StartPreview(2);
    ASSERT_TRUE(StepUntil([&] { return preview->clips().Count() == 2; }));
    Frames(2);
    EXPECT_THAT(Heard(), ElementsAre("started 2"));
    EXPECT_TRUE(preview->clips().Contain(Path(1)));
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Clip from task " + Path(1) + " is not target: " + Path(2)),
                ::testing::SizeIs(1));
}

TEST_F(PreviewManagerTest, TwoLoadsOfTheSameSongThatBothFinishLeaveOneVoicePlaying) {
    auto* device = dynamic_cast<platform::HeadlessAudioBackend*>(&platform::AudioSystem::Instance().backend());
    ASSERT_NE(device, nullptr);
    int loads = 0;
    engine::Subscription watch = engine::Subscribe(
        TaskManager::TaskManager::GetInstance().OnTaskCompleted,
        [&](const void*, const TaskManager::TaskCompleteEventArgs& args) {
            if (dynamic_cast<const TaskManager::Tasks::LoadAudioClipTask*>(args.Task.get())) ++loads;
        });
    preview->StartPreview(1);
    preview->StartPreview(1); // the first load has left the queue, so a second one is queued
    // Short frames, so that the quarter-second song still plays when the second load lands.
    std::size_t most = 0;
    for (int i = 0; i < 5000 && loads < 2; ++i) {
        engine->Step(0.001f);
        most = std::max(most, device->voiceCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(loads, 2);
    ASSERT_THAT(LoggedWith(LogCapture::Take(), "Try to play clip: "), ::testing::SizeIs(2)) << "both loads were played";
    Frames(2);
    most = std::max(most, device->voiceCount());
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(most, 1u);
}

TEST_F(PreviewManagerTest, StopAndSyncStateAnnounceOnlyWhatIsTrue) {
    preview->StopPreview();
    EXPECT_THAT(Heard(), IsEmpty()) << "nothing was playing";
    preview->SyncState();
    EXPECT_THAT(Heard(), ElementsAre("stopped -1"));

    PlayUntilHeard(99); // not in the catalogue: the first level's song
    EXPECT_EQ(preview->CurrentLevelId, 1);
    Heard();
    preview->SyncState();
    EXPECT_THAT(Heard(), ElementsAre("started 1"));

    card->SendMessageUpwards("StopPreview");
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_THAT(Heard(), ElementsAre("stopped 1"));
    Frames(20); // the end watcher went with the stop
    preview->StopPreview();
    EXPECT_THAT(Heard(), IsEmpty());
    preview->SyncState();
    EXPECT_THAT(Heard(), ElementsAre("stopped 1"));

    // A level whose song is not on the device yet: the playing preview stops, nothing else.
    PlayUntilHeard(2);
    Heard();
    preview->StartPreview(7);
    Frames(5);
    EXPECT_THAT(Heard(), ElementsAre("stopped 2"));
    EXPECT_EQ(preview->CurrentLevelId, 7);
    EXPECT_EQ(TaskManager::TaskManager::GetInstance().WaitingCount(), 0u);
}

TEST_F(PreviewManagerTest, ASongThatDoesNotDecodeIsLoggedAndNotPlayed) {
    WriteFile(Path(3), "OggS but not a song");
    preview->StartPreview(3);
    ASSERT_TRUE(StepUntil([&] { return !LoggedWith(LogCapture::Take(), "PreviewManager: LoadAudioClipTask failed").empty(); }));
    Frames(2);
    EXPECT_THAT(Heard(), IsEmpty());
    EXPECT_EQ(preview->clips().Count(), 0);
    EXPECT_FALSE(sound->isPlaying());
}

TEST_F(PreviewManagerTest, ALoadStillRunningWhenTheListCloses) {
    auto& tasks = TaskManager::TaskManager::GetInstance();
    const std::size_t before = tasks.OnTaskCompleted.HandlerCount();
    bool loaded = false;
    engine::Subscription watch = engine::Subscribe(
        tasks.OnTaskCompleted, [&](const void*, const TaskManager::TaskCompleteEventArgs& args) {
            loaded = loaded || dynamic_cast<const TaskManager::Tasks::LoadAudioClipTask*>(args.Task.get());
        });
    // The queue waits until the list is gone, so that a quick load can't finish first.
    tasks.Pause();
    preview->StartPreview(1);
    EXPECT_TRUE(preview->listening());
    engine::Destroy(*list);
    Frames(1);
    tasks.Resume();
    EXPECT_EQ(tasks.OnTaskCompleted.HandlerCount(), before + 1) << "the manager stopped listening";
    ASSERT_TRUE(StepUntil([&] { return loaded; }));
    Frames(2);
    const auto lines = LogCapture::Take();
    EXPECT_THAT(LoggedWith(lines, "PreviewManager: Object destroyed, clean up"), ::testing::SizeIs(1));
    EXPECT_THAT(LoggedWith(lines, "LoadAudioClipTask completed"), IsEmpty());
    EXPECT_THAT(Heard(), IsEmpty());
}

} // namespace
} // namespace frontendtest
