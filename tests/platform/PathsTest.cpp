/*
 * Checks how the data and content folders are chosen: from the environment, from explicit
 * overrides, or from a folder near the running executable. Both overrides and XDG_DATA_HOME belong
 * to the whole process, so the fixture undoes them after each of its tests. Folders are created in
 * a scratch TestFolder, and logged failures are read back through LogCapture.
 */
#include "platform/Paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/LogCapture.h"
#include "common/TestFolder.h"
#include "platform/FileSystem.h"

namespace {

using platform::FileSystem;
using platform::Paths;
namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // Copied because a later setenv may invalidate getenv's pointer; nullopt keeps "unset"
        // apart from "set but empty".
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        LogCapture::Take();
    }
    void TearDown() override {
        Paths::SetContentFolder("");
        Paths::SetDataFolder("");
        if (savedXdg_) {
            ::setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    TestFolder folder;

private:
    std::optional<std::string> savedXdg_;
};

// Runs without the fixture: both values are passed as arguments, so the environment is left alone.
TEST(PathsDefaults, DataFolderFollowsXdgDataHomeThenHome) {
    struct Row {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/srv/data", "/home/ana", "/srv/data/plexa"},
        {nullptr, "/home/ana", "/home/ana/.local/share/plexa"},
        {"", "/home/ana", "/home/ana/.local/share/plexa"},
        {"relative/data", "/home/ana", "/home/ana/.local/share/plexa"}, // only absolute values count
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Paths::DefaultDataFolder(row.xdg, row.home), row.expected) << (row.xdg ? row.xdg : "(unset)");
    }
}

TEST_F(PathsTest, TheDataFolderIsCreatedWhenFirstAskedFor) {
    ::setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    const std::string expected = (folder.Path() / "plexa").string();
    // Must come before DataFolder(), to show that the call itself creates the folder.
    EXPECT_FALSE(FileSystem::Exists(expected));
    EXPECT_EQ(Paths::DataFolder(), expected);
    EXPECT_TRUE(FileSystem::IsFolder(expected));
    EXPECT_EQ(Paths::DataPath("GameData/SoundCache"), expected + "/GameData/SoundCache");
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(PathsTest, TheCommandLineOverridesBothFolders) {
    ::setenv("XDG_DATA_HOME", (folder.Path() / "not-used").c_str(), 1);
    // Two levels that the test doesn't make itself, so the parent "profile" has to be created too.
    const std::string data = (folder.Path() / "profile/one").string();
    Paths::SetDataFolder(data);
    Paths::SetContentFolder("/opt/plexa/assets");
    EXPECT_TRUE(Paths::EnsureDataFolder());
    EXPECT_TRUE(FileSystem::IsFolder(data));
    EXPECT_EQ(Paths::DataFolder(), data);
    EXPECT_EQ(Paths::ContentFolder(), "/opt/plexa/assets");
    EXPECT_EQ(Paths::ContentPath("Audio/1.ogg"), "/opt/plexa/assets/Audio/1.ogg");
    EXPECT_FALSE(FileSystem::Exists(folder.Path() / "not-used"));
}

TEST_F(PathsTest, ADataFolderThatCannotBeCreatedIsReported) {
    // A regular file where a parent folder is needed makes the creation fail whatever the user's
    // permissions.
    ASSERT_TRUE(FileSystem::WriteAtomic(folder / "file", "in the way"));
    const std::string data = (folder.Path() / "file/plexa").string();
    Paths::SetDataFolder(data);
    EXPECT_FALSE(Paths::EnsureDataFolder());
    EXPECT_EQ(Paths::DataFolder(), data); // still named, so the failures downstream show where
    const auto failures = LogCapture::TakeFailures();
    // Counts everything logged since SetUp; only the first message's text is pinned.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THAT(failures[0], ::testing::HasSubstr("Can't create the data folder '" + data + "'"));
}

TEST_F(PathsTest, TheDefaultContentFolderIsTheBuildsContentFolderAboveTheExecutable) {
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    // Two levels up: /build/bin/test gives /build/content.
    const fs::path buildContent = executable.parent_path().parent_path() / "content";
    if (!fs::is_directory(buildContent)) {
        GTEST_SKIP() << "no generated content folder next to this build";
    }
    // Compares the folders themselves, so another spelling of the same path passes.
    EXPECT_TRUE(fs::equivalent(Paths::ContentFolder(), buildContent));
}

} // namespace
