#include "platform/FileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestFolder.h"

namespace {

using platform::FileSystem;
using ::testing::HasSubstr;

class FileSystemTest : public ::testing::Test {
protected:
    // Throws away lines logged earlier, which would otherwise be counted as this test's failures.
    void SetUp() override { LogCapture::Take(); }

    // The one failure line the last operation gave.
    std::string OnlyFailure() {
        // Taking the lines also clears them, so a second call reports only what failed since the
        // first. With no line at all the size check fails and an empty string comes back, which
        // keeps front() off an empty list.
        const auto failures = LogCapture::TakeFailures();
        EXPECT_EQ(failures.size(), 1u);
        return failures.empty() ? std::string() : failures.front();
    }

    TestFolder folder;
};

TEST_F(FileSystemTest, AtomicWriteCreatesReplacesAndLeavesNothingElseBehind) {
    // No step here creates GameData, so the write has to make the parent folder itself.
    const auto presets = folder / "GameData/presets_v1.json";
    ASSERT_TRUE(FileSystem::WriteAtomic(presets, "{\"levels\":[]}"));
    EXPECT_EQ(FileSystem::ReadText(presets), "{\"levels\":[]}");

    ASSERT_TRUE(FileSystem::WriteAtomic(presets, "{}"));
    EXPECT_EQ(FileSystem::ReadText(presets), "{}");
    EXPECT_EQ(FileSystem::List(folder / "GameData"), std::vector<std::string>{"presets_v1.json"});

    // An empty file is a valid result: ReadText gives an empty string for it, which differs from
    // the nullopt of a failed read.
    ASSERT_TRUE(FileSystem::WriteAtomic(presets, ""));
    EXPECT_EQ(FileSystem::ReadText(presets), "");
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(FileSystemTest, BytesComeBackExactly) {
    // Zero bytes in the middle catch code that treats the data as a C string, and the final 0x0A
    // 0x0D catches line-end translation.
    const std::vector<std::uint8_t> song{0x4F, 0x67, 0x67, 0x53, 0x00, 0xFF, 0x00, 0x0A, 0x0D};
    const auto path = folder / "SoundCache/7.ogg";
    ASSERT_TRUE(FileSystem::WriteAtomic(path, song));
    EXPECT_EQ(FileSystem::ReadBytes(path), song);

    // Larger than any first guess of the size, to read in several pieces.
    const std::string big(300000, 'x');
    ASSERT_TRUE(FileSystem::WriteAtomic(path, big));
    EXPECT_EQ(FileSystem::ReadText(path), big);
}

TEST_F(FileSystemTest, AFailedWriteKeepsWhatWasThereAndSaysWhy) {
    const auto target = folder / "CoverCache";
    // The target is a folder with something in it, which a file can't be renamed over, so the
    // write fails at its last step, when a temporary could be left behind.
    ASSERT_TRUE(FileSystem::CreateFolders(target / "inside"));
    EXPECT_FALSE(FileSystem::WriteAtomic(target, "cover"));
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't write '" + target.string() + "'"));
    EXPECT_TRUE(FileSystem::IsFolder(target / "inside"));
    EXPECT_EQ(FileSystem::List(folder.Path()), std::vector<std::string>{"CoverCache"}); // no temporary left

    const auto file = folder / "levels.json";
    ASSERT_TRUE(FileSystem::WriteAtomic(file, "[]"));
    // Here the parent is a regular file, so no folder can be made for the target.
    EXPECT_FALSE(FileSystem::WriteAtomic(file / "below_a_file.json", "[]"));
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't write '" + (file / "below_a_file.json").string() + "'"));
    EXPECT_EQ(FileSystem::ReadText(file), "[]");

    // Joining an empty name gives a path that ends in a slash and has no file name part.
    EXPECT_FALSE(FileSystem::WriteAtomic(folder.Path() / "", "x"));
    EXPECT_THAT(OnlyFailure(), HasSubstr("not a file name"));
}

TEST_F(FileSystemTest, ReadersAlwaysSeeAWholeFile) {
    const auto path = folder / "bundles.json";
    const std::string first(64 * 1024, 'a');
    const std::string second(32 * 1024, 'b');
    ASSERT_TRUE(FileSystem::WriteAtomic(path, first));
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(FileSystem::WriteAtomic(path, i % 2 ? first : second));
        }
        writing = false;
    });
    int reads = 0;
    while (writing || reads == 0) {
        const auto text = FileSystem::ReadText(path);
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(*text == first || *text == second) << "a torn file of " << text->size() << " bytes";
        ++reads;
    }
    writer.join();
}

TEST_F(FileSystemTest, ReadingWhatIsNotAFileFailsWithItsPath) {
    const auto missing = folder / "Audio/missing.ogg";
    EXPECT_EQ(FileSystem::ReadText(missing), std::nullopt);
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't read '" + missing.string() + "': No such file or directory"));

    EXPECT_EQ(FileSystem::ReadBytes(folder.Path()), std::nullopt);
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't read '" + folder.Path().string() + "'"));
}

TEST_F(FileSystemTest, FoldersAreCreatedListedAndRemoved) {
    const auto cache = folder / "GameData/SoundCache";
    EXPECT_TRUE(FileSystem::CreateFolders(cache));
    EXPECT_TRUE(FileSystem::CreateFolders(cache)); // already there
    // Created out of order on purpose. List sorts by text, not by number: "1.ogg" precedes
    // "10.ogg" because '.' sorts before '0', and "10.ogg" precedes "3.ogg" because '1' sorts
    // before '3'.
    for (const char* name : {"3.ogg", "10.ogg", "1.ogg"}) {
        ASSERT_TRUE(FileSystem::WriteAtomic(cache / name, name));
    }
    EXPECT_EQ(FileSystem::List(cache), (std::vector<std::string>{"1.ogg", "10.ogg", "3.ogg"}));
    EXPECT_TRUE(FileSystem::IsFile(cache / "3.ogg"));
    EXPECT_FALSE(FileSystem::IsFile(cache));
    EXPECT_TRUE(FileSystem::Exists(cache));

    EXPECT_TRUE(FileSystem::Remove(folder / "GameData"));
    EXPECT_FALSE(FileSystem::Exists(folder / "GameData"));
    EXPECT_TRUE(FileSystem::Remove(folder / "GameData")); // nothing left to remove
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(FileSystemTest, FolderFailuresSayWhichFolder) {
    const auto file = folder / "Cover";
    ASSERT_TRUE(FileSystem::WriteAtomic(file, "not a folder"));
    EXPECT_FALSE(FileSystem::CreateFolders(file));
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't create folder '" + file.string() + "'"));
    EXPECT_FALSE(FileSystem::CreateFolders(file / "below"));
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't create folder '" + (file / "below").string() + "'"));

    EXPECT_EQ(FileSystem::List(folder / "nowhere"), std::nullopt);
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't list '" + (folder / "nowhere").string() + "'"));
    EXPECT_EQ(FileSystem::List(file), std::nullopt);
    EXPECT_THAT(OnlyFailure(), HasSubstr("Can't list '" + file.string() + "'"));
}

} // namespace

namespace {

TEST_F(FileSystemTest, StaleTemporariesOfAStoppedRunGoAndThoseOfARunningOneStay) {
    namespace fs = std::filesystem;
    const fs::path data = folder.Path();
    const auto started = std::chrono::system_clock::now() - std::chrono::minutes(1);
    const auto age = [&](const fs::path& path, std::chrono::minutes before) {
        const auto when = std::chrono::file_clock::from_sys(started - before);
        fs::last_write_time(path, when);
    };
    struct Entry {
        fs::path path;
        bool old;
        bool removed;
    };
    const std::vector<Entry> entries = {
        {data / "GameData/SoundCache/level1.ogg.part-a1B2c3", true, true},
        {data / "GameData/CoverCache/deep/cover.png.part-Zz9yX8", true, true},
        {data / ".presets_v1.json.tmp-Q1w2E3", true, true},
        {data / "GameData/SoundCache/level2.ogg.part-young1", false, false}, // another run's, still written
        {data / ".presets_v1.json.tmp-young2", false, false},
        {data / "GameData/SoundCache/level1.ogg", true, false}, // the songs themselves
        {data / "GameData/SoundCache/level1.ogg.part-short", true, false}, // not a name a download makes
        {data / "presets_v1.json.tmp-Q1w2E3", true, false},
    };
    for (const Entry& entry : entries) {
        fs::create_directories(entry.path.parent_path());
        ASSERT_TRUE(FileSystem::WriteAtomic(entry.path, std::string_view("bytes")));
        age(entry.path, entry.old ? std::chrono::minutes(5) : std::chrono::minutes(-1));
    }
    // Folders an archive was being unpacked into: a stopped run's go whole, a running one's stay.
    const fs::path oldUnpacking = data / "GameData/BundleCache/blade.unpacking-Ab12Cd";
    const fs::path youngUnpacking = data / "GameData/BundleCache/blade.unpacking-Yo0ng1";
    for (const fs::path& folderPath : {oldUnpacking, youngUnpacking}) {
        fs::create_directories(folderPath / "textures");
        ASSERT_TRUE(FileSystem::WriteAtomic(folderPath / "textures/half.png", std::string_view("bytes")));
    }
    age(oldUnpacking, std::chrono::minutes(5));
    age(youngUnpacking, std::chrono::minutes(-1));
    EXPECT_EQ(FileSystem::RemoveStaleTemporaries(data, started), 4);
    for (const Entry& entry : entries) EXPECT_EQ(fs::exists(entry.path), !entry.removed) << entry.path;
    EXPECT_FALSE(fs::exists(oldUnpacking));
    EXPECT_TRUE(fs::exists(youngUnpacking / "textures/half.png"));
    EXPECT_EQ(FileSystem::RemoveStaleTemporaries(data / "missing", started), 0);
}

TEST(FileSystemProcessStart, IsBeforeNowAndAfterTheBoot) {
    const auto start = FileSystem::ProcessStart();
    EXPECT_LE(start, std::chrono::system_clock::now());
    EXPECT_GT(start, std::chrono::system_clock::now() - std::chrono::hours(1)); // this test process is young
}

} // namespace
