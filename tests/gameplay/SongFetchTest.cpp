// A level whose song is not on the device fetches it with the frames going on, waits for it
// behind the loading overlay, and is refused when it does not arrive in time.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "LevelFixture.h"
#include "common/LocalHttpServer.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/ContentPaths.h"
#include "frontend/LoadingScreenManager.h"
#include "tools/demo/OggVorbisWriter.h"

namespace gameplaytest {
namespace {

using namespace std::chrono_literals;
constexpr const char* kSongPath = "/shared/files/ashenvolt/tracks/late.ogg";

using testfiles::ReadFile;
using testfiles::WriteFile;

// The server answers on a thread of its own while the test steps frames, so the flags both sides
// use, asked and release, are guarded by the mutex. A test decides when the song arrives by
// calling Release.
class SongFetch : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // Package and data folders lie inside the test's own folder and start without a song, so a
        // test that wants a cached or packaged copy writes it itself.
        std::filesystem::create_directories(root / "package");
        ContentPaths::SetContentFolder((root / "package").string());
        ContentPaths::SetDataFolder((root / "data").string());
        // 8000 zero samples at 8000 a second make one second of silence in a real Ogg Vorbis file.
        ASSERT_TRUE(demo::WriteOggVorbis((root / "song.ogg").string(), std::vector<float>(8000, 0.0f),
                                         demo::OggVorbisSettings{.channels = 1, .frequency = 8000}));
        song = ReadFile(root / "song.ogg");

        http.server().Get(kSongPath, [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            asked = true;
            // The predicate lets a Release made before the request through at once. The ten
            // seconds bound the wait if a test does not call it.
            released.wait_for(lock, 10s, [this] { return release; });
            response.set_content(served.empty() ? song : served, "audio/ogg");
        });
        ASSERT_NO_FATAL_FAILURE(http.Start());
        ContentPaths::SetCdnHost(http.Url(""));
    }
    void TearDown() override {
        // Frees a handler that is still holding its answer before the server is stopped, so that
        // stopping need not wait for it.
        Release();
        http.Stop();
        LevelFixture::TearDown();
        ContentPaths::SetCdnHost("");
        ContentPaths::SetContentFolder("");
        ContentPaths::SetDataFolder("");
    }
    // The flag is not set back, so after one call later requests are answered without delay too.
    void Release() {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    }
    bool Asked() {
        std::lock_guard lock(mutex);
        return asked;
    }
    // Frames in real time until `done`, for at most five seconds.
    bool StepUntil(const std::function<bool()>& done) {
        // Measured on the real clock, because the download proceeds on another thread however much
        // game time the frames add.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            engine.Step(kFrame);
            std::this_thread::sleep_for(1ms);
        }
        // Asks once more, so a condition met by the last frame still counts. False means that the
        // time ran out.
        return done();
    }
    std::filesystem::path Cached() const { return root / "data/GameData/SoundCache/late.ogg"; }
    TestFolder folder;
    // Members are initialised in the order they are declared, so folder has to stand before root.
    std::filesystem::path root = folder.Path();
    std::string song;
    // Set it before Load, since the handler reads it when the request comes in.
    std::string served; // the server's answer instead of the song, when set
    LocalHttpServer http;
    std::mutex mutex;
    std::condition_variable released;
    bool asked = false;
    bool release = false;
};

TEST_F(SongFetch, FramesGoOnWhileTheSongDownloadsAndTheLevelWaitsForIt) {
    GameManager& gm = Load({Note(96, 2)}, 120, 0.0f, "late");
    EXPECT_TRUE(gm.songLoading());
    EXPECT_TRUE(gm.loadingOverlay->activeSelf());
    // Waits until the request has reached the server, so the checks below run during a real
    // download.
    ASSERT_TRUE(StepUntil([&] { return Asked(); }));
    Press(0.5f, 0.3f); // not taken: the level waits
    // The overlay's spinner turns while the player waits, not only a word.
    const LoadingScreenManager* turning = gm.loadingOverlay->GetComponent<LoadingScreenManager>();
    ASSERT_TRUE(turning && turning->Progress);
    const glm::quat before = turning->Progress->localRotation();
    Steps(30); // every frame returns while the server holds the song back
    // The dot product of two equal unit quaternions is 1, so a distance from 1 means that the
    // spinner has turned.
    EXPECT_GT(std::abs(glm::dot(before, turning->Progress->localRotation()) - 1.0f), 1e-4f);
    // Still in tutorial mode: the press above did not start the run.
    EXPECT_TRUE(gm.tutorialMode);
    EXPECT_TRUE(gm.songLoading());
    EXPECT_FALSE(gm.MainSound->clip());

    Release();
    ASSERT_TRUE(StepUntil([&] { return !gm.songLoading(); }));
    EXPECT_FALSE(gm.refused());
    EXPECT_FALSE(gm.loadingOverlay->activeSelf());
    ASSERT_TRUE(gm.MainSound->clip());
    EXPECT_EQ(ReadFile(Cached()), song);
    StartRun(gm);
}

TEST_F(SongFetch, ASongThatMissesItsDeadlineRefusesTheLevelAndLeavesNoFile) {
    // Has to be set before Load. The server holds the song until Release, so 0.2 seconds pass
    // without an answer.
    songDeadline = 0.2f;
    GameManager& gm = Load({Note(96, 2)}, 120, 0.0f, "late");
    ASSERT_TRUE(StepUntil([&] { return gm.refused(); }));
    EXPECT_FALSE(gm.songLoading());
    EXPECT_FALSE(gm.loadingOverlay->activeSelf());
    EXPECT_TRUE(gm.messagePanel->activeSelf());
    EXPECT_NE(gm.refusal().find("late"), std::string::npos);

    Release(); // the server answers after all: nobody takes it any more
    Steps(30);
    EXPECT_FALSE(std::filesystem::exists(Cached()));
    // With an error code, a data folder that does not exist gives an empty walk instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "data", ignored))
        if (entry.is_regular_file()) ADD_FAILURE() << "left behind: " << entry.path();
    Press(0.5f, 0.3f);
    Steps(60);
    EXPECT_FALSE(gm.gameEnd);
    // The press and a second of frames leave the track at its start offset, so a refused level
    // does not run.
    EXPECT_FLOAT_EQ(gm.trackZ(), scenes::kTrackStartOffset);
}

TEST_F(SongFetch, ADamagedCachedSongIsMovedAsideAndThePackagedCopyPlays) {
    // The text starts with the Ogg signature, so a look at the first four bytes would accept it;
    // the damage shows only on decoding.
    WriteFile(Cached(), "OggS but not really a song");
    WriteFile(root / "package/Audio/late.ogg", song);
    GameManager& gm = Load({Note(96, 2)}, 120, 0.0f, "late");
    EXPECT_FALSE(gm.songLoading());
    EXPECT_FALSE(gm.refused());
    EXPECT_TRUE(gm.MainSound->clip());
    // The packaged copy is enough, so the server is not asked. It would also have held its answer,
    // as this test does not call Release.
    EXPECT_FALSE(Asked());
    EXPECT_FALSE(std::filesystem::exists(Cached()));
    EXPECT_TRUE(std::filesystem::exists(Cached().string() + ".bad"));
}

TEST_F(SongFetch, ADamagedCachedSongWithoutAPackagedCopyIsFetchedAgain) {
    WriteFile(Cached(), "OggS but not really a song");
    // Released before loading, so the server answers the request immediately.
    Release();
    GameManager& gm = Load({Note(96, 2)}, 120, 0.0f, "late");
    ASSERT_TRUE(StepUntil([&] { return !gm.songLoading(); }));
    EXPECT_TRUE(Asked());
    EXPECT_FALSE(gm.refused()) << gm.refusal();
    EXPECT_TRUE(gm.MainSound->clip());
    // The fetched song now stands where the damaged file was.
    EXPECT_EQ(ReadFile(Cached()), song);
}

TEST_F(SongFetch, ALevelWhoseSongDoesNotPlayIsRefused) {
    // The download itself succeeds, but its content is a web page. The level must be refused and
    // the page kept out of the cache, where a later load would find it.
    served = "<html><body>Not found</body></html>";
    Release();
    GameManager& gm = Load({Note(96, 2)}, 120, 0.0f, "late");
    ASSERT_TRUE(StepUntil([&] { return !gm.songLoading(); }));
    EXPECT_TRUE(gm.refused());
    EXPECT_TRUE(gm.messagePanel->activeSelf());
    EXPECT_FALSE(std::filesystem::exists(Cached()));
}

} // namespace
} // namespace gameplaytest
