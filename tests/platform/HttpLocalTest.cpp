// Web requests for files on the device: "file://" paths and entries inside a zip package.
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestFiles.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "platform/http/WebRequest.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WebRequest;

// Loads files and zip entries through WebRequest without a server, into memory or into an output
// file, and checks the status, error text and bytes that come back. The fixture writes a song and
// a small package into its own folder before each test, and Load sends a request and waits for it.
// The missing cases reuse that fixture through a parameterised subclass.
const std::string& Song() { return audiotest::SongBytes(); }
const std::string kPresets = R"({"levels":[]})";

using testfiles::FileNames;
using testfiles::ReadFile;
using testfiles::WriteFile;

// An empty outputFile leaves the body in memory. The wait gives up after 30000 sleeps of 1 ms, so
// at least 30 s, and the request is returned even if it is still running; that is why tests check
// isDone themselves.
std::shared_ptr<WebRequest> Load(const std::string& url, const std::string& outputFile = "") {
    auto request = WebRequest::Get(url);
    if (!outputFile.empty()) request->SetOutputFile(outputFile);
    request->Send();
    for (int i = 0; i < 30000 && !request->isDone(); ++i) std::this_thread::sleep_for(1ms);
    return request;
}

// A package with the songs and the catalogue where the Android package keeps them, and a
// folder to copy them out to.
class HttpLocalTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "Sound Cache");
        fs::create_directories(root_ / "Audio");
        WriteFile(root_ / "Audio" / "level 1.ogg", Song());
        package_ = (root_ / "base.apk").string();
        MakePackage();
    }

    void MakePackage() {
        int error = 0;
        // ZIP_TRUNCATE starts from an empty archive even if the file already exists.
        zip_t* archive = zip_open(package_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        // The lambda returns nothing because the ASSERT macros need a void function to return
        // from.
        const auto add = [&](const char* entry, const std::string& contents) {
            // The last argument 0 tells libzip not to free the buffer, which belongs to the
            // string.
            zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
            ASSERT_NE(source, nullptr);
            ASSERT_GE(zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE), 0);
        };
        add("assets/Audio/level1.ogg", Song());
        add("assets/Preset/Preset.json", kPresets);
        ASSERT_EQ(zip_close(archive), 0); // the buffers are read here, while still alive
    }

    // "!/" divides the package path from the entry name, so an entry is given without a leading
    // slash.
    std::string Jar(const std::string& entry) const { return "jar:file://" + package_ + "!/" + entry; }
    std::string Cache(const std::string& name) const { return (root_ / "Sound Cache" / name).string(); }

    TestFolder folder_;
    // Initialised from folder_, so it has to stay declared after it.
    fs::path root_ = folder_.Path();
    std::string package_;
};

TEST_F(HttpLocalTest, FileAddressReadsTheFileFromDisk) {
    // The space in the name goes into the address unescaped.
    auto request = Load("file://" + (root_ / "Audio" / "level 1.ogg").string());
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->isNetworkError());
    EXPECT_FALSE(request->isHttpError());
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), Song());
    EXPECT_EQ(request->downloadedBytes(), Song().size());
}

TEST_F(HttpLocalTest, PackageEntryIsReadFromTheArchive) {
    auto song = Load(Jar("assets/Audio/level1.ogg"));
    EXPECT_EQ(song->responseCode(), 200);
    EXPECT_FALSE(song->isNetworkError());
    EXPECT_EQ(song->text(), Song());

    auto presets = Load(Jar("assets/Preset/Preset.json"));
    EXPECT_EQ(presets->text(), kPresets);
}

TEST_F(HttpLocalTest, CopiesOutOfThePackageAndTheDiskReplaceTheTarget) {
    // Old content that differs from the song shows that the copy replaces the file.
    WriteFile(Cache("level1.ogg"), "old");
    auto fromPackage = Load(Jar("assets/Audio/level1.ogg"), Cache("level1.ogg"));
    EXPECT_FALSE(fromPackage->isNetworkError());
    EXPECT_EQ(ReadFile(Cache("level1.ogg")), Song());

    auto fromDisk = Load("file://" + (root_ / "Audio" / "level 1.ogg").string(), Cache("level 1.ogg"));
    EXPECT_FALSE(fromDisk->isNetworkError());
    EXPECT_EQ(ReadFile(Cache("level 1.ogg")), Song());
    // The exact listing also proves that no temporary file stays behind. A space sorts before '1',
    // hence the order.
    EXPECT_EQ(FileNames(root_ / "Sound Cache"), (std::vector<std::string>{"level 1.ogg", "level1.ogg"}));
}

// The cases are built before any fixture exists, so the folder can't be written into the address
// yet and a placeholder takes its place.
struct MissingCase {
    const char* name;
    std::string address; // "{root}" stands for the test's folder
};
// GoogleTest finds this by argument type and prints the address when a case fails.
void PrintTo(const MissingCase& missing, std::ostream* out) { *out << missing.address; }

class HttpLocalMissingTest : public HttpLocalTest, public ::testing::WithParamInterface<MissingCase> {};

// Whatever is missing, the request fails like a network error with a "Can't" text, and a copy
// leaves the cache as it was.
TEST_P(HttpLocalMissingTest, FailsLikeANetworkErrorAndKeepsTheTarget) {
    std::string address = GetParam().address;
    // 6 is the length of "{root}". Each address must contain it: otherwise find gives npos and
    // replace throws std::out_of_range.
    address.replace(address.find("{root}"), 6, root_.string());
    WriteFile(Cache("level1.ogg"), "old");

    // The empty output keeps the body in memory; the second one aims at the file that already
    // holds "old".
    for (const std::string& output : {std::string(), Cache("level1.ogg")}) {
        SCOPED_TRACE(output.empty() ? "to memory" : "to a file");
        auto request = Load(address, output);
        ASSERT_TRUE(request->isDone());
        EXPECT_TRUE(request->isNetworkError());
        EXPECT_FALSE(request->isHttpError());
        EXPECT_EQ(request->responseCode(), 0);
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        EXPECT_EQ(request->error().rfind("Can't", 0), 0u) << request->error();
        EXPECT_TRUE(request->data().empty());
    }
    EXPECT_EQ(ReadFile(Cache("level1.ogg")), "old");
    EXPECT_EQ(FileNames(root_ / "Sound Cache"), std::vector<std::string>{"level1.ogg"});
}

// NotAPackage names a file that exists but is no zip archive, and NoEntryInAddress lacks the "!/"
// part. The names become test name suffixes, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HttpLocalMissingTest,
    ::testing::Values(MissingCase{"MissingFile", "file://{root}/Audio/level 2.ogg"},
                      MissingCase{"FolderInsteadOfFile", "file://{root}/Audio"},
                      MissingCase{"MissingEntry", "jar:file://{root}/base.apk!/assets/Audio/level2.ogg"},
                      MissingCase{"MissingPackage", "jar:file://{root}/other.apk!/assets/Audio/level1.ogg"},
                      MissingCase{"NotAPackage", "jar:file://{root}/Audio/level 1.ogg!/assets/Audio/level1.ogg"},
                      MissingCase{"NoEntryInAddress", "jar:file://{root}/base.apk"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
