#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "ContentTestSupport.h"
#include "ads/SessionSettings.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "content/Tools.h"
#include "engine/PlayerPrefs.h"

namespace {

using namespace contenttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kServer = "https://cdn.example/shared/files/ashenvolt/tracks/";

// The id is fixed at 12, which is why the stored records below are named LEVEL_UNLOCKED_12 and
// LEVEL_SCORE_12.
LevelData Level(std::string source, std::string cover = "https://cdn.example/covers/dawn.png") {
    LevelData level;
    level.id = 12;
    level.source = std::move(source);
    level.cover = std::move(cover);
    return level;
}

// ---- lock state ------------------------------------------------------------------------------

TEST(LevelLock, IsUnlockedFollowsPriceAdsSwitchAndStoredRecords) {
    struct Case {
        const char* what;
        int gems, ads;
        bool adsEnabled;
        int unlocked, score; // stored values, -1 for none
        bool open;
    };
    // A level is open if it has no price in force, if its unlock record is 1, or if its best score
    // is 2; a score of 1 isn't enough. Turning ads off cancels an ads price but not a gems price,
    // so 100 gems and 1 ad with ads off stays locked.
    const Case cases[] = {
        {"free", 0, 0, true, -1, -1, true},
        {"negative prices are free", -5, -1, true, -1, -1, true},
        {"ads only, ads on", 0, 1, true, -1, -1, false},
        {"ads only, ads off", 0, 1, false, -1, -1, true},
        {"gems and ads, ads off", 100, 1, false, -1, -1, false},
        {"gems", 100, 0, true, -1, -1, false},
        {"gems, unlocked", 100, 0, true, 1, -1, true},
        {"gems, unlock record 0", 100, 0, true, 0, -1, false},
        {"gems, best score 2", 100, 0, true, -1, 2, true},
        {"gems, best score 1", 100, 0, true, -1, 1, false},
        {"ads only, ads on, best score 2", 0, 3, true, -1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so a record written for one can't open the level in the next.
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        SessionSettings::SetAdsDisabled(!c.adsEnabled);
        // -1 leaves the key unset, which keeps "no record" apart from a stored 0.
        if (c.unlocked >= 0) engine::PlayerPrefs::SetInt("LEVEL_UNLOCKED_12", c.unlocked);
        if (c.score >= 0) engine::PlayerPrefs::SetInt("LEVEL_SCORE_12", c.score);
        LevelData level = Level("x");
        level.gems = c.gems;
        level.ads = c.ads;
        EXPECT_EQ(LevelDataExt::IsGems(level), c.gems > 0);
        // The ads price counts just while ads are enabled; the gems price above ignores that
        // switch.
        EXPECT_EQ(LevelDataExt::IsAds(level), c.ads > 0 && c.adsEnabled);
        EXPECT_EQ(LevelDataExt::IsUnlocked(level), c.open);
    }
    // The switch is global and this test has no fixture to restore it, so it is put back for the
    // tests that follow.
    SessionSettings::SetAdsDisabled(false);
}

TEST(LevelLock, UnlockStoresTheRecordAndSavesIt) {
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    LevelData level = Level("x");
    level.gems = 300;
    // Locked beforehand, so the change after Unlock can't come from the level being free.
    ASSERT_FALSE(LevelDataExt::IsUnlocked(level));
    LevelDataExt::Unlock(level);
    EXPECT_TRUE(LevelDataExt::IsUnlocked(level));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL_UNLOCKED_12"), 1);
    // Unlock must also save: a record left pending could be lost if the game stopped.
    EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges());
}

// ---- paths -----------------------------------------------------------------------------------

using LevelPaths = ContentTest;

TEST_F(LevelPaths, SongAndCoverPathsAreBuiltFromSourceAndCover) {
    // The space is plain in the source but escaped in the cover address, and the cover has a query
    // and a fragment, so both directions of escaping are covered.
    const LevelData level = Level("Dawn Run", "https://cdn.example/covers/dawn%20run.png?size=225#top");
    const std::string pkg = package.string();
    const std::string dat = data.string();
    EXPECT_EQ(LevelDataExt::GetSoundName(level), "Dawn Run.ogg");
    EXPECT_EQ(LevelDataExt::GetSoundAssetPath(level), pkg + "/Audio/Dawn Run.ogg");
    EXPECT_EQ(LevelDataExt::GetSoundCachePath(level), dat + "/GameData/SoundCache/Dawn Run.ogg");
    // File names on the device keep the space, while the server address carries it as %20.
    EXPECT_EQ(LevelDataExt::GetSoundServerPath(level), kServer + "Dawn%20Run.ogg");
    EXPECT_EQ(LevelDataExt::GetZipName(level), "Dawn Run.zip");
    EXPECT_EQ(LevelDataExt::GetZipCachePath(level), dat + "/GameData/SoundCache/Dawn Run.zip");
    // The cover's name is the last part of its address, unescaped and without "?size=225#top".
    EXPECT_EQ(LevelDataExt::GetCoverName(level), "dawn run.png");
    EXPECT_EQ(LevelDataExt::GetCoverAssetPath(level), pkg + "/Cover/dawn run.png");
    EXPECT_EQ(LevelDataExt::GetCoverCachePath(level), dat + "/GameData/CoverCache/dawn run.png");
    // The cover's server address is the catalogue's own text, passed on unchanged.
    EXPECT_EQ(LevelDataExt::GetCoverServerPath(level), level.cover);
}

TEST_F(LevelPaths, ASourceThatNamesItsSongFileIsNotGivenASecondExtension) {
    const struct {
        const char* source;
        const char* file;
        const char* address;
    } cases[] = {
        {"glass_rain", "glass_rain.ogg", "glass_rain.ogg"},
        {"glass_rain.ogg", "glass_rain.ogg", "glass_rain.ogg"},
        {"Theme.OGG", "Theme.OGG", "Theme.OGG"},
        {"night theme.opus", "night theme.opus", "night%20theme.opus"},
        {"v1.2", "v1.2.ogg", "v1.2.ogg"},
        {".ogg", ".ogg.ogg", ".ogg.ogg"},
    };
    // A known song extension is kept as written, whatever its case. In "v1.2" the ".2" is no song
    // extension, so .ogg is added and the file is "v1.2.ogg". A bare ".ogg" has no name before the
    // dot, so it counts as a name and becomes ".ogg.ogg".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const LevelData level = Level(c.source, "");
        EXPECT_EQ(LevelDataExt::GetSoundName(level), c.file);
        EXPECT_EQ(LevelDataExt::GetSoundCachePath(level), data.string() + "/GameData/SoundCache/" + c.file);
        EXPECT_EQ(LevelDataExt::GetSoundServerPath(level), kServer + c.address);
        // No file has been written, so the search comes back empty however the name ends.
        EXPECT_EQ(JsonHandler::FindPath(c.source, {data.string() + "/GameData/SoundCache"}), std::nullopt);
    }
}

TEST_F(LevelPaths, TheFileOnTheDevicePrefersThePackageThenTheCache) {
    const LevelData level = Level("dawn");
    // With neither file on disk there is no path at all, rather than a path to something that
    // doesn't exist.
    EXPECT_FALSE(LevelDataExt::GetSoundPath(level));
    EXPECT_FALSE(LevelDataExt::GetCoverPath(level));

    WriteFile(data / "GameData/SoundCache/dawn.ogg", kSong);
    WriteFile(data / "GameData/CoverCache/dawn.png", "png");
    EXPECT_EQ(LevelDataExt::GetSoundPath(level), LevelDataExt::GetSoundCachePath(level));
    EXPECT_EQ(LevelDataExt::GetCoverPath(level), LevelDataExt::GetCoverCachePath(level));

    // The cached files are still there, so the switch to the package path shows precedence and not
    // just presence.
    WriteFile(package / "Audio/dawn.ogg", kSong);
    WriteFile(package / "Cover/dawn.png", "png");
    EXPECT_EQ(LevelDataExt::GetSoundPath(level), LevelDataExt::GetSoundAssetPath(level));
    EXPECT_EQ(LevelDataExt::GetCoverPath(level), LevelDataExt::GetCoverAssetPath(level));
    EXPECT_TRUE(JsonHandler::FileExist("dawn"));
}

TEST_F(LevelPaths, OnAndroidOnlyCachedFilesAreSeen) {
    ContentPaths::SetAndroid(true);
    // An address inside the archive isn't a path the file system can check, so the packaged song
    // is unseen here even though its asset path can still be built.
    ContentPaths::SetContentFolder("jar:file://" + (root / "base.apk").string() + "!/assets");
    const LevelData level = Level("dawn");
    EXPECT_EQ(LevelDataExt::GetSoundAssetPath(level), ContentPaths::ContentFolder() + "/Audio/dawn.ogg");
    EXPECT_FALSE(JsonHandler::FileExist("dawn"));
    WriteFile(data / "GameData/SoundCache/dawn.ogg", kSong);
    EXPECT_EQ(LevelDataExt::GetSoundPath(level), LevelDataExt::GetSoundCachePath(level));
    // This search takes the bare source and adds the extension itself, while the one in Tools
    // below wants the full file name.
    EXPECT_EQ(JsonHandler::FindPath("dawn", {JsonHandler::assetAudioPath(), JsonHandler::cacheAudioPath()}),
              LevelDataExt::GetSoundCachePath(level));
    EXPECT_EQ(Tools::FindPath("dawn.ogg", {JsonHandler::assetAudioPath(), JsonHandler::cacheAudioPath()}),
              LevelDataExt::GetSoundCachePath(level));
}

TEST(ToolsFileName, TakesTheLastPathComponentOfAnAbsoluteAddress) {
    struct Case {
        std::string_view url;
        std::optional<std::string> name;
    };
    // The name is unescaped before it is judged, so "%2F", "%5C" and "%00" are refused just as a
    // plain slash, backslash or zero byte would be. A lone "%" is no valid escape and stays as it
    // is. An address without a scheme, or with nothing after its last slash, gives no name.
    const Case cases[] = {
        {"https://cdn.example/covers/dawn.png?size=225&v=2", "dawn.png"},
        {"https://cdn.example/a/b/Night%20Owls.jpg#frag", "Night Owls.jpg"},
        {"file:///data/Cover/x.jpg", "x.jpg"},
        {"jar:file:///base.apk!/assets/Cover/y.png", "y.png"},
        {"https://cdn.example/a/100%", "100%"},
        {"https://cdn.example", std::nullopt},
        {"https://cdn.example/covers/", std::nullopt},
        {"dawn.png", std::nullopt},
        {"/covers/dawn.png", std::nullopt},
        {"", std::nullopt},
        {"https://cdn.example/a/..", std::nullopt},
        {"https://cdn.example/a/..%2F..%2Fprefs.db", std::nullopt},
        {"https://cdn.example/a/x%5Cy.png", std::nullopt},
        {"https://cdn.example/a/x%00.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Tools::GetFileName(c.url), c.name);
    }
}

// A catalogue field that would become a file name outside our folders is refused.
TEST_F(LevelPaths, HostileSourcesAndCoversGiveNoPathsAndNoRequests) {
    // The explicit length of 3 keeps the zero byte inside the string; built from the literal alone
    // it would end after "a".
    const std::string hostile[] = {"../../prefs", "a/b", "a\\b", "", "..", std::string("a\0b", 3), "tab\tname"};
    for (const std::string& source : hostile) {
        SCOPED_TRACE(source);
        ClearLog();
        // The source is escaped into the cover address so that it gets through address parsing and
        // is refused only after it has been unescaped. The empty source leaves an address that
        // ends in a slash.
        const LevelData level = Level(source, "https://cdn.example/c/" + Tools::EscapePathSegment(source));
        EXPECT_FALSE(LevelDataExt::GetSoundName(level));
        EXPECT_FALSE(LevelDataExt::GetSoundAssetPath(level));
        EXPECT_FALSE(LevelDataExt::GetSoundCachePath(level));
        EXPECT_FALSE(LevelDataExt::GetSoundServerPath(level));
        EXPECT_FALSE(LevelDataExt::GetSoundPath(level));
        EXPECT_FALSE(LevelDataExt::GetZipCachePath(level));
        EXPECT_FALSE(LevelDataExt::GetCoverName(level));
        EXPECT_FALSE(LevelDataExt::GetCoverCachePath(level));
        EXPECT_FALSE(LevelDataExt::GetCoverServerPath(level));
        EXPECT_FALSE(JsonHandler::FileExist(source));

        // Starts as true, so the check below fails unless the callback really ran and reported
        // false.
        bool reported = true;
        EXPECT_FALSE(JsonHandler::Load(source, [&](bool ok) { reported = ok; }));
        EXPECT_FALSE(reported);
        EXPECT_GE(CountLogged("Can't use '"), 1);
        EXPECT_GE(CountLogged("Can't take a file name from '"), 1);
    }
    // Checked after the loop, so it covers the whole list: no source led to a request, and the
    // next check shows that no cache folder was made either.
    EXPECT_THAT(server.requests, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(data / "GameData"));
}

// ---- loading songs ---------------------------------------------------------------------------

using SongLoad = ContentTest;

TEST_F(SongLoad, ACachedSongIsLoadedWithoutARequest) {
    WriteFile(data / "GameData/SoundCache/dawn.ogg", kSong);
    bool called = false;
    // The callback reports the outcome of a download, so it must stay silent when the song is
    // already on the device.
    std::shared_ptr<platform::AudioClip> clip = JsonHandler::Load("dawn", [&](bool) { called = true; });
    ASSERT_TRUE(clip);
    EXPECT_THAT(server.requests, IsEmpty());
    EXPECT_FALSE(called);
    // The decoder is handed a file address, not the bare path.
    EXPECT_THAT(decoded, ElementsAre("file://" + (data / "GameData/SoundCache/dawn.ogg").string()));
}

TEST_F(SongLoad, APackagedSongIsLoadedFromThePackageOffAndroid) {
    WriteFile(package / "Audio/dawn.ogg", kSong);
    // A null callback is allowed.
    ASSERT_TRUE(JsonHandler::Load("dawn", nullptr));
    EXPECT_THAT(server.requests, IsEmpty());
}

TEST_F(SongLoad, AMissingSongIsDownloadedIntoTheCacheThenLoaded) {
    server.replies[kServer + "dawn.ogg"] = Reply{200, std::string(kSong)};
    std::vector<bool> reports;
    std::shared_ptr<platform::AudioClip> clip = JsonHandler::Load("dawn", [&](bool ok) { reports.push_back(ok); });
    ASSERT_TRUE(clip);
    EXPECT_THAT(reports, ElementsAre(true));
    const std::string target = (data / "GameData/SoundCache/dawn.ogg").string();
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].url, kServer + "dawn.ogg");
    // The request names the cache file as its target, so the body goes straight to disk and the
    // clip is then decoded from there.
    EXPECT_EQ(server.requests[0].outputFile, target);
    EXPECT_EQ(ReadFile(target), kSong);
}

TEST_F(SongLoad, AFailedDownloadLeavesNoSongAndReportsFailure) {
    const std::string target = (data / "GameData/SoundCache/dawn.ogg").string();
    // Two ways to fail: an HTTP 404 that has a body, and a connection that never got an answer and
    // so has code 0. The 404 page must not end up in the cache as a song.
    for (const Reply& reply : {Reply{404, "<html>Not Found</html>"}, Reply{0, "", true}}) {
        SCOPED_TRACE(reply.code);
        server.replies[kServer + "dawn.ogg"] = reply;
        ClearLog();
        std::vector<bool> reports;
        EXPECT_FALSE(JsonHandler::Load("dawn", [&](bool ok) { reports.push_back(ok); }));
        // One failure, one report: the callback runs exactly once for each attempt.
        EXPECT_THAT(reports, ElementsAre(false));
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(CountLogged("Can't load file from '" + kServer + "dawn.ogg' with code: "), 1);
    }
}

TEST_F(SongLoad, AServerNameIsEscapedAsOnePathSegment) {
    // The space becomes %20 and the # becomes %23; a bare # would begin a fragment and cut the
    // name short. The cached file below keeps the readable name.
    server.replies[kServer + "Night%20Owls%20%231.ogg"] = Reply{200, std::string(kSong)};
    EXPECT_TRUE(JsonHandler::Load("Night Owls #1", nullptr));
    EXPECT_TRUE(std::filesystem::exists(data / "GameData/SoundCache/Night Owls #1.ogg"));
}

// Points the content folder inside an archive that is never created. The packaged files exist
// solely as replies in the server's table, under addresses that start with `apk`.
class AndroidSongLoad : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // Set after the base SetUp, which turns Android off and uses a plain content folder.
        ContentPaths::SetAndroid(true);
        apk = "jar:file://" + (root / "base.apk").string() + "!/assets";
        ContentPaths::SetContentFolder(apk);
    }
    std::string apk;
};

TEST_F(AndroidSongLoad, APackagedSongIsCopiedOutBeforeAnyServerRequest) {
    server.replies[apk + "/Audio/dawn.ogg"] = Reply{200, std::string(kSong)};
    // The server could supply the song too, so the single request below shows that the package is
    // asked first and that its success ends the search.
    server.replies[kServer + "dawn.ogg"] = Reply{200, std::string(kSong)};
    std::vector<bool> reports;
    ASSERT_TRUE(JsonHandler::Load("dawn", [&](bool ok) { reports.push_back(ok); }));
    EXPECT_THAT(server.Urls(), ElementsAre(apk + "/Audio/dawn.ogg"));
    // The song is copied into the same cache file a download would use, so a later load can find
    // it there.
    EXPECT_EQ(server.requests[0].outputFile, (data / "GameData/SoundCache/dawn.ogg").string());
    EXPECT_THAT(reports, ElementsAre(true));
}

TEST_F(AndroidSongLoad, ASongNotInThePackageComesFromTheServer) {
    server.replies[kServer + "dawn.ogg"] = Reply{200, std::string(kSong)};
    ASSERT_TRUE(JsonHandler::Load("dawn", nullptr));
    // The package address isn't in the table and gets a 404; the loader then moves on to the
    // server. The order of the two matters here.
    EXPECT_THAT(server.Urls(), ElementsAre(apk + "/Audio/dawn.ogg", kServer + "dawn.ogg"));
}

TEST_F(SongLoad, LoadSoundFileReportsTheOutcomeOfOneRequest) {
    server.replies["https://cdn.example/a.ogg"] = Reply{200, "abc"};
    std::vector<bool> reports;
    const std::string target = (data / "a.ogg").string();
    // LoadSoundFile gives back a routine, and RunSync drives it to its end before the next line
    // runs. Both requests share one target, so the second can show what a failure does to a file
    // already there.
    JsonHandler::RunSync(JsonHandler::LoadSoundFile("https://cdn.example/a.ogg", target, [&](bool ok) {
        reports.push_back(ok);
    }));
    JsonHandler::RunSync(JsonHandler::LoadSoundFile("https://cdn.example/b.ogg", target, [&](bool ok) {
        reports.push_back(ok);
    }));
    EXPECT_THAT(reports, ElementsAre(true, false));
    EXPECT_EQ(ReadFile(target), "abc"); // the failed request left the earlier file alone
    EXPECT_EQ(CountLogged("Can't load file from 'https://cdn.example/b.ogg' with code: 404 and reason: 'HTTP/1.1 404'"),
              1);
    JsonHandler::RunSync(engine::Routine()); // an absent routine is nothing to run
}

TEST_F(SongLoad, LoadOfATrackPathTurnsItIntoAFileAddress) {
    WriteFile(root / "song.ogg", kSong);
    WriteFile(root / "noise.ogg", "not a song");
    // An empty track path gives no clip, and the decoder isn't even called.
    EXPECT_FALSE(JsonHandler::Load(std::string()));
    EXPECT_THAT(decoded, IsEmpty());

    EXPECT_TRUE(JsonHandler::Load((root / "song.ogg").string()));
    // A path that is already a file address must not get a second prefix; the decoder sees the
    // same text for both calls.
    EXPECT_TRUE(JsonHandler::Load("file://" + (root / "song.ogg").string()));
    EXPECT_FALSE(JsonHandler::Load((root / "noise.ogg").string()));
    EXPECT_THAT(decoded, ElementsAre("file://" + (root / "song.ogg").string(), "file://" + (root / "song.ogg").string(),
                                     "file://" + (root / "noise.ogg").string()));
    // The log names the path as the caller gave it, without the file prefix.
    EXPECT_EQ(CountLogged("Cannot load track: " + (root / "noise.ogg").string()), 1);
}

TEST_F(SongLoad, ADecoderFailureIsCaughtAndLogged) {
    // Replaces the decoder installed by SetUp; TearDown clears it again. It throws for any
    // address, so the path needs no file behind it.
    ContentIO::SetLoadClip([](const std::string&) -> std::shared_ptr<platform::AudioClip> {
        throw std::runtime_error("decoder exploded");
    });
    // The exception must end inside Load and turn into a null clip, with its text kept in the log
    // line.
    EXPECT_FALSE(JsonHandler::Load("/x/song.ogg"));
    EXPECT_EQ(CountLogged("Can't load track '/x/song.ogg': decoder exploded"), 1);
}

} // namespace
