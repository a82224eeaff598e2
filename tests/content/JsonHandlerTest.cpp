/*
 * Exercises the level catalogue's loading order: a copy already in memory, then the cached file,
 * then the packaged one, with a server copy able to replace what is held. The handler is a single
 * shared instance that the base fixture resets, so each test starts with nothing loaded and writes
 * its files before the first GetData or GetLevel. Log lines and the fake server's request list
 * show which source was tried, besides the levels that come back.
 */
#include "content/JsonHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "content/ContentPaths.h"

namespace {

using namespace contenttest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Id 2 appears twice so that a lookup can show which of two matches it takes.
constexpr std::string_view kPackaged = R"({"levels": [
    {"id": 1, "name": "Packaged One", "source": "one"},
    {"id": 2, "name": "Packaged Two", "source": "two"},
    {"id": 2, "name": "Packaged Two Again", "source": "two_b"}
]})";
// Starts with a UTF-8 byte order mark, which the parser has to accept. The brace right after it
// ends the last hex escape; a hex digit there would be read as part of it.
constexpr std::string_view kCached = "\xEF\xBB\xBF{\"levels\": [{\"id\": 5, \"name\": \"Cached Five\"}]}";

class Catalogue : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // Both paths derive from the folders the base SetUp has just set, so they can't be read
        // any earlier.
        internal = JsonHandler::internalConfig();
        cached = JsonHandler::cachedConfig();
    }
    JsonHandler& handler = JsonHandler::GetInstance();
    std::string internal;
    std::string cached;
};

TEST_F(Catalogue, PathsComeFromTheFoldersAndTheServerHost) {
    const std::string pkg = package.string();
    const std::string dat = data.string();
    EXPECT_EQ(JsonHandler::internalConfig(), pkg + "/Preset/Preset.json");
    EXPECT_EQ(JsonHandler::cachedConfig(), dat + "/presets_v1.json");
    EXPECT_EQ(JsonHandler::cacheAudioPath(), dat + "/GameData/SoundCache");
    EXPECT_EQ(JsonHandler::cacheCoverPath(), dat + "/GameData/CoverCache");
    EXPECT_EQ(JsonHandler::assetAudioPath(), pkg + "/Audio");
    EXPECT_EQ(JsonHandler::assetCoverPath(), pkg + "/Cover");
    // A trailing slash on the host must not lead to a double slash in the address. The {0} stays
    // in the template as the place for the song's name.
    ContentPaths::SetCdnHost("https://cdn.example/");
    EXPECT_EQ(JsonHandler::serverSoundFile(), "https://cdn.example/shared/files/ashenvolt/tracks/{0}.ogg");
}

TEST_F(Catalogue, WithoutACachedCopyTheFirstCallReadsThePackagedOne) {
    WriteFile(internal, kPackaged);
    std::shared_ptr<const Levels> levels = handler.GetData();
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->levels.size(), 3u);

    const std::vector<std::string> lines = LoggedMessages();
    // The first six lines are checked by position and the closing one through back(), so further
    // lines in between are allowed. The size is asserted first because the indexing below isn't
    // checked.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Levels data is empty trying to load from config");
    EXPECT_EQ(lines[1], "Try to use cached config first");
    EXPECT_EQ(lines[2], "Start loading config from path: " + cached);
    EXPECT_THAT(lines[3], HasSubstr("Can't load config file from '" + cached + "' due reason "));
    EXPECT_EQ(lines[4], "Cached config not loaded, try to use internal");
    EXPECT_EQ(lines[5], "Start loading config from path: " + internal);
    EXPECT_EQ(lines.back(), "Loaded 3 levels from '" + internal + "'");
}

TEST_F(Catalogue, TheCachedCopyComesFirstAndIsReadOnce) {
    WriteFile(internal, kPackaged);
    WriteFile(cached, kCached);
    std::shared_ptr<const Levels> first = handler.GetData();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->levels.size(), 1u);
    EXPECT_EQ(first->levels[0].name, "Cached Five");

    // With the file gone and the log cleared, getting the same pointer and no new lines proves
    // that the second call used memory, not the disk.
    std::filesystem::remove(cached);
    ClearLog();
    EXPECT_EQ(handler.GetData(), first);
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(Catalogue, ACachedCopyThatDoesNotParseIsPassedOverForThePackagedOne) {
    WriteFile(internal, kPackaged);
    // The JSON ends inside a string. The failure is logged once for this path, and the packaged
    // copy is then used.
    WriteFile(cached, R"({"levels": [{"id": 5, "name": "Cut off)");
    std::shared_ptr<const Levels> levels = handler.GetData();
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->levels.at(0).name, "Packaged One");
    EXPECT_EQ(CountLogged("Can't load config file from '" + cached + "' due reason "), 1);
}

TEST_F(Catalogue, NeitherCopyReadableGivesNothingAndTriesAgainLater) {
    EXPECT_FALSE(handler.GetData());
    EXPECT_FALSE(handler.GetLevel(1));
    // GetLevel loads through GetData, so there were two attempts with two files each: 2 x 2 = 4
    // lines.
    EXPECT_EQ(CountLogged("Can't load config file from"), 4);

    WriteFile(internal, kPackaged);
    // A failed load is not remembered: once the file exists, the next call finds it.
    EXPECT_TRUE(handler.GetLevel(1));
}

TEST_F(Catalogue, GetLevelFindsTheFirstMatchOrFallsBackToTheFirstLevel) {
    WriteFile(internal, kPackaged);
    struct Case {
        int id;
        std::string_view name;
    };
    // Ids 1 and 2 match, the latter giving the first of its two records. 0 and -9 match nothing
    // and fall back to the first level.
    for (const Case& c : {Case{1, "Packaged One"}, Case{2, "Packaged Two"}, Case{0, "Packaged One"},
                          Case{-9, "Packaged One"}}) {
        SCOPED_TRACE(c.id);
        std::shared_ptr<const LevelData> level = handler.GetLevel(c.id);
        ASSERT_TRUE(level);
        EXPECT_EQ(level->name, c.name);
    }
}

TEST_F(Catalogue, GetLevelGivesNothingForAnEmptyCatalogue) {
    WriteFile(internal, R"({"levels": []})");
    // An empty list is a successful load, so the data isn't null, but it has no first level to
    // fall back to.
    ASSERT_TRUE(handler.GetData());
    EXPECT_FALSE(handler.GetLevel(0));
}

TEST_F(Catalogue, AServerCopyReplacesTheCatalogueWhileHeldLevelsKeepTheirRecords) {
    WriteFile(internal, kPackaged);
    // Held across the swap below: the shared pointer must keep the old record alive and unchanged
    // after the catalogue it came from is replaced.
    std::shared_ptr<const LevelData> held = handler.GetLevel(2);
    ASSERT_TRUE(held);

    Levels fresh;
    fresh.levels.push_back(LevelData{.id = 2, .name = "Server Two"});
    std::shared_ptr<const Levels> swapped = handler.SetData(std::move(fresh));
    // The pointer SetData returns is the very catalogue that later calls hand out.
    EXPECT_EQ(handler.GetData(), swapped);
    EXPECT_EQ(handler.GetLevel(2)->name, "Server Two");
    EXPECT_EQ(held->name, "Packaged Two");
}

TEST_F(Catalogue, AServerCopyBeforeTheFirstCallSkipsTheFirstLoad) {
    handler.SetData(Levels{{LevelData{.id = 3}}});
    // Drops whatever SetData may have logged, so the final check covers just the lookups. Neither
    // file was written, so a load attempt would have logged failures.
    ClearLog();
    ASSERT_TRUE(handler.GetLevel(3));
    EXPECT_EQ(handler.GetLevel(3)->id, 3);
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(Catalogue, OnAndroidThePackagedCopyArrivesThroughARequest) {
    const std::string apk = "jar:file://" + (root / "base.apk").string() + "!/assets";
    ContentPaths::SetAndroid(true);
    ContentPaths::SetContentFolder(apk);
    const std::string address = apk + "/Preset/Preset.json";
    // The reply carries a byte order mark too, so text that arrives by request has to be handled
    // like text from a file.
    server.replies[address] = Reply{200, "\xEF\xBB\xBF" + std::string(kPackaged)};

    std::shared_ptr<const Levels> levels = handler.GetData();
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->levels.size(), 3u);
    // One request in total: the cached copy is an ordinary file and isn't asked for through the
    // server.
    EXPECT_THAT(server.Urls(), ElementsAre(address));
    // No output file means the body is kept in memory and read as text.
    EXPECT_TRUE(server.requests[0].outputFile.empty());
}

TEST_F(Catalogue, OnAndroidAFailedPackageRequestIsLoggedAndGivesNothing) {
    ContentPaths::SetAndroid(true);
    // The reply table has no entry for this address, so the fake server answers 404.
    ContentPaths::SetContentFolder("jar:file:///missing.apk!/assets");
    EXPECT_FALSE(handler.GetData());
    EXPECT_EQ(CountLogged("Can't load config file from 'jar:file:///missing.apk!/assets/Preset/Preset.json'"), 1);
}

} // namespace
