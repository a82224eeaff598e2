// The player's own songs: the songs folder read into cards after the catalogue's, charted in
// the background with a stand-in charter, kept charted across starts, and played as levels.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FrontendTestSupport.h"
#include "common/LogCapture.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "frontend/MenuManager.h"
#include "frontend/MySongCard.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsIndex.h"
#include "widgets/Extensions.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelChart.h"
#include "scenes/GameScene.h"
#include "platform/device/Device.h"
#include "platform/device/FolderOpener.h"
#include "scenes/MainScene.h"
#include "scenes/UiArt.h"
#include "tasks/TaskManager.h"

namespace frontendtest {
namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using Frontend::MySongs;
using State = MySongs::State;
using Outcome = std::variant<charting::SongCharts, charting::ChartError>;

// Three charts, easy to hard, of 12, 13 and 14 notes at ticks 96, 144, 192 and so on, 48 apart.
// Tests below count on these numbers: the easy chart's last note is at 96 + 48 * 11 = 624, and the
// hard chart has 14 notes. With no title or author given both stay empty, and the song's own
// defaults show.
charting::SongCharts Charts(std::string title = {}, std::string author = {}) {
    charting::SongCharts charts;
    charts.seconds = 10.0;
    charts.title = std::move(title);
    charts.author = std::move(author);
    for (int d = 0; d < 3; ++d) {
        charting::Chart& chart = charts.charts[static_cast<std::size_t>(d)];
        chart.difficulty = static_cast<charting::ChartDifficulty>(d);
        chart.complexity = d;
        chart.bpm = 120;
        // as few cubes as a level is worth, and one more at each harder difficulty
        for (int beat = 0; beat < 12 + d; ++beat) chart.notes.push_back(NoteData{"", 96 + 48 * beat, 0, 0.9f, 2});
    }
    return charts;
}

// A charter that counts its calls and answers as it is told, at once or when released.
struct FakeCharter {
    // Atomic because the charter runs in the background while the test's thread reads and sets
    // these.
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false}; // wait, reporting half done, until released or cancelled
    std::atomic<bool> cancelled{false}; // it saw the cancel flag
    // Not atomic, so set it only while nothing is being charted. When empty, the charter succeeds.
    std::optional<charting::ChartError> failure;

    // The function returned holds a pointer to this charter, so the charter must outlive its use;
    // the fixture's TearDown takes the function away again before the charter is destroyed.
    MySongs::ChartFunction Function() {
        return [this](const fs::path& path, const charting::ChartControl& control) -> Outcome {
            ++calls;
            // Reported before the wait, so a test that sees progress above 0.4, or "50%" on a
            // card, knows the charter has been entered and is still held.
            if (control.onProgress) control.onProgress(0.5f);
            // The cancel flag is looked at only in here: with hold off a call runs straight
            // through and never sets cancelled. Releasing the hold leaves the loop and answers as
            // usual.
            while (hold.load()) {
                if (control.cancel && control.cancel->load()) {
                    cancelled = true;
                    return charting::ChartError{charting::ChartFailure::Unreadable, "Cancelled", path.string()};
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (failure) return *failure;
            // Without a title or author, so the song is named after its file.
            return Charts();
        };
    }
};

class MySongsTest : public FrontendTest {
protected:
    // The base SetUp comes first, since the songs path is built on its data folder. The folder
    // itself is not made here: the first Scan or Drop does that. The game scene is replaced by a
    // counter, so a test can see PLAY open a level without building one; a test that needs the
    // real scene registers it over this.
    void SetUp() override {
        FrontendTest::SetUp();
        MySongs::Instance().Reset();
        MySongs::SetChartFunction(charter->Function());
        songs = data / "MySongs";
        engine::SceneManager::Register(scenes::kMainScene, scenes::BuildMainScene);
        engine::SceneManager::Register(MenuManager::kGameScene, [this](engine::Scene&) { ++levelsOpened; });
    }
    void TearDown() override {
        // Let go first, so that a charter still waiting can return rather than hold up the reset
        // after it.
        charter->hold = false;
        MySongs::Instance().Reset();
        // The chart function is static and outlives the fixture; left in place it would point to a
        // destroyed charter in the next test.
        MySongs::SetChartFunction({});
        std::error_code ignored;
        // The overload with an error code, because a test may end with no songs folder, which
        // would otherwise throw here.
        fs::permissions(songs, fs::perms::owner_all, ignored);
        FrontendTest::TearDown();
    }

    void Drop(const std::string& name, const std::string& bytes = "OggS and the rest of a song") {
        WriteFile(songs / name, bytes);
    }
    // A new start of the game: everything read from the files again.
    void Restart() {
        // Both singletons outlive a scene, so both must be emptied, or songs and levels in memory
        // would hide what the files hold.
        MySongs::Instance().Reset();
        JsonHandler::GetInstance().Reset();
    }
    // Settled means neither waiting nor being charted, so failed songs count, and an empty list is
    // settled at once.
    bool AllSettled() {
        for (const auto& song : MySongs::Instance().Songs())
            if (song.state == State::Waiting || song.state == State::Charting) return false;
        return true;
    }
    void ScanAndChart() {
        MySongs::Instance().Scan();
        EXPECT_TRUE(StepUntil([this] { return AllSettled(); }));
    }
    // A name not in the list fails the test but still gives an empty song, so the caller can read
    // its fields without a crash. The reference points into the list, which a new scan reads
    // again: take a copy to keep a song beyond that.
    const MySongs::Song& Song(const std::string& name) {
        const MySongs::Song* song = MySongs::Instance().Find(name);
        EXPECT_NE(song, nullptr) << name;
        static const MySongs::Song none;
        return song ? *song : none;
    }
    // Loading the main scene reads the songs folder too, so tests may drop files and come straight
    // here without a Scan. The menu belongs to the scene: after another LoadScene it must be
    // looked up again.
    MenuManager& OpenList(Levels levels = NumberedLevels(2)) {
        UseCatalogue(std::move(levels));
        engine::SceneManager::LoadScene(scenes::kMainScene);
        Frames(2);
        return *engine::FindObjectOfType<MenuManager>();
    }
    // False for a null as well, so a missing part reads as not shown.
    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

    std::unique_ptr<FakeCharter> charter = std::make_unique<FakeCharter>();
    fs::path songs;
    int levelsOpened = 0;
};

TEST_F(MySongsTest, TheFolderIsMadeAndOnlySongFilesOfEveryCaseAreTaken) {
    MySongs::Instance().Scan();
    EXPECT_TRUE(fs::is_directory(songs));
    EXPECT_TRUE(MySongs::Instance().Songs().empty());

    // The last five must be left out: two with other extensions, one that is all extension and no
    // name, and two where a song's extension is followed by another.
    for (const char* name : {"a.ogg", "B.OGA", "c.Opus", "d.flac", "e.WAV", "f.mp3", "notes.txt", "cover.jpg", ".mp3",
                             "song.mp3.part", "g.ogg.bak"})
        Drop(name);
    // A folder with a song's name is passed over without a word in the log; a link that leads
    // outside is logged. The link dangles until the next Drop writes its target, data/outside.ogg.
    fs::create_directories(songs / "folder.ogg");
    fs::create_symlink(data / "outside.ogg", songs / "link.ogg");
    Drop("../outside.ogg");
    ScanAndChart();
    std::vector<std::string> names;
    for (const auto& song : MySongs::Instance().Songs()) names.push_back(song.fileName);
    // The order ignores case: by bytes "B.OGA" would come before "a.ogg", as 'B' is 0x42 and 'a'
    // is 0x61.
    EXPECT_THAT(names, ::testing::ElementsAre("a.ogg", "B.OGA", "c.Opus", "d.flac", "e.WAV", "f.mp3"));
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't take the song"),
                ::testing::ElementsAre(::testing::HasSubstr("leads out of the songs folder")));
}

TEST_F(MySongsTest, AFolderThatCantBeReadIsLoggedAndListsNoSongs) {
    Drop("a.ogg");
    ScanAndChart();
    // One song is listed first, so the empty list further down shows that a failed read clears
    // what an earlier scan found.
    ASSERT_EQ(MySongs::Instance().Songs().size(), 1u);
    // A file where the folder should be can't be read, by anyone.
    fs::remove_all(songs);
    WriteFile(songs, "not a folder");
    LogCapture::Take();
    MySongs::Instance().Scan();
    EXPECT_TRUE(MySongs::Instance().Songs().empty());
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't read the songs folder"),
                ::testing::ElementsAre(::testing::HasSubstr(songs.string())));
}

TEST_F(MySongsTest, IdsStayTheSameAcrossStartsAndRenamesOfOtherSongs) {
    Drop("keep.ogg");
    Drop("other.ogg");
    ScanAndChart();
    const int id = Song("keep.ogg").ChartId(0);
    EXPECT_GE(id, MySongs::kFirstId);
    EXPECT_NE(id, Song("other.ogg").ChartId(0));

    // The new name sorts before "keep.ogg", so a number taken from the place in the list would
    // change here.
    fs::rename(songs / "other.ogg", songs / "aaa first now.ogg");
    Drop("new.ogg");
    Restart();
    ScanAndChart();
    EXPECT_EQ(Song("keep.ogg").ChartId(0), id);
    // Even with its index gone, a name gives the same number.
    fs::remove(MySongs::IndexPath());
    Restart();
    ScanAndChart();
    EXPECT_EQ(Song("keep.ogg").ChartId(0), id);
    // Three songs with three charts each give nine ids. Sorted, two equal ones would stand side by
    // side, which is what adjacent_find looks for.
    std::vector<int> ids;
    for (const auto& song : MySongs::Instance().Songs())
        for (int d = 0; d < 3; ++d) ids.push_back(song.ChartId(d));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(MySongsTest, ChartsAreKeptAcrossStartsAndMadeAgainWhenTheFileChanges) {
    Drop("a.ogg");
    Drop("b.ogg");
    ScanAndChart();
    EXPECT_EQ(charter->calls, 2);
    ASSERT_EQ(Song("a.ogg").state, State::Ready);
    // The charter gave neither, so the title is the file name without its extension and the author
    // is the stock one.
    EXPECT_EQ(Song("a.ogg").title, "a");
    EXPECT_EQ(Song("a.ogg").author, "My song");

    Restart();
    ScanAndChart();
    EXPECT_EQ(charter->calls, 2); // from the cache
    // Read after the restart with no new charting, so these notes came from the cache: the hard
    // chart's 12 + 2 = 14, the second of them at 96 + 48 = 144.
    const auto level = JsonHandler::GetInstance().GetLevel(Song("b.ogg").ChartId(2));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->notes.size(), 14u);
    EXPECT_EQ(level->notes[1].ticks, 144);

    // From 27 bytes to 31, so the size alone tells that the file changed. The count goes from 2 to
    // 3 and not to 4, as "b.ogg" keeps its charts.
    Drop("a.ogg", "OggS, a longer song than before");
    ScanAndChart();
    EXPECT_EQ(charter->calls, 3);
    // Same size, another time.
    fs::last_write_time(songs / "b.ogg", fs::last_write_time(songs / "b.ogg") - std::chrono::hours(1));
    ScanAndChart();
    EXPECT_EQ(charter->calls, 4);
}

// A file replaced while it is charted: the charts made are of the old song, so the new one is
// charted again before anything is kept; one gone meanwhile keeps nothing.
TEST_F(MySongsTest, AFileReplacedWhileItIsChartedIsChartedAgain) {
    // The change is made while the charter is held; settled and calls are how the song ends and
    // how many times the charter ran. A replaced file takes two runs, one for the old song and one
    // for the new; a missing one is not tried again.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        State settled;
        int calls;
    };
    const Case cases[] = {
        {"a longer song", [](const fs::path& path) { WriteFile(path, "OggS, a longer song than the one charted"); }, State::Ready, 2},
        {"the same size, another time",
         [](const fs::path& path) { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1)); }, State::Ready, 2},
        {"gone", [](const fs::path& path) { fs::remove(path); }, State::Failed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(songs);
        // Without the cache and with the count at 0, each case starts as if the song had never
        // been charted, and calls can be compared as it is.
        fs::remove(MySongs::CachePath());
        Restart();
        charter->calls = 0;
        charter->hold = true;
        Drop("a.ogg");
        MySongs::Instance().Scan();
        // The order matters: the charter must be at work on the old file before the file changes,
        // and be released only afterwards. Changed any sooner, the first run would already be of
        // the new file.
        ASSERT_TRUE(StepUntil([this] { return Song("a.ogg").progress > 0.4f; }));
        c.change(songs / "a.ogg");
        charter->hold = false;
        ASSERT_TRUE(StepUntil([this] { return AllSettled(); }));
        EXPECT_EQ(charter->calls, c.calls);
        EXPECT_EQ(Song("a.ogg").state, c.settled);
        // What is kept is of the file as it is now, or nothing.
        const std::string kept = fs::exists(MySongs::CachePath()) ? testfiles::ReadFile(MySongs::CachePath()) : "";
        if (c.settled == State::Failed) {
            EXPECT_EQ(Song("a.ogg").message, "The song is gone from the folder");
            EXPECT_EQ(kept.find("a.ogg"), std::string::npos) << kept;
            continue;
        }
        // The cache keeps the time as the file clock's raw count, so the expected text is built
        // from the same count. Size and time are looked for as one piece, since the old song's
        // entry could match in one of them.
        const auto modified = fs::last_write_time(songs / "a.ogg").time_since_epoch().count();
        EXPECT_NE(kept.find("\"size\":" + std::to_string(fs::file_size(songs / "a.ogg")) + ",\"modified\":" + std::to_string(modified)),
                  std::string::npos)
            << kept.substr(0, 120);
        Restart();
        ScanAndChart();
        EXPECT_EQ(charter->calls, c.calls) << "charted again at the next start";
    }
}

// A name that is not UTF-8 (Latin-1 from an old memory card) keeps its number and its charts
// across starts, as any name does, and its card shows it as Latin-1.
TEST_F(MySongsTest, ASongNamedInLatin1IsKeptAcrossStartsAndShownReadably) {
    const std::string latin1 = "\xe9t\xe9.wav";
    Drop(latin1);
    Drop("plain.ogg");
    ScanAndChart();
    const int id = Song(latin1).ChartId(0);
    // Both files are kept here byte for byte; a name that didn't read back as it was written would
    // be taken for a new song and change them.
    const std::string index = testfiles::ReadFile(MySongs::IndexPath());
    const std::string cache = testfiles::ReadFile(MySongs::CachePath());
    for (int start = 0; start < 2; ++start) {
        Restart();
        LogCapture::Take();
        ScanAndChart();
        EXPECT_EQ(charter->calls, 2) << "charted again at start " << start;
        EXPECT_EQ(LoggedWith(LogCapture::Take(), "Can't").size(), 0u);
        EXPECT_EQ(Song(latin1).ChartId(0), id);
        EXPECT_EQ(Song(latin1).state, State::Ready);
        EXPECT_TRUE(testfiles::ReadFile(MySongs::IndexPath()) == index) << "the index was written again";
        EXPECT_TRUE(testfiles::ReadFile(MySongs::CachePath()) == cache) << "the charts were written again";
    }
    // Each Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9, in the title and in the level's name
    // alike.
    EXPECT_EQ(Song(latin1).title, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(JsonHandler::GetInstance().GetLevel(id)->name, "\xc3\xa9t\xc3\xa9");
    MenuManager& menu = OpenList();
    ASSERT_EQ(menu.songCards().size(), 2u);
    // The card is found by its file name, which still has the raw bytes; only the text it shows is
    // converted.
    const auto card = std::find_if(menu.songCards().begin(), menu.songCards().end(), [&](const auto& c) { return c->FileName() == latin1; });
    ASSERT_NE(card, menu.songCards().end());
    EXPECT_EQ((*card)->levelName->text, "\xc3\xa9t\xc3\xa9");
}

// A song gone from the folder for longer than the index waits is forgotten by the index and
// the charts cache alike; one gone a while is still known, charts and all.
TEST_F(MySongsTest, ASongGoneTooLongLeavesTheIndexAndTheCache) {
    Drop("old.ogg");
    Drop("recent.ogg");
    ScanAndChart();
    fs::remove(songs / "old.ogg");
    fs::remove(songs / "recent.ogg");
    std::string index = testfiles::ReadFile(MySongs::IndexPath());
    const std::string none = "\"missing\":{}";
    // The songs were removed after the last scan, so the index doesn't list them as missing yet.
    // This must stop the test if the text isn't there: the replace below would throw on npos.
    ASSERT_NE(index.find(none), std::string::npos) << index;
    const std::int64_t today = Frontend::MySongsIndex::Today();
    // Written as if the folder had been looked at on those days: "old.ogg" went missing one day
    // more than the wait ago, "recent.ogg" yesterday.
    index.replace(index.find(none), none.size(),
                  "\"missing\":{\"old.ogg\":" + std::to_string(today - Frontend::MySongsIndex::kForgetAfterDays - 1) +
                      ",\"recent.ogg\":" + std::to_string(today - 1) + "}");
    WriteFile(MySongs::IndexPath(), index);
    Restart();
    // A scan is enough: with no song in the folder there is nothing to chart, and the cache must
    // still lose the forgotten song.
    MySongs::Instance().Scan();
    const std::string cache = testfiles::ReadFile(MySongs::CachePath());
    index = testfiles::ReadFile(MySongs::IndexPath());
    EXPECT_EQ(cache.find("old.ogg"), std::string::npos) << cache.substr(0, 200);
    EXPECT_EQ(index.find("old.ogg"), std::string::npos) << index;
    EXPECT_NE(cache.find("recent.ogg"), std::string::npos);
    // The day "recent.ogg" went missing is kept and not moved to today; otherwise every start
    // would begin its wait again.
    EXPECT_NE(index.find("\"recent.ogg\":" + std::to_string(today - 1)), std::string::npos) << index;
}

// A better charter charts kept songs again: its charts replace those of the charter before it.
TEST_F(MySongsTest, ChartsOfAnOlderCharterAreMadeAgain) {
    Drop("a.ogg");
    ScanAndChart();
    std::string kept = testfiles::ReadFile(MySongs::CachePath());
    const std::string ours = "\"charter\":" + std::to_string(charting::kChartsVersion);
    ASSERT_NE(kept.find(ours), std::string::npos) << kept;
    // Only the version number is changed, so nothing but the charter's age can cause the new
    // charting. That is ordinary, and logs no "Can't".
    kept.replace(kept.find(ours), ours.size(), "\"charter\":" + std::to_string(charting::kChartsVersion - 1));
    WriteFile(MySongs::CachePath(), kept);
    Restart();
    LogCapture::Take();
    ScanAndChart();
    EXPECT_EQ(charter->calls, 2);
    EXPECT_EQ(LoggedWith(LogCapture::Take(), "Can't").size(), 0u);
    EXPECT_EQ(Song("a.ogg").state, State::Ready);
}

TEST_F(MySongsTest, ACorruptCacheIsLoggedAndTheSongsAreChartedAgain) {
    Drop("a.ogg");
    ScanAndChart();
    // Three ways to be broken: JSON cut short, no JSON at all, and good JSON with a string where
    // the size should be a number. The last has the current charter version, so it can't be passed
    // over as merely old.
    for (const std::string& broken : {std::string("{\"version\":1,\"songs\":[{\"file\":"), std::string("\x01\xff garbage"),
                                      "{\"version\":1,\"charter\":" + std::to_string(charting::kChartsVersion) + ",\"songs\":[{\"file\":\"a.ogg\",\"size\":\"big\"}]}"}) {
        WriteFile(MySongs::CachePath(), broken);
        // Each round leaves a good cache behind, so the count is compared with the one just
        // before: one more run per broken file.
        const int before = charter->calls;
        Restart();
        LogCapture::Take();
        ScanAndChart();
        EXPECT_EQ(charter->calls, before + 1) << broken;
        EXPECT_EQ(LoggedWith(LogCapture::Take(), "Can't read the songs' charts").size(), 1u) << broken;
        EXPECT_EQ(Song("a.ogg").state, State::Ready);
    }
}

// Kept charts that read but can't be played are charted again, never refused at PLAY: the
// cache is checked as a fresh chart is.
TEST_F(MySongsTest, KeptChartsThatCantBePlayedAreChartedAgain) {
    Drop("a.ogg");
    ScanAndChart();
    const std::string kept = testfiles::ReadFile(MySongs::CachePath());
    struct Case {
        const char* what;
        std::regex from;
        const char* to;
        bool everywhere = false; // in every note of every chart, or in the first place only
    };
    // The patterns work on the cache's text, where a note is an array that starts with its tick
    // and ends with its lanes. Tick 624 is the easy chart's last note, 96 + 48 * 11. Its
    // replacements are 2^31 - 1, the largest int, and 2^32, which doesn't fit in one. Cases not
    // marked true break one place only: a single bad chart is enough for the song to be charted
    // again.
    const Case cases[] = {
        {"bpm 0", std::regex("\"bpm\":120"), "\"bpm\":0"},
        {"bpm -120", std::regex("\"bpm\":120"), "\"bpm\":-120"},
        {"lanes 99", std::regex(",2\\]"), ",99]", true},
        {"every tick negative", std::regex("\\[([0-9]+),"), "[-$1,", true},
        {"a note at tick 2^31 - 1", std::regex("\\[624,"), "[2147483647,"},
        {"a note past an int", std::regex("\\[624,"), "[4294967296,"},
        {"no notes", std::regex("\"notes\":\\[(\\[[^\\]]*\\],?)*\\]"), "\"notes\":[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string broken = std::regex_replace(kept, c.from, c.to, c.everywhere ? std::regex_constants::format_default : std::regex_constants::format_first_only);
        // If the cache were written in another form a pattern might match nothing, and the case
        // would pass its good charts off as broken ones.
        ASSERT_NE(broken, kept);
        WriteFile(MySongs::CachePath(), broken);
        const int before = charter->calls;
        Restart();
        LogCapture::Take();
        ScanAndChart();
        EXPECT_EQ(charter->calls, before + 1);
        EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't use the kept charts of 'a.ogg'"), ::testing::SizeIs(1));
        ASSERT_EQ(Song("a.ogg").state, State::Ready);
        for (int d = 0; d < 3; ++d) EXPECT_EQ(LevelChart::Read(*JsonHandler::GetInstance().GetLevel(Song("a.ogg").ChartId(d))).refusal, "");
        // The file wasn't touched and the charter gives the same charts each time, so the mended
        // cache must equal the first one byte for byte.
        EXPECT_TRUE(testfiles::ReadFile(MySongs::CachePath()) == kept) << "the charts made again are not kept";
    }
}

// A charter's charts are checked as kept ones are: one that can't be played is a failure the
// card shows, never a PLAY that is refused.
TEST_F(MySongsTest, ChartsMadeThatCantBePlayedAreAFailure) {
    MySongs::SetChartFunction([](const fs::path&, const charting::ChartControl&) -> Outcome {
        charting::SongCharts charts = Charts();
        // Only the medium chart is spoiled, and the whole song fails. The card gets a general
        // message; which chart it was and why goes to the log.
        charts.charts[1].bpm = 0;
        return charts;
    });
    Drop("a.ogg");
    LogCapture::Take();
    ScanAndChart();
    EXPECT_EQ(Song("a.ogg").state, State::Failed);
    EXPECT_EQ(Song("a.ogg").message, "This song can't be played");
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't chart '"), ::testing::ElementsAre(::testing::HasSubstr("the medium chart: its tempo of 0 bpm")));
}

TEST_F(MySongsTest, AFailedSongShowsTheCharterMessageAndNoPlay) {
    using charting::ChartFailure;
    // Each failure gets a message of its own, made from its number, so one left over from the
    // round before would show. The last is Unreadable, number 5, which is the message looked for
    // after the restart.
    for (const ChartFailure failure : {ChartFailure::NotAudio, ChartFailure::Truncated, ChartFailure::Silent,
                                       ChartFailure::TooLong, ChartFailure::NoBeat, ChartFailure::Unreadable}) {
        const std::string message = "message " + std::to_string(static_cast<int>(failure));
        charter->failure = charting::ChartError{failure, message, "the detail"};
        fs::remove_all(songs);
        // Same name and same size every round, so it is the time of the newly written file that
        // keeps the failure of the round before from being used again.
        Drop("bad.mp3");
        Restart();
        MenuManager& menu = OpenList();
        ASSERT_TRUE(StepUntil([this] { return AllSettled(); }));
        ASSERT_EQ(menu.songCards().size(), 1u);
        MySongCard& card = *menu.songCards().front().Get();
        // The card shows the charter's message; the log line has the file's path and the detail
        // instead.
        EXPECT_EQ(card.Message->text, message);
        EXPECT_TRUE(Shown(card.Message.Get()));
        EXPECT_FALSE(Shown(card.Play.Get()));
        EXPECT_FALSE(Shown(card.Spinner.Get()));
        EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't chart '"),
                    ::testing::ElementsAre(::testing::HasSubstr((songs / "bad.mp3").string() + "': the detail")));
    }
    // A failure is kept too: the file is not charted again.
    const int calls = charter->calls;
    Restart();
    ScanAndChart();
    EXPECT_EQ(charter->calls, calls);
    EXPECT_EQ(Song("bad.mp3").message, "message 5");
}

TEST_F(MySongsTest, TheCardShowsProgressWhileChartingThenPlayOpensTheChosenChart) {
    charter->hold = true;
    Drop("Slow Song.flac");
    Drop("Waiting.ogg");
    MenuManager& menu = OpenList();
    ASSERT_EQ(menu.songCards().size(), 2u);
    MySongCard& slow = *menu.songCards()[0].Get();
    // The charter reports 0.5 and then waits, so the card stays at this text until hold is let go.
    ASSERT_TRUE(StepUntil([&] { return slow.Percent->text == "50%"; }));
    EXPECT_TRUE(Shown(slow.Spinner.Get()));
    EXPECT_FALSE(Shown(slow.Play.Get()));
    EXPECT_EQ(slow.levelName->text, "Slow Song");
    // One at a time, in list order: the second waits.
    EXPECT_EQ(charter->calls, 1);
    EXPECT_EQ(Song("Waiting.ogg").state, State::Waiting);
    // The one in the queue says it waits, without a spinner: no "0%" as if stuck.
    MySongCard& waiting = *menu.songCards()[1].Get();
    // Spinner is shown for a song that waits and for one being charted; Ring only for the latter.
    EXPECT_TRUE(Shown(waiting.Spinner.Get()));
    EXPECT_FALSE(Shown(waiting.Ring.Get()));
    EXPECT_TRUE(Shown(slow.Ring.Get()));
    EXPECT_EQ(waiting.Percent->text, "WAITING");
    // The sleeve's picture is a note: nothing there looks like a button that isn't one.
    const engine::Transform* sleeveNote = slow.Sleeve->transform().Find("Note");
    ASSERT_NE(sleeveNote, nullptr);
    EXPECT_NE(sleeveNote->gameObject().GetComponent<engine::ui::Image>()->sprite, scenes::art::PlaySymbol());
    ASSERT_NE(menu.songsHeading(), nullptr);
    EXPECT_FALSE(menu.songsHeading()->transform().Find("Hint")->gameObject().activeSelf());

    charter->hold = false;
    ASSERT_TRUE(StepUntil([this] { return AllSettled(); }));
    EXPECT_FALSE(Shown(slow.Spinner.Get()));
    ASSERT_TRUE(Shown(slow.Play.Get()));
    // Nobody has chosen a difficulty, so PLAY opens the medium chart: its id is stored for the
    // game scene, and the counter from SetUp goes to 1.
    slow.Play->Click();
    Frames(2);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0), Song("Slow Song.flac").ChartId(1));
    EXPECT_EQ(levelsOpened, 1);
}

TEST_F(MySongsTest, EachChartKeepsItsOwnStarsAndTheChoiceIsRemembered) {
    Drop("a.ogg");
    ScanAndChart();
    const MySongs::Song song = Song("a.ogg"); // a copy: the list is read again when it shows
    // The easy chart's full progress gives 3 stars and the hard chart's 0.3 gives 1. The medium
    // chart has no progress stored and shows none, so stars shared between the charts would be
    // seen.
    PlayerPrefs::SetFloat(Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, song.ChartId(0)), 1.0f);
    PlayerPrefs::SetFloat(Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, song.ChartId(2)), 0.3f);
    MenuManager& menu = OpenList();
    ASSERT_EQ(menu.songCards().size(), 1u);
    MySongCard* card = menu.songCards().front().Get();
    struct Seen {
        const char* word;
        int stars;
    };
    // Medium first, then round: hard, easy, medium.
    for (const Seen seen : {Seen{"MEDIUM", 0}, Seen{"HARD", 1}, Seen{"EASY", 3}}) {
        EXPECT_EQ(card->Difficulty->text, seen.word);
        EXPECT_EQ(card->StarsShown(), seen.stars) << seen.word;
        card->DifficultyBtn->Click();
    }
    card->DifficultyBtn->Click(); // medium -> hard
    engine::SceneManager::LoadScene(scenes::kMainScene);
    Frames(2);
    // The reload built new cards; the old pointer belongs to the scene that is gone.
    card = engine::FindObjectOfType<MenuManager>()->songCards().front().Get();
    EXPECT_EQ(card->Difficulty->text, "HARD");
    EXPECT_EQ(card->LevelId(), song.ChartId(2));
}

TEST_F(MySongsTest, ARemovedSongsCardGoesAndItsProgressStays) {
    Drop("a.ogg");
    Drop("b.ogg");
    ScanAndChart();
    const int id = Song("a.ogg").ChartId(1);
    const std::string key = Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, id);
    PlayerPrefs::SetFloat(key, 0.7f);
    // Removed before the list opens: it is the scan made on opening that drops the card.
    fs::remove(songs / "a.ogg");
    MenuManager& menu = OpenList();
    ASSERT_EQ(menu.songCards().size(), 1u);
    EXPECT_EQ(menu.songCards().front()->FileName(), "b.ogg");
    // For an id that no song holds, GetLevel gives a level with a different id, so the id is
    // compared rather than a null looked for.
    EXPECT_NE(JsonHandler::GetInstance().GetLevel(id)->id, id);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(key, 0.0f), 0.7f);

    // Songs in the folder: no hint, no button to the folder.
    const engine::Transform* open = menu.songsHeading()->transform().Find(MenuManager::kOpenFolderName);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(Shown(&open->gameObject()));

    // Both gone: the hint says where to put songs in a player's words, not the machine's path,
    // and on a desktop its button opens the folder; a phone has no folder to show.
    fs::remove(songs / "b.ogg");
    // An ASSERT that fails leaves the test at once; the destructor then still puts the device
    // back, or later tests would run as on a phone.
    struct DesktopAgain {
        ~DesktopAgain() { platform::Device::SetAndroid(false); }
    } desktopAgain;
    for (const bool android : {false, true}) {
        // Set before the scene loads, as the heading and its button are made with the scene.
        platform::Device::SetAndroid(android);
        engine::SceneManager::LoadScene(scenes::kMainScene);
        Frames(2);
        MenuManager& empty = *engine::FindObjectOfType<MenuManager>();
        EXPECT_TRUE(empty.songCards().empty());
        const engine::Transform* hint = empty.songsHeading()->transform().Find("Hint");
        ASSERT_TRUE(Shown(hint ? &hint->gameObject() : nullptr));
        EXPECT_EQ(hint->gameObject().GetComponent<engine::ui::Text>()->text, "Put songs in the MySongs folder");
        open = empty.songsHeading()->transform().Find(MenuManager::kOpenFolderName);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(Shown(&open->gameObject()), !android);
    }
    // The loop ended as a phone, so the scene is loaded once more as a desktop to have a button to
    // click.
    platform::Device::SetAndroid(false);
    engine::SceneManager::LoadScene(scenes::kMainScene);
    Frames(2);
    open = engine::FindObjectOfType<MenuManager>()->songsHeading()->transform().Find(MenuManager::kOpenFolderName);
    open->gameObject().GetComponent<engine::ui::Button>()->Click();
    EXPECT_EQ(platform::FolderOpener::Null().LastOpened(), MySongs::Instance().Folder());
}

TEST_F(MySongsTest, ChartingStopsWhenTheQueuePausesAndWhenTheGameCloses) {
    charter->hold = true;
    Drop("a.ogg");
    MySongs::Instance().Scan();
    ASSERT_TRUE(StepUntil([this] { return Song("a.ogg").progress > 0.4f; }));
    // The charter is still held, so the cancel flag is its only way out: cancelled turning true
    // shows that the pause reached it.
    TaskManager::TaskManager::GetInstance().Pause();
    Frames(2);
    ASSERT_TRUE(StepUntil([this] { return charter->cancelled.load(); }));
    // Resumed, it starts again from the beginning.
    charter->cancelled = false;
    TaskManager::TaskManager::GetInstance().Resume();
    ASSERT_TRUE(StepUntil([this] { return charter->calls == 2; }));
    // Destroying the engine stands for closing the game. With no engine there are no frames to
    // step, so the wait below sleeps instead, 2000 times 1 ms, about two seconds at least before
    // it gives up.
    engine.reset();
    for (int i = 0; i < 2000 && !charter->cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(charter->cancelled);
    // TearDown runs after this and gets an engine again, as after any other test.
    engine = std::make_unique<engine::Engine>();
}

TEST_F(MySongsTest, ASongLevelPlaysItsFileFromTheFolderAndNeverAsksTheServer) {
    fs::create_directories(songs);
    fs::copy_file(SongFixture(), songs / "Mine.ogg");
    ScanAndChart();
    const int id = Song("Mine.ogg").ChartId(0);
    PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, id);
    // Takes the place of the counting scene from SetUp, so the level is really built.
    scenes::RegisterGameScene();
    engine::SceneManager::LoadScene(scenes::kGameScene);
    Frames(1);
    GameManager& game = *GameManager::Instance;
    EXPECT_FALSE(game.refused()) << game.refusal();
    EXPECT_EQ(game.currentLevelId, id);
    ASSERT_NE(game.MainSound->clip(), nullptr);
    // One target for each note of the easy chart, which has 12.
    EXPECT_EQ(game.targets().size(), 12u);

    // Gone from the folder: refused with the reason, with no download tried.
    fs::remove(songs / "Mine.ogg");
    LogCapture::Take();
    engine::SceneManager::LoadScene(scenes::kGameScene);
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance && GameManager::Instance->refused(); }));
    EXPECT_THAT(GameManager::Instance->refusal(), ::testing::HasSubstr("not in the songs folder"));
    const auto lines = LogCapture::Take();
    EXPECT_TRUE(LoggedWith(lines, "Can't load file from").empty());
}

TEST_F(MySongsTest, ASongPathOutOfTheFolderIsRefused) {
    MySongs::Instance().Scan();
    WriteFile(root / "secret.ogg", "OggS");
    // Links are refused wherever they lead: this one goes out of the folder, while "inside.ogg"
    // leads to a file in a folder within it. A path into that inner folder is refused as well, so
    // a song has to lie directly in the songs folder.
    fs::create_symlink(root / "secret.ogg", songs / "link.ogg");
    WriteFile(songs / "inner" / "deep.ogg", "OggS");
    fs::create_symlink(songs / "inner" / "deep.ogg", songs / "inside.ogg");
    struct Case {
        std::string name;
        bool taken;
    };
    for (const Case& c : {Case{"../secret.ogg", false}, Case{"link.ogg", false}, Case{"inner/deep.ogg", false},
                          Case{"..", false}, Case{"", false}, Case{"inside.ogg", false}, Case{"nothere.ogg", false}}) {
        std::string why;
        const auto path = JsonHandler::OwnSongPath(std::string(JsonHandler::OWN_SONG_PREFIX) + c.name, &why);
        EXPECT_EQ(path.has_value(), c.taken) << c.name;
        // Every refusal must give its reason, the empty name and the missing file included.
        EXPECT_FALSE(why.empty()) << c.name;
    }
    WriteFile(songs / "fine.ogg", "OggS");
    // Found without another Scan, so the path is checked against the folder and not the list. What
    // comes back is the canonical path, with any links on the way to the folder resolved.
    EXPECT_EQ(JsonHandler::OwnSongPath("mysongs:fine.ogg"), fs::canonical(songs / "fine.ogg").string());
    LevelData level;
    level.source = "mysongs:../secret.ogg";
    // A refused song has neither a local path nor a server path, so its name is never turned into
    // a download.
    EXPECT_FALSE(LevelDataExt::GetSoundPath(level));
    EXPECT_FALSE(LevelDataExt::GetSoundServerPath(level));
}

} // namespace
} // namespace frontendtest
