/*
 * Pins down the settings reader: its line grammar, typed reads with defaults, the choice of file,
 * and the contents of the file shipped with the build. Most tests parse text held in the test,
 * while the later ones go through real files and the environment. Rejected input shows up as
 * logged failures, compared in order and often word for word, so the fixture empties the log
 * first. Shipped() keeps its first reading for the whole process, so the folder and the variable
 * must be set before it is called.
 */
#include "platform/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestFolder.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace {

using platform::Settings;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Three steps up from tests/platform/SettingsTest.cpp reach the source root. The path is fixed
// when compiling, so the source tree must still be there when the tests run.
const std::filesystem::path kShippedFolder = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { LogCapture::Take(); }
};

TEST_F(SettingsTest, ParsesKeysValuesAndComments) {
    // The byte order mark stands before a comment: if it weren't skipped, the first line would no
    // longer start with '#' and would be reported for having no '='. The second line ends in CRLF
    // and the last has no line end at all.
    const Settings settings = Settings::Parse("\xEF\xBB\xBF# content servers\n"
                                              "server.cdn_host = http://127.0.0.1:8089\r\n"
                                              "\n"
                                              "   # indented comment\n"
                                              "server.content_host=http://cdn.example/files?a=1&b=2\n"
                                              "ads.mediation_key =   \"  padded key  \"  \n"
                                              "web.site_host = https://plexa.example/#top\n"
                                              "store.listing_id =\n"
                                              "ads.unit.banner = first\n"
                                              "ads.unit.banner = second\n"
                                              "analytics.attribution.token.skin_unlock = k3v9qa",
                                              "test.ini");
    EXPECT_EQ(settings.GetString(Settings::CDN_HOST), "http://127.0.0.1:8089");
    // The line is split at its first '='; the later ones belong to the value.
    EXPECT_EQ(settings.GetString(Settings::CONTENT_HOST), "http://cdn.example/files?a=1&b=2");
    // Spaces outside the quotes are dropped, those inside are kept, and the quotes themselves go.
    EXPECT_EQ(settings.GetString(Settings::AD_MEDIATION_KEY), "  padded key  ");
    // A '#' starts a comment at the beginning of a line, not within a value.
    EXPECT_EQ(settings.GetString(Settings::WEB_SITE_HOST), "https://plexa.example/#top");
    EXPECT_TRUE(settings.Has(Settings::STORE_LISTING_ID));
    // A key given with an empty value counts as present, so the fallback is not used; the absent
    // rewarded unit below does get its fallback.
    EXPECT_EQ(settings.GetString(Settings::STORE_LISTING_ID, "fallback"), "");
    // The last of two lines with the same key wins.
    EXPECT_EQ(settings.GetString(Settings::AD_UNIT_BANNER), "second");
    // The event name is the part of the key after "analytics.attribution.token.", and an event
    // without a line gives an empty token.
    EXPECT_EQ(settings.AttributionEventToken("skin_unlock"), "k3v9qa");
    EXPECT_EQ(settings.AttributionEventToken("LevelOpen"), "");
    EXPECT_EQ(settings.GetString(Settings::AD_UNIT_REWARDED, "none"), "none");
    // Eight lines carry a value, but the two banner lines share one key, which leaves 7.
    EXPECT_EQ(settings.Count(), 7u);
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(SettingsTest, BadLinesAreSkippedAndReportedByNumber) {
    const Settings settings = Settings::Parse("server.cdn_host = http://127.0.0.1:8089\n"
                                              "just some words\n"
                                              " = value without key\n"
                                              "ads key = spaces in the key\n"
                                              "analytics.unknown.service = 1\n"
                                              "analytics.attribution.token. = no event name\n"
                                              "ads.unit.rewarded = kept\n",
                                              "settings.ini");
    EXPECT_EQ(settings.Count(), 2u);
    EXPECT_EQ(settings.GetString(Settings::AD_UNIT_REWARDED), "kept");
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("Settings: Can't use line 2 of settings.ini: no '=' in it",
                            "Settings: Can't use line 3 of settings.ini: no key before '='",
                            "Settings: Can't use line 4 of settings.ini: 'ads key' is not a key",
                            "Settings: Can't use line 5 of settings.ini: unknown setting 'analytics.unknown.service'",
                            "Settings: Can't use line 6 of settings.ini: unknown setting 'analytics.attribution.token.'"));
}

TEST_F(SettingsTest, TypedReadsFallBackToTheDefaultWhenTheValueDoesNotFit) {
    // Known keys serve as carriers for values of other types, since Parse refuses keys it doesn't
    // know.
    const Settings settings = Settings::Parse("ads.unit.interstitial = 42\n"
                                              "ads.unit.rewarded = +7\n"
                                              "ads.unit.banner = 4x\n"
                                              "store.listing_id = 1.5e2\n"
                                              "web.site_host = Yes\n"
                                              "server.cdn_host = maybe\n",
                                              "t");
    EXPECT_EQ(settings.GetInt(Settings::AD_UNIT_INTERSTITIAL, -1), 42);
    // A leading plus sign is accepted, which std::from_chars alone would refuse.
    EXPECT_EQ(settings.GetInt(Settings::AD_UNIT_REWARDED, -1), 7);
    EXPECT_EQ(settings.GetInt(Settings::AD_UNIT_BANNER, -1), -1);
    // As a whole number "1.5e2" is refused rather than cut to 1, while the float read below takes
    // the same text as 150.
    EXPECT_EQ(settings.GetInt(Settings::STORE_LISTING_ID, -1), -1);
    EXPECT_FLOAT_EQ(settings.GetFloat(Settings::STORE_LISTING_ID, 0.0f), 150.0f);
    EXPECT_FLOAT_EQ(settings.GetFloat(Settings::AD_UNIT_BANNER, 2.5f), 2.5f);
    EXPECT_TRUE(settings.GetBool(Settings::WEB_SITE_HOST, false));
    // The default is false as well, so it is the last failure below that shows "maybe" was refused
    // and not read as false.
    EXPECT_FALSE(settings.GetBool(Settings::CDN_HOST, false));
    EXPECT_EQ(settings.GetInt(Settings::CONTENT_HOST, 9), 9); // absent: no complaint
    // One complaint for each failed read, in the order of the calls: "4x" appears twice because it
    // was asked for as two types.
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("Settings: Can't read setting 'ads.unit.banner' as a whole number: '4x'",
                            "Settings: Can't read setting 'store.listing_id' as a whole number: '1.5e2'",
                            "Settings: Can't read setting 'ads.unit.banner' as a number: '4x'",
                            "Settings: Can't read setting 'server.cdn_host' as true or false: 'maybe'"));
}

TEST_F(SettingsTest, AMissingFileGivesNoSettingsAndSaysWhere) {
    TestFolder folder;
    const auto missing = folder / "settings.ini";
    EXPECT_EQ(Settings::Load(missing), std::nullopt);
    const auto failures = LogCapture::TakeFailures();
    // The settings' own message, with the path, is the second of the two; the first is not
    // checked.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THAT(failures[1], HasSubstr("Can't load the settings from '" + missing.string() + "'"));

    // The same path loads once the file exists, so the earlier failure doesn't stick.
    ASSERT_TRUE(platform::FileSystem::WriteAtomic(missing, "store.listing_id = com.example.game\n"));
    const auto loaded = Settings::Load(missing);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->GetString(Settings::STORE_LISTING_ID), "com.example.game");
}

// The test suites run with PLEXA_SETTINGS naming their own file; a run without it, or with it
// empty, reads the content folder's.
TEST_F(SettingsTest, PlexaSettingsNamesTheFileReadInPlaceOfTheContentFolders) {
    const std::string variable(Settings::FILE_VARIABLE);
    const char* suites = std::getenv(variable.c_str());
    // Copied before setenv changes the variable; afterwards the pointer serves only to tell
    // whether it was set.
    const std::string suitesFile = suites ? suites : "";
    TestFolder folder;
    const auto own = folder / "own.ini";
    ASSERT_TRUE(platform::FileSystem::WriteAtomic(own, "server.cdn_host = http://127.0.0.1:0\n"));
    // The shipped file has port 8089 for this server, so port 0 can only have come from own.ini.
    platform::Paths::SetContentFolder(kShippedFolder.string());
    ::setenv(variable.c_str(), own.c_str(), 1);
    // Shipped() reads once a process: a fresh one shows which file it took.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process starts the test binary again and runs this test
    // from its beginning up to here, so it prepares its own file and variable. The single reading
    // happens in the child and leaves this process's Shipped() unread.
    EXPECT_EXIT(std::exit(Settings::Shipped().GetString(Settings::CDN_HOST) == "http://127.0.0.1:0" ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    const std::filesystem::path contentFolders = kShippedFolder / Settings::FILE_NAME;
    ::setenv(variable.c_str(), "", 1);
    EXPECT_EQ(Settings::ShippedFile(), contentFolders);
    ::unsetenv(variable.c_str());
    EXPECT_EQ(Settings::ShippedFile(), contentFolders);
    // Later tests in this process need the suites' own file again; if the variable was unset at
    // the start, it already is again.
    if (suites) ::setenv(variable.c_str(), suitesFile.c_str(), 1);
    platform::Paths::SetContentFolder("");
}

// ctest runs every suite with its own settings, so that no test meets a content server that
// happens to run on this machine.
TEST_F(SettingsTest, TheSuitesRunWithSettingsWhoseServersNothingListensOn) {
    // This variable is taken as the sign that ctest started the run.
    if (!std::getenv("PLEXA_TEST_TMP")) GTEST_SKIP() << "run by hand, not by ctest";
    const char* file = std::getenv(std::string(Settings::FILE_VARIABLE).c_str());
    ASSERT_NE(file, nullptr) << "ctest runs the suites without " << Settings::FILE_VARIABLE;
    const std::optional<Settings> suites = Settings::Load(file);
    ASSERT_TRUE(suites.has_value());
    int local = 0;
    for (std::string_view key : Settings::KEYS) {
        const std::string value = suites->GetString(key);
        const std::size_t at = value.find("://127.0.0.1:");
        if (at == std::string::npos) continue;
        ++local;
        const std::string port = value.substr(at + 13, value.find('/', at + 13) - (at + 13));
        EXPECT_EQ(port, "0") << key << " = " << value;
    }
    // Without an exact count the loop would also pass if no value matched the local address.
    EXPECT_EQ(local, 3) << "the catalogue's, the blade packages' and the collector's servers";
}

// The file that ships with the build: every line usable, every setting given.
TEST_F(SettingsTest, TheShippedFileIsCompleteAndPointsAtTheLocalContentServer) {
    ::unsetenv(std::string(Settings::FILE_VARIABLE).c_str()); // the suites' own file reaches no server
    // The folder is needed just for the first Shipped() call, so it can be withdrawn right after
    // it.
    platform::Paths::SetContentFolder(kShippedFolder.string());
    const Settings& shipped = Settings::Shipped();
    platform::Paths::SetContentFolder("");
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
    for (std::string_view key : Settings::KEYS) {
        EXPECT_FALSE(shipped.GetString(key).empty()) << key;
    }
    EXPECT_EQ(shipped.GetString(Settings::CDN_HOST), "http://127.0.0.1:8089");
    EXPECT_EQ(shipped.GetString(Settings::CONTENT_HOST), "http://127.0.0.1:8089");
    for (const char* event : {"game_level_started", "game_level_completed", "LevelOpen", "skin_unlock"}) {
        // An event missing from the file gives an empty token, so the length check catches that as
        // well as a malformed one.
        EXPECT_EQ(shipped.AttributionEventToken(event).size(), 6u) << event;
    }
}

} // namespace
