// Downloads, package copies and archive extraction against real files and a real HTTP server.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ArchiveFiles.h"
#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "content/ContentPaths.h"
#include "engine/PlayerPrefs.h"
#include "platform/Settings.h"
#include "tasks/Tasks/DownloadFileTask.h"
#include "tasks/Tasks/SequentialTask.h"
#include "tasks/Tasks/UnzipFileTask.h"

namespace taskstest {
namespace {

namespace fs = std::filesystem;
using TaskManager::Tasks::DownloadFileTask;
using TaskManager::Tasks::ExtractAndroidResourcesTask;
using TaskManager::Tasks::UnzipFileTask;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the download, package copy and unzip tasks to their end, or pauses them part way, then
// checks the result, the log and what is left on disk. FileTaskTest serves fixed replies from a
// local server that notes each request, so a test can look at the tag a task sent; RawReplyServer
// steps in where the test writes the whole reply itself. UnzipTest builds its archives on the spot
// and lists the whole data folder afterwards. The rule behind most checks is that a task which
// fails or is stopped leaves old files as they were and no partial ones beside them.
const std::string& Song() { return SongBytes(); }
const std::string kEtagKey = "SONG_ETAG";

class FileTaskTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        // Makes a handler that answers 304 without a body when the tag sent back matches, and the
        // whole song otherwise. The request is noted first, so both kinds of reply are counted.
        auto tagged = [this](const std::string& tag) {
            return [this, tag](const httplib::Request& request, httplib::Response& response) {
                http.Note(request);
                response.set_header("ETag", tag);
                const std::string sent = request.get_header_value("If-None-Match");
                // Looks for the sent tag inside the full one, so \"w1\" also matches W/\"w1\", the
                // form a weak tag comes back in.
                if (!sent.empty() && tag.find(sent) != std::string::npos) {
                    response.status = 304;
                    return;
                }
                response.set_content(Song(), "audio/ogg");
            };
        };
        http.server().Get("/song", tagged("\"v1\""));
        http.server().Get("/weak", tagged("W/\"w1\""));
        http.server().Get("/missing", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.status = 404;
            response.set_content("no such song", "text/plain");
        });
        http.server().Get("/broken", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.status = 500;
            response.set_content("server trouble", "text/plain");
        });
        http.server().Get("/empty", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content("", "audio/ogg");
        });
        // Promises 100 bytes, sends 10, hangs up.
        http.server().Get("/cut", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content_provider(100, "audio/ogg", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(Song().data(), 10);
                return false;
            });
        });
        http.Start();
        // This only names the path. Tests that need an older file there write it themselves.
        target = data / "GameData" / "SoundCache" / "song.ogg";
    }

    // Without a key the task neither sends a stored tag nor has a place to keep a new one.
    std::shared_ptr<DownloadFileTask> Download(const std::string& path, std::optional<std::string> etagKey = std::nullopt) {
        return std::make_shared<DownloadFileTask>(http.Url(path), target.string(), std::move(etagKey));
    }
    // Only the target itself, no temporary file, is left in its folder.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        // Iterating over a missing folder would throw, and a failed download may never have made
        // it; that case counts as empty.
        if (!fs::exists(target.parent_path())) return names;
        for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename().string());
        return names;
    }

    LocalHttpServer http;
    fs::path target;
};

// Only whether body is null decides what is checked. Its text is never compared, as the expected
// bytes come from Song().
struct DownloadCase {
    const char* path;
    Result result;
    const char* body; // "song": the target holds the song afterwards; null: it keeps what it had
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.path; }

// FileTaskTest also serves plain TEST_F tests, so the parameter is mixed in here and not in the
// fixture itself.
class DownloadOutcome : public FileTaskTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadOutcome, OnlyAWholeSuccessfulBodyReplacesTheFile) {
    const DownloadCase& c = GetParam();
    // Into a cache folder that does not exist yet.
    EXPECT_EQ(RunToEnd(Download(c.path)), c.result);
    if (c.body) {
        EXPECT_EQ(ReadFile(target), Song());
        EXPECT_THAT(FolderEntries(), ElementsAre("song.ogg"));
    } else {
        // A failure must not leave a temporary file behind either, which the empty folder list
        // shows.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(FolderEntries().empty());
    }
    // Over a file already there.
    WriteFile(target, "old copy");
    EXPECT_EQ(RunToEnd(Download(c.path)), c.result);
    // A 404 or 500 comes with a body of its own, and /cut delivers ten real bytes; none of these
    // may end up in the old file.
    EXPECT_EQ(ReadFile(target), c.body ? Song() : "old copy");
    EXPECT_THAT(FolderEntries(), ElementsAre("song.ogg"));
}

// An empty body fails even with status 200, so it cannot wipe out a good file. The name function
// drops the leading slash, because GoogleTest allows no slash in a test name.
INSTANTIATE_TEST_SUITE_P(Replies, DownloadOutcome,
                         ::testing::Values(DownloadCase{"/song", Result::Success, "song"},
                                           DownloadCase{"/empty", Result::Failed, nullptr},
                                           DownloadCase{"/missing", Result::Failed, nullptr},
                                           DownloadCase{"/broken", Result::Failed, nullptr},
                                           DownloadCase{"/cut", Result::Failed, nullptr}),
                         [](const auto& reply) { return std::string(reply.param.path + 1); });

TEST_F(FileTaskTest, FailureNamesTheAddressAndTheCode) {
    // Drops the lines logged so far, so that the match below can only come from this download.
    LogCapture::Take();
    EXPECT_EQ(RunToEnd(Download("/missing")), Result::Failed);
    EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("TaskManager.DownloadFileTask: Can't load file from '" +
                                                       http.Url("/missing") + "' with code: 404")));
}

TEST_F(FileTaskTest, StoredTagRevalidatesAndANotModifiedReplyIsASuccess) {
    auto task = Download("/song", kEtagKey);
    // The key is made from the address and not from the target path.
    EXPECT_EQ(task->GetKey(), "TaskManager.DownloadFileTask" + http.Url("/song"));
    ASSERT_EQ(RunToEnd(task), Result::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetString(kEtagKey), "\"v1\"");
    EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges()); // saved

    // Different content on disk tells the two replies apart: a 200 would put the song back, while
    // a 304 leaves this text alone.
    WriteFile(target, "local copy");
    ASSERT_EQ(RunToEnd(Download("/song", kEtagKey)), Result::Success); // 304
    EXPECT_EQ(ReadFile(target), "local copy");
    // A request without the header is noted as an empty string, so the first run sent no tag and
    // the second sent the stored one.
    EXPECT_THAT(http.IfNoneMatch("/song"), ElementsAre("", "\"v1\""));
}

TEST_F(FileTaskTest, WeakTagIsStoredAsReceivedAndSentWithoutItsPrefix) {
    ASSERT_EQ(RunToEnd(Download("/weak", kEtagKey)), Result::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetString(kEtagKey), "W/\"w1\"");
    ASSERT_EQ(RunToEnd(Download("/weak", kEtagKey)), Result::Success);
    // The W/ prefix is kept in the preferences and taken off only for the request.
    EXPECT_THAT(http.IfNoneMatch("/weak"), ElementsAre("", "\"w1\""));
}

TEST_F(FileTaskTest, WhatIsSentForAStoredTag) {
    struct Case {
        std::string stored;
        bool fileThere;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"  \"v1\"\t", true, "\"v1\""}, // trimmed
        {"\"v1\"", false, ""}, // no file: no revalidation
        {"\"v1\"\r\nX-Injected: 1", true, ""}, // a control character never reaches a header
        {"", true, ""}, // nothing stored
    };
    for (const Case& c : cases) {
        // Each case starts without a file, or the download of the case before would leave one and
        // the second case would send its tag.
        fs::remove(target);
        if (c.fileThere) WriteFile(target, "local copy");
        // Set anew for each case, since a successful run stores the server's tag over it.
        engine::PlayerPrefs::SetString(kEtagKey, c.stored);
        const int before = http.Count("/song");
        static_cast<void>(RunToEnd(Download("/song", kEtagKey))); // only the request it sends is checked
        // Makes sure that the entry read by back() below belongs to this run and not to an earlier
        // case.
        ASSERT_EQ(http.Count("/song"), before + 1);
        EXPECT_EQ(http.IfNoneMatch("/song").back(), c.sent) << "stored: " << c.stored;
    }
}

// The limit includes the quotes: 254 letters and two quotes make 256 bytes and are stored, 255
// letters make 257 and are not. A refused tag does not fail the download; it only costs the next
// run a full transfer.
TEST_F(FileTaskTest, OnlyAVisibleASCIITagOfAtMost256BytesIsStored) {
    struct Case {
        const char* name;
        std::string received;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"weak", "W/\"w1\"", true},
        {"longest", "\"" + std::string(254, 'a') + "\"", true},
        {"long", "\"" + std::string(255, 'a') + "\"", false},
        {"non-ASCII", "\"caf\xc3\xa9\"", false},
        {"control byte", "\"a\x01z\"", false},
        {"blank inside", "\"a z\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is put together by hand, so control and non-ASCII bytes stand in the header
        // just as the case gives them.
        RawReplyServer server("HTTP/1.1 200 OK\r\nETag: " + c.received + "\r\nContent-Length: " +
                              std::to_string(Song().size()) + "\r\n\r\n" + Song());
        // An older tag shows whether a refused one clears the entry. If \"before\" stayed, the
        // next request would offer a tag that belongs to a file since replaced.
        engine::PlayerPrefs::SetString(kEtagKey, "\"before\"");
        LogCapture::Take();
        ASSERT_EQ(RunToEnd(std::make_shared<DownloadFileTask>(server.Url("/song"), target.string(), kEtagKey)),
                  Result::Success);
        // Not stored means none at all: the next run asks for the whole file.
        EXPECT_EQ(engine::PlayerPrefs::GetString(kEtagKey, "none"), c.stored ? c.received : "none");
        if (!c.stored) {
            EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("Can't store the E-TAG of")));
        }
        // Removing a tag has to be saved just as storing one does, so this holds for both kinds of
        // case.
        EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges());
    }
}

// A file and a stored tag are both there, so only the missing key explains the empty header. Had
// the tag been sent, the server would have answered 304 and the local copy would have stayed.
TEST_F(FileTaskTest, WithoutATagKeyNoTagIsSentOrStored) {
    WriteFile(target, "local copy");
    engine::PlayerPrefs::SetString(kEtagKey, "\"v1\"");
    ASSERT_EQ(RunToEnd(Download("/song")), Result::Success);
    EXPECT_THAT(http.IfNoneMatch("/song"), ElementsAre(""));
    EXPECT_EQ(ReadFile(target), Song());
}

// ---- copies out of the package ----

TEST_F(FileTaskTest, PackageCopyFailsAtOnceOffAndroidOrForADevicePath) {
    struct Case {
        bool android;
        std::string source;
    };
    const std::string zip = (root / "game.apk").string();
    // Each case breaks one condition: the first has a package address but is not on Android, the
    // second is on Android but names a plain path on the device.
    for (const Case& c : {Case{false, "jar:file://" + zip + "!/assets/song.ogg"}, Case{true, (package / "song.ogg").string()}}) {
        ContentPaths::SetAndroid(c.android);
        auto task = std::make_shared<ExtractAndroidResourcesTask>(c.source, target.string());
        EXPECT_EQ(task->GetKey(), "TaskManager.DownloadFileTask" + c.source);
        // The task is driven by hand here, without the manager, so Reset comes before Start.
        task->Reset();
        engine::RunSync(task->Start()); // no request: done in its first step
        EXPECT_TRUE(task->IsDone());
        EXPECT_EQ(task->GetResult(), Result::Failed);
        EXPECT_FALSE(fs::exists(target));
    }
}

// The part before \"!/\" names the archive on disk and the part after it the entry inside, so a
// small zip can stand in for the installed package.
TEST_F(FileTaskTest, PackageCopyOnAndroidReadsTheEntryOfTheApplicationArchive) {
    ContentPaths::SetAndroid(true);
    const std::string apk = (root / "game.apk").string();
    WriteZip(apk, {{"assets/Audio/song.ogg", Song()}});
    EXPECT_EQ(RunToEnd(std::make_shared<ExtractAndroidResourcesTask>("jar:file://" + apk + "!/assets/Audio/song.ogg",
                                                                     target.string())),
              Result::Success);
    EXPECT_EQ(ReadFile(target), Song());
    // An entry the package lacks fails, so that callers fall back to the server.
    EXPECT_EQ(RunToEnd(std::make_shared<ExtractAndroidResourcesTask>("jar:file://" + apk + "!/assets/Audio/none.ogg",
                                                                     (data / "none.ogg").string())),
              Result::Failed);
    EXPECT_FALSE(fs::exists(data / "none.ogg"));
}

// ---- archives ----

class UnzipTest : public TaskTest {
protected:
    // The path is the same on each call and WriteZip truncates it, so a second call in one test
    // replaces the first archive.
    std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string path = (root / "level.zip").string();
        WriteZip(path, entries);
        return path;
    }
    fs::path Dir() const { return data / "unpacked"; }
    // Everything under the data folder, as paths relative to it.
    std::vector<std::string> DataTree() const {
        // Covers all of the data folder and not just the target, so a working folder left beside
        // it shows up too. The names are sorted because directory iteration has no fixed order and
        // ElementsAre compares by position.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(data))
            names.push_back(fs::relative(entry.path(), data).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The fixed seed gives the same bytes on every run. Random bytes hardly shrink when zipped, so an
// archive of them can pass a size limit without coming near the ratio limit.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The empty entry must still become a file, though there is no data to write for it. The full
// listing at the end shows that nothing else stays behind.
TEST_F(UnzipTest, ExtractsEveryEntryUnderItsName) {
    const std::string big(3000, 'x'); // three reads, one frame apart
    auto task = std::make_shared<UnzipFileTask>(Archive({{"a.txt", "alpha"}, {"empty.txt", ""}, {"big.bin", big}}),
                                                Dir().string());
    EXPECT_EQ(task->GetKey(), "TaskManager.UnzipFileTask" + (root / "level.zip").string());
    ASSERT_EQ(RunToEnd(task), Result::Success);
    EXPECT_EQ(ReadFile(Dir() / "a.txt"), "alpha");
    EXPECT_TRUE(fs::is_regular_file(Dir() / "empty.txt"));
    EXPECT_EQ(fs::file_size(Dir() / "empty.txt"), 0u);
    EXPECT_EQ(ReadFile(Dir() / "big.bin"), big);
    EXPECT_THAT(DataTree(), ElementsAre("unpacked", "unpacked/a.txt", "unpacked/big.bin", "unpacked/empty.txt"));
}

TEST_F(UnzipTest, FolderEntriesAreSkippedOrMade) {
    const std::string archive = Archive({{"sub/", ""}, {"sub/b.txt", "beta"}});
    // Skipped folders are not made, so an entry inside one has nowhere to go.
    EXPECT_EQ(RunToEnd(std::make_shared<UnzipFileTask>(archive, Dir().string())), Result::Failed);
    EXPECT_FALSE(fs::exists(Dir() / "sub"));
    EXPECT_EQ(RunToEnd(std::make_shared<UnzipFileTask>(archive, Dir().string(), false)), Result::Success);
    EXPECT_EQ(ReadFile(Dir() / "sub" / "b.txt"), "beta");
}

// A missing archive has a log line of its own, matched in full. A file that is no zip is reported
// through the exception text, of which only the start is fixed.
TEST_F(UnzipTest, MissingOrDamagedArchiveFails) {
    LogCapture::Take();
    EXPECT_EQ(RunToEnd(std::make_shared<UnzipFileTask>((root / "none.zip").string(), Dir().string())), Result::Failed);
    EXPECT_THAT(LogCapture::Take(), Contains("TaskManager.UnzipFileTask: Archive " + (root / "none.zip").string() +
                                             " doesn't exist, skip unpack"));
    WriteFile(root / "bad.zip", "not an archive at all");
    EXPECT_EQ(RunToEnd(std::make_shared<UnzipFileTask>((root / "bad.zip").string(), Dir().string())), Result::Failed);
    EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("TaskManager.UnzipFileTask: Exception during task execution: ")));
}

// Archives that must leave nothing: what the task logs, with the archive's limits.
struct RefusedArchive {
    const char* name;
    // Called when the test runs, as the path lies in a test folder that is not known when the
    // cases are registered.
    std::function<void(const std::string& path)> make;
    platform::ArchiveLimits limits;
    // Matched as the start of the reason, so a case can leave out a varying tail, such as the
    // archive's own size in the ratio case.
    std::string reason;
};

void PrintTo(const RefusedArchive& refused, std::ostream* out) { *out << refused.name; }

// The same text is used to write the entry and to find it again in the file. The flip hits byte
// 1500, where 's' (0x73) becomes 0x29, so the check sum no longer fits.
const std::string kDamagedSong(3000, 's');

class RefusedArchives : public UnzipTest, public ::testing::WithParamInterface<RefusedArchive> {};

// In each case a.txt is a good entry that comes before the bad one. Since the folder still holds
// \"old alpha\" afterwards, good entries must not reach it until the whole archive has been read.
TEST_P(RefusedArchives, FailWithTheReasonAndLeaveTheFolderAsItWas) {
    const std::string path = (root / "level.zip").string();
    GetParam().make(path);
    // A folder from an earlier extraction: neither replaced nor added to.
    WriteFile(Dir() / "a.txt", "old alpha");
    WriteFile(Dir() / "keep.txt", "kept");
    LogCapture::Take();
    auto task = std::make_shared<UnzipFileTask>(path, Dir().string());
    task->SetLimits(GetParam().limits);
    EXPECT_EQ(RunToEnd(task), Result::Failed);
    // Both matchers apply to the same line, so the reason and the promise that nothing was
    // extracted have to be logged together.
    EXPECT_THAT(LogCapture::Take(), Contains(AllOf(StartsWith("TaskManager.UnzipFileTask: Can't unpack '" + path +
                                                              "': " + GetParam().reason),
                                                   EndsWith("; nothing was extracted"))));
    EXPECT_THAT(DataTree(), ElementsAre("unpacked", "unpacked/a.txt", "unpacked/keep.txt"));
    EXPECT_EQ(ReadFile(Dir() / "a.txt"), "old alpha");

    // Into a folder that is not there yet, nothing at all is left.
    fs::remove_all(Dir());
    task = std::make_shared<UnzipFileTask>(path, Dir().string());
    // Limits belong to a task, so the new one needs them set again.
    task->SetLimits(GetParam().limits);
    EXPECT_EQ(RunToEnd(task), Result::Failed);
    // GoogleTest evaluates the streamed part only on failure, when the tree has at least one
    // entry, so front() is never called on an empty list.
    EXPECT_TRUE(DataTree().empty()) << DataTree().front();
}

constexpr std::uint64_t kMiB = 1 << 20;

// Each case trips one limit and stays far from the other. The size case holds 70005 bytes against
// 65536 but barely compresses; the zeros come to 262149 bytes, far below 256 MiB, yet shrink to
// well under a hundredth of that.
INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedArchives,
    ::testing::Values(
        RefusedArchive{"OverTheSizeLimit",
                       [](const std::string& path) { WriteZip(path, {{"a.txt", "alpha"}, {"model.bin", RandomBytes(70000)}}); },
                       {64 * 1024, 100},
                       "it holds more than 65536 bytes"},
        RefusedArchive{"OverTheRatio",
                       [](const std::string& path) { WriteZip(path, {{"a.txt", "alpha"}, {"zeros.bin", std::string(256 * 1024, '\0')}}); },
                       {256 * kMiB, 100},
                       "it holds more than 100 times its own size of "},
        // Claims 10 bytes; the limit counts what is written.
        RefusedArchive{"LyingAboutItsSize",
                       [](const std::string& path) {
                           WriteZip(path, {{"a.txt", "alpha"}, {"model.bin", RandomBytes(70000)}});
                           // Patched after the archive is closed, as libzip writes the true size.
                           // Both headers then say 10 while 70000 bytes come out, so a check of
                           // the declared size alone would let the entry through.
                           DeclareUncompressedSize(path, "model.bin", 10);
                       },
                       {64 * 1024, 100},
                       "it holds more than 65536 bytes"},
        RefusedArchive{"CorruptEntryAfterGoodOnes",
                       [](const std::string& path) {
                           // Stored without compression, because DamageStoredData has to find the
                           // plain text in the file. The damaged entry is last, so two good ones
                           // are read before the error.
                           WriteZip(path, {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"song.ogg", kDamagedSong}}, true);
                           DamageStoredData(path, kDamagedSong);
                       },
                       {256 * kMiB, 100},
                       "can't read entry: CRC error"},
        RefusedArchive{"FileEntryNamingAFolder",
                       [](const std::string& path) { WriteZip(path, {{"a.txt", "alpha"}, {"sub/.", "beta"}}); },
                       {256 * kMiB, 100},
                       "entry 'sub/.' does not name a file"}),
    [](const ::testing::TestParamInfo<RefusedArchive>& refused) { return refused.param.name; });

TEST_F(UnzipTest, WholeArchiveReplacesItsFilesInAFolderAndKeepsTheOthers) {
    const std::string path = Archive({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});
    WriteFile(Dir() / "a.txt", "old alpha");
    WriteFile(Dir() / "keep.txt", "kept");
    // The archive has no folder entry for sub and the task is not asked to make folders, so it has
    // to exist beforehand.
    fs::create_directories(Dir() / "sub");
    ASSERT_EQ(RunToEnd(std::make_shared<UnzipFileTask>(path, Dir().string())), Result::Success);
    EXPECT_THAT(DataTree(), ElementsAre("unpacked", "unpacked/a.txt", "unpacked/keep.txt", "unpacked/sub",
                                        "unpacked/sub/b.txt"));
    EXPECT_EQ(ReadFile(Dir() / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(Dir() / "sub" / "b.txt"), "beta");
}

// Going by the 3000 bytes that take three reads, 5000 cannot be done in two frames, so the pause
// falls in the middle. Resuming starts the extraction afresh, since the pause has removed what was
// written.
TEST_F(UnzipTest, StoppedExtractionLeavesNothing) {
    auto task = std::make_shared<UnzipFileTask>(Archive({{"a.txt", "alpha"}, {"big.bin", std::string(5000, 'x')}}),
                                                Dir().string());
    Manager().AddTask(task);
    Frames(2); // part of big.bin is written
    Manager().Pause();
    Frames(1);
    EXPECT_TRUE(DataTree().empty()) << DataTree().front();
    Manager().Resume();
    // The content is read as soon as the name exists, so big.bin may appear under its final name
    // only once it is whole.
    ASSERT_TRUE(StepUntil([&] { return fs::exists(Dir() / "big.bin"); }));
    EXPECT_EQ(ReadFile(Dir() / "big.bin"), std::string(5000, 'x'));
}

TEST(UnzipLimits, ComeFromTheSettingsOrTheirDefaults) {
    const auto limits = [](const std::string& text) {
        return platform::ArchiveLimits::FromSettings(platform::Settings::Parse(text, "test"));
    };
    EXPECT_EQ(limits("").maxBytes, 256 * kMiB);
    EXPECT_EQ(limits("").maxRatio, 100u);
    EXPECT_EQ(limits("archive.max_extracted_mib = 3\narchive.max_ratio = 20\n").maxBytes, 3 * kMiB);
    EXPECT_EQ(limits("archive.max_extracted_mib = 3\narchive.max_ratio = 20\n").maxRatio, 20u);
    // Zero, negative and unreadable values fall back to the defaults; none of them turns a limit
    // off or sets it to nothing.
    for (const char* bad : {"0", "-4", "lots"}) {
        const std::string text = std::string("archive.max_extracted_mib = ") + bad + "\narchive.max_ratio = " + bad;
        EXPECT_EQ(limits(text).maxBytes, 256 * kMiB) << bad;
        EXPECT_EQ(limits(text).maxRatio, 100u) << bad;
    }
}

class ZipSlip : public UnzipTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ZipSlip, EntryLeadingOutsideTheFolderRefusesTheArchive) {
    std::string name = GetParam();
    // The absolute path depends on the test's root folder, which is unknown when the names are
    // listed, so a marker takes its place.
    if (name == "<absolute>") name = (root / "outside" / "abs.txt").string();
    EXPECT_FALSE(UnzipFileTask::IsSafeEntryName(name));
    // The good entry comes first, so its absence afterwards shows that the names are checked
    // before the first write.
    const std::string archive = Archive({{"good.txt", "fine"}, {name, "evil"}});
    EXPECT_EQ(RunToEnd(std::make_shared<UnzipFileTask>(archive, Dir().string(), false)), Result::Failed);
    EXPECT_FALSE(fs::exists(Dir() / "good.txt")); // refused before anything was written
    // Searches from the root and not only the data folder, because an entry that gets out would
    // land outside it.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(ReadFile(entry.path()), "evil") << entry.path();
}

// Backslashes and drive prefixes are refused on this platform as well, though only Windows reads
// them as paths. \"sub/../../evil.txt\" goes down one folder and up two, so it ends outside.
INSTANTIATE_TEST_SUITE_P(Names, ZipSlip,
                         ::testing::Values("../evil.txt", "sub/../../evil.txt", "..", "<absolute>", "C:evil.txt",
                                           "..\\evil.txt", "sub\\..\\..\\evil.txt"));

// Two dots matter only as a whole path part: \"..d.txt\" and \"e..f\" are plain names, and
// \"./c.txt\" stays in the folder.
TEST(UnzipNames, OrdinaryNamesAreSafe) {
    for (const char* name : {"a.txt", "sub/b.txt", "sub/", "./c.txt", "..d.txt", "e..f", "song.ogg"})
        EXPECT_TRUE(UnzipFileTask::IsSafeEntryName(name)) << name;
}

// ---- a download in a chain, paused and resumed ----

TEST_F(FileTaskTest, PausedDownloadLeavesNoFileAndRunsAgainOnResume) {
    // Set up before the task is added, so that no completion can be missed.
    Completions done(Manager());
    auto chain = std::make_shared<TaskManager::Tasks::SequentialTask>(Download("/song"));
    Manager().AddTask(chain);
    Manager().Pause(); // before the transfer could end
    Frames(1);
    // A pause is not an end: the chain reports nothing until the download has run again after
    // Resume.
    EXPECT_EQ(done.size(), 0u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(FolderEntries().empty());
    Manager().Resume();
    ASSERT_TRUE(StepUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done.entries[0].result, Result::Success);
    EXPECT_EQ(ReadFile(target), Song());
}

// ---- large downloads on the disk ----

// The whole answer of a server sending a level package.
std::string PackageReply(const std::string& body) {
    // Content-Length is taken from the body itself, so a short file can only come from the
    // receiving side.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(FileTaskTest, ALargeDownloadIsWholeUnderItsNameAndAloneInItsFolder) {
    // 3 * 1048576 + 4321 makes 3150049 bytes.
    const std::string body = RandomBytes(3 * kMiB + 4321); // whole blocks of the writer and a part block
    RawReplyServer server(PackageReply(body));
    const fs::path levelPackage = target.parent_path() / "level1.bin";
    WriteFile(levelPackage, "old copy");
    ASSERT_EQ(RunToEnd(std::make_shared<DownloadFileTask>(server.Url("/level1.bin"), levelPackage.string())),
              Result::Success);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of random bytes on a
    // mismatch.
    EXPECT_TRUE(ReadFile(levelPackage) == body) << "the file holds " << fs::file_size(levelPackage) << " bytes";
    EXPECT_THAT(FolderEntries(), ElementsAre("level1.bin"));
}

// Sets the hard limit along with the soft one, and an ordinary process cannot raise that again.
// Call it only in a process that is about to end, as the death test below does.
void LimitFileSize(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The file-size limit stands in for a full disk: the real writes come up short, then fail.
TEST_F(FileTaskTest, FullDiskFailsTheDownloadWithTheReasonAndKeepsTheOldFile) {
    // The servers run threads, and a plain fork copies only the calling one. This style starts the
    // test program anew for the child instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string body = RandomBytes(3 * kMiB + 4321);
    const fs::path levelPackage = target.parent_path() / "level1.bin";
    // The limit of 1.5 MiB is less than half the body, so writing fails part way. EXPECT_EXIT
    // matches against the child's stderr, which is why the captured log lines are printed there.
    // Exit code 0 stands for the expected failure, and any other result gives 1.
    EXPECT_EXIT(
        {
            RawReplyServer server(PackageReply(body));
            WriteFile(levelPackage, "old copy");
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of ending the game
            LimitFileSize(kMiB + kMiB / 2);
            LogCapture::Take();
            const Result result =
                RunToEnd(std::make_shared<DownloadFileTask>(server.Url("/level1.bin"), levelPackage.string()));
            for (const std::string& line : LogCapture::Take()) std::fprintf(stderr, "%s\n", line.c_str());
            std::_Exit(result == Result::Failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "WebRequest: Can't write '" + levelPackage.string() + "': File too large");
    // The child wrote the old copy, so these checks in the parent read what it left on disk after
    // it ended.
    EXPECT_EQ(ReadFile(levelPackage), "old copy");
    EXPECT_THAT(FolderEntries(), ElementsAre("level1.bin"));
}

} // namespace
} // namespace taskstest
