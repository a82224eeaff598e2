// A start killed while it charts songs or writes the songs index or the charts cache (SIGKILL at
// random moments of a forked game), then a normal start on the same data folder: both files
// read, no temporary is left, every song in the folder is listed, charted from the file as it
// is now, under the number it had before.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FrontendTestSupport.h"
#include "common/LogCapture.h"
#include "frontend/MySongs.h"
#include "platform/FileSystem.h"
#include "tasks/TaskManager.h"

namespace frontendtest {
namespace {

namespace fs = std::filesystem;
using Frontend::MySongs;
using Outcome = std::variant<charting::SongCharts, charting::ChartError>;

constexpr int kMostSongs = 24;

// Charts named by the size of the file charted, long enough that each cache write takes a while.
Outcome SizedCharts(const fs::path& path, const charting::ChartControl&) {
    charting::SongCharts charts;
    std::error_code error;
    charts.seconds = 600.0;
    charts.title = "size " + std::to_string(fs::file_size(path, error));
    for (int d = 0; d < 3; ++d) {
        charting::Chart& chart = charts.charts[static_cast<std::size_t>(d)];
        chart.difficulty = static_cast<charting::ChartDifficulty>(d);
        chart.complexity = d;
        chart.bpm = 120;
        for (int beat = 0; beat < 400; ++beat) chart.notes.push_back(NoteData{"", 96 + 48 * beat, 24, 0.9f, 2});
    }
    return charts;
}

class MySongsKillTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        MySongs::Instance().Reset();
        MySongs::SetChartFunction(SizedCharts);
        songs = data / "MySongs";
        fs::create_directories(songs);
    }
    void TearDown() override {
        MySongs::Instance().Reset();
        MySongs::SetChartFunction({});
        FrontendTest::TearDown();
    }

    bool Settled() const {
        for (const auto& song : MySongs::Instance().Songs())
            if (song.state == MySongs::State::Waiting || song.state == MySongs::State::Charting) return false;
        return true;
    }

    // Runs in the forked game: no test macros here, and it leaves with _exit only. It adds songs
    // and replaces them, charting each, until it is killed.
    [[noreturn]] void PlayUntilKilled(unsigned seed) {
        std::mt19937 random(seed);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        MySongs::Instance().Reset();
        while (std::chrono::steady_clock::now() < deadline) {
            const int count = static_cast<int>(std::distance(fs::directory_iterator(songs), fs::directory_iterator()));
            const int which = count < kMostSongs && random() % 3 == 0 ? count : static_cast<int>(random() % static_cast<unsigned>(std::max(count, 1)));
            WriteFile(songs / ("song " + std::to_string(which) + ".ogg"), std::string(20 + random() % 2000, 'x'));
            MySongs::Instance().Scan();
            while (!Settled() && std::chrono::steady_clock::now() < deadline) {
                engine->Step(kFrame);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        _exit(0);
    }

    // The file's size and time, to see a write begin however it is made.
    static std::pair<std::uintmax_t, fs::file_time_type> Stamp(const fs::path& path) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        return {error ? 0 : size, fs::last_write_time(path, error)};
    }

    // Whether a write of `file` has begun: its temporary is there, or the file itself moved.
    static bool WritingNow(const fs::path& file, const std::pair<std::uintmax_t, fs::file_time_type>& before) {
        const std::string temporary = "." + file.filename().string() + ".tmp-";
        std::error_code error;
        for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().starts_with(temporary)) return true;
        return Stamp(file) != before;
    }

    static std::vector<std::string> Temporaries(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path().filename().string());
        return found;
    }

    fs::path songs;
};

TEST_F(MySongsKillTest, AStartKilledWhileChartingOrWritingLosesNoSongAndLeavesNoTemporary) {
    constexpr int kKills = 24;
    std::mt19937 random(20250611);
    std::uniform_int_distribution<int> killAfterMs(0, 150);
    std::map<std::string, std::uint32_t> numbers; // every name's number, from its first normal start
    int inIndexWrite = 0, inChartsWrite = 0; // kills that left the write's temporary behind
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        // A third of the kills land at random (mostly while charting), a third as soon as an
        // index write has begun, a third as soon as a charts write has.
        const std::string writes[] = {"", MySongs::IndexPath(), MySongs::CachePath()};
        const fs::path awaited = writes[round % 3];
        const auto before = Stamp(awaited);
        const pid_t game = fork();
        ASSERT_NE(game, -1);
        if (game == 0) PlayUntilKilled(static_cast<unsigned>(round));
        if (!awaited.empty()) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!WritingNow(awaited, before) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        }
        kill(game, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself with " << WEXITSTATUS(status);
        for (const std::string& left : Temporaries(data)) {
            inIndexWrite += left.starts_with(".MySongsIndex.json.tmp-");
            inChartsWrite += left.starts_with(".MySongsCharts.json.tmp-");
        }

        // The normal start: what the killed run left half written goes first, as the game's start does.
        platform::FileSystem::RemoveStaleTemporaries(data, std::chrono::system_clock::now());
        MySongs::Instance().Reset();
        LogCapture::Take();
        MySongs::Instance().Scan();
        ASSERT_TRUE(StepUntil([this] { return Settled(); }));
        EXPECT_THAT(LogCapture::TakeFailures(), ::testing::IsEmpty());
        EXPECT_FALSE(fs::exists(MySongs::IndexPath() + ".bad"));
        EXPECT_FALSE(fs::exists(MySongs::CachePath() + ".bad"));
        EXPECT_THAT(Temporaries(data), ::testing::IsEmpty());

        std::set<std::string> listed;
        std::set<std::uint32_t> taken;
        for (const MySongs::Song& song : MySongs::Instance().Songs()) {
            SCOPED_TRACE(song.fileName);
            listed.insert(song.fileName);
            EXPECT_EQ(song.state, MySongs::State::Ready);
            EXPECT_EQ(song.title, "size " + std::to_string(fs::file_size(songs / song.fileName))) << "a chart of another file";
            EXPECT_TRUE(taken.insert(song.number).second) << "a number two songs hold";
            const auto known = numbers.emplace(song.fileName, song.number);
            EXPECT_EQ(known.first->second, song.number) << "the song's number changed";
        }
        std::set<std::string> inFolder;
        for (const auto& entry : fs::directory_iterator(songs)) inFolder.insert(entry.path().filename().string());
        EXPECT_EQ(listed, inFolder);
        if (HasFailure()) break;
        // The charting threads of this start are done before the next fork copies the process.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("kills: %d, landing in an index write: %d, in a charts write: %d, songs: %zu\n", kKills, inIndexWrite,
                inChartsWrite, numbers.size());
    RecordProperty("kills_in_index_write", inIndexWrite);
    RecordProperty("kills_in_charts_write", inChartsWrite);
    EXPECT_GE(numbers.size(), 5u) << "the killed games got to add few songs: the test shows little";
    EXPECT_GE(inIndexWrite, 1) << "no kill landed in an index write";
    EXPECT_GE(inChartsWrite, 1) << "no kill landed in a charts write";
}

} // namespace
} // namespace frontendtest
