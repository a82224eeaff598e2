// A level's song made sure of: the sound check, the package copy and the download chain.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "content/ContentPaths.h"
#include "platform/device/Device.h"
#include "tasks/CustomTasks/ValidationTasks.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace taskstest {
namespace {

namespace fs = std::filesystem;
using CustomTasks::ValidatePackTask;
using CustomTasks::ValidateSoundFileTask;
using CustomTasks::ValidateZipFileTask;
using ::testing::ElementsAre;

const std::string& Song() { return taskstest::SongBytes(); }
const std::string kTrackPath = "/shared/files/ashenvolt/tracks/intro.ogg";

// Serves the song from a local server set as the CDN host. A test picks the route through the
// chain before queueing the pack task: a file at cached ends it at the sound check, refuseWith
// makes the download fail, and the device's reachability holds it back.
class ValidationTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        http.server().Get(kTrackPath, [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            // Read on each request and after Note, so refused requests are counted too; set it
            // before the task is queued.
            if (refuseWith != 0) {
                response.status = refuseWith;
                return;
            }
            response.set_content(Song(), "audio/ogg");
        });
        http.Start();
        ContentPaths::SetCdnHost(http.Url(""));
        level = std::make_shared<LevelData>();
        level->id = 12;
        level->name = "Intro";
        level->source = "intro";
        cached = data / "GameData" / "SoundCache" / "intro.ogg";
    }
    // The kind and result of each task of the chain the manager reported, in order; the pack
    // task itself, which ends a frame after queueing the chain, is checked on its own.
    std::vector<std::string> Reported(const Completions& done) const {
        std::vector<std::string> out;
        int packs = 0;
        for (const auto& entry : done.entries) {
            const TaskManager::ITask* task = entry.task.get();
            // The first cast that fits names the task. An unknown or null one becomes "other",
            // which makes the caller's ElementsAre fail instead of passing unnoticed.
            std::string kind = dynamic_cast<const ValidatePackTask*>(task)                                  ? "pack"
                               : dynamic_cast<const ValidateSoundFileTask*>(task)                           ? "check"
                               : dynamic_cast<const TaskManager::Tasks::ExtractAndroidResourcesTask*>(task) ? "copy"
                               : dynamic_cast<const TaskManager::Tasks::DownloadFileTask*>(task)            ? "download"
                                                                                                            : "other";
            if (kind == "pack") {
                ++packs;
                EXPECT_EQ(entry.result, Result::Success);
                continue;
            }
            out.push_back(kind + ":" + TaskManager::ToString(entry.result));
        }
        EXPECT_EQ(packs, 1);
        return out;
    }
    // count includes the pack task: 2 is pack and check, 4 adds copy and download. It is a
    // minimum, as one frame may report several.
    bool StepUntilReported(const Completions& done, std::size_t count) {
        return StepUntil([&] { return done.size() >= count; });
    }

    LocalHttpServer http;
    int refuseWith = 0; // a status the server answers instead of the song
    std::shared_ptr<LevelData> level;
    fs::path cached;
};

TEST_F(ValidationTest, KeysNameTheTaskAndTheLevel) {
    EXPECT_EQ(ValidatePackTask(level).GetKey(), "ValidatePackTask:12_Intro");
    EXPECT_EQ(ValidateSoundFileTask(*level).GetKey(), "ValidateSoundFileTask:12_Intro");
    EXPECT_EQ(ValidateZipFileTask(level).GetKey(), "ValidateZipFileTask:12_Intro");
}

TEST_F(ValidationTest, CachedSongEndsTheChainAtTheSoundCheck) {
    WriteFile(cached, Song());
    Completions done(Manager());
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    ASSERT_TRUE(StepUntilReported(done, 2));
    // Ten more frames give a wrongly queued copy or download the chance to show up in the list.
    Frames(10);
    EXPECT_THAT(Reported(done), ElementsAre("check:Success"));
    EXPECT_EQ(http.Count(kTrackPath), 0);
}

TEST_F(ValidationTest, MissingSongOnTheDesktopFailsTheCopyAndIsDownloaded) {
    Completions done(Manager());
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    ASSERT_TRUE(StepUntilReported(done, 4));
    // The base SetUp turned Android off, so the copy fails here; each step follows from the
    // failure of the one before it.
    EXPECT_THAT(Reported(done), ElementsAre("check:Failed", "copy:Failed", "download:Success"));
    EXPECT_EQ(ReadFile(cached), Song());
    // Now the check finds it.
    auto check = std::make_shared<ValidateSoundFileTask>(level);
    EXPECT_EQ(RunToEnd(check), Result::Success);
}

TEST_F(ValidationTest, OfflineDownloadWaitsAndStartsWithinFiveSecondsOfTheNetworkReturning) {
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    Completions done(Manager());
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    ASSERT_TRUE(StepUntilReported(done, 3)); // pack, check, copy
    Seconds(20.0f);
    EXPECT_EQ(http.Count(kTrackPath), 0);
    EXPECT_EQ(Manager().WaitingCount(), 1u);

    platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
    const double back = engine->time().realtimeSinceStartup;
    // 101 steps of 0.05 s: the 5 s within which the waiting task has to be looked at again, plus
    // one step.
    Seconds(5.05f, 0.05f);
    EXPECT_EQ(Manager().WaitingCount(), 0u); // started within 5 s
    ASSERT_TRUE(StepUntilReported(done, 4));
    EXPECT_GT(engine->time().realtimeSinceStartup - back, 0.0);
    EXPECT_THAT(Reported(done).back(), "download:Success");
    EXPECT_EQ(http.Count(kTrackPath), 1);
}

TEST_F(ValidationTest, DownloadIsTriedFourTimesBeforeTheFailureIsReported) {
    refuseWith = 404;
    Completions done(Manager());
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    // Retries wait in engine time, so large steps get through them: 4000 of 0.05 s are 200 s,
    // against at least 2 s of sleeping that lets the server answer.
    for (int i = 0; i < 4000 && done.size() < 4; ++i) {
        engine->Step(0.05f);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The failed tries in between are not reported, so one download entry stands for all four
    // requests.
    EXPECT_THAT(Reported(done), ElementsAre("check:Failed", "copy:Failed", "download:Failed"));
    EXPECT_EQ(http.Count(kTrackPath), 4);
    EXPECT_FALSE(fs::exists(cached));
}

TEST_F(ValidationTest, ASongServerInTroubleIsAskedAgain15Then30Then45SecondsAfterEachFailure) {
    refuseWith = 500;
    Completions done(Manager());
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    std::vector<double> asked; // engine seconds at which the server saw each request
    // The waits add up to 15 + 30 + 45 = 90 s, more than the 83 s StepUntil covers, hence a loop
    // here with a limit of 200 s.
    for (int i = 0; i < 4000 && done.size() < 4; ++i) {
        engine->Step(0.05f);
        // Takes at most one time a step, stamped when the test sees the count rise. That is enough
        // because the retries are at least 15 s apart.
        if (http.Count(kTrackPath) > static_cast<int>(asked.size())) asked.push_back(engine->time().realtimeSinceStartup);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_THAT(Reported(done), ElementsAre("check:Failed", "copy:Failed", "download:Failed"));
    ASSERT_EQ(asked.size(), 4u);
    for (std::size_t retry = 1; retry < asked.size(); ++retry) {
        const double gap = asked[retry] - asked[retry - 1];
        const double delay = 15.0 * static_cast<double>(retry);
        // A waiting task is looked at again within 5 s of its delay running out.
        EXPECT_GE(gap, delay) << "retry " << retry;
        // 5 s for the next look and 1 s for the answer and the stepping, so the first gap must lie
        // between 15 and 21 s and the last between 45 and 51 s.
        EXPECT_LE(gap, delay + 6.0) << "retry " << retry;
    }
}

TEST_F(ValidationTest, PackTaskOfALevelIsQueuedOnceWhileItWaits) {
    // Paused, the first task can't start, so the second meets it still in the queue. They are two
    // objects with the same key, ValidatePackTask:12_Intro.
    Manager().Pause();
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    Manager().AddTask(std::make_shared<ValidatePackTask>(level));
    EXPECT_EQ(Manager().WaitingCount(), 1u);
}

TEST_F(ValidationTest, ZipCheckLooksForTheLevelsFolderInTheSongCache) {
    EXPECT_EQ(RunToEnd(std::make_shared<ValidateZipFileTask>(level)), Result::Failed);
    // An empty folder named after the level's source is enough for the check to succeed; a new
    // task is made for the second run.
    fs::create_directories(data / "GameData" / "SoundCache" / "intro");
    EXPECT_EQ(RunToEnd(std::make_shared<ValidateZipFileTask>(level)), Result::Success);
}

} // namespace
} // namespace taskstest
