/*
 * Gives frontend tests a private, repeatable environment and the helpers to fill it. SetUp creates
 * a package and a data folder named after the test, points the content paths at them and resets
 * the process-wide singletons; TearDown undoes this after the engine is gone. The content host is
 * a local port, closed by default, which SilenceServer swaps for one that accepts connections and
 * never answers. Other helpers write files and songs, build a catalogue and step the engine until
 * a condition holds.
 */
#include "FrontendTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "caching/CacheManager.h"
#include "common/LogCapture.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "engine/PlayerPrefs.h"
#include "platform/audio/AudioSystem.h"
#include "tools/demo/OggVorbisWriter.h"

namespace frontendtest {
namespace {

// A local port with nothing behind it, or (listening) one whose connections wait forever.
int OpenLocalPort(bool listening, int* port) {
    // The address below leaves the port at 0, so bind picks a free one and getsockname reads back
    // which it was.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || (listening && ::listen(fd, 8) != 0)) {
        ADD_FAILURE() << "Can't open a local port";
    }
    *port = ntohs(address.sin_port);
    if (!listening) {
        ::close(fd);
        // A negative value means there is nothing to close, matching the check in TearDown.
        return -1;
    }
    // The caller owns the descriptor. Nobody calls accept on it: the system completes the
    // connection and the client then waits for a reply.
    return fd;
}

} // namespace

std::filesystem::path SongFixture() {
    // A quarter of a second of a quiet tone, written once per process into the build's scratch folder.
    static const std::filesystem::path path = [] {
        const char* scratch = std::getenv("PLEXA_TEST_TMP");
        const std::filesystem::path folder = std::filesystem::path(scratch ? scratch : "/tmp") / "frontend_fixtures";
        std::filesystem::create_directories(folder);
        // One file per test process: ctest runs the tests side by side, each in a process of its own.
        std::filesystem::path song = folder / ("preview_" + std::to_string(::getpid()) + ".ogg");
        // 11025 samples a second divided by 4 gives 2756 samples.
        std::vector<float> samples(11025 / 4);
        // Advancing 0.06 radians per sample at 11025 samples a second makes a tone of about 105
        // Hz.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.06f);
        if (!demo::WriteOggVorbis(song.string(), samples, demo::OggVorbisSettings{.channels = 1, .frequency = 11025}))
            ADD_FAILURE() << "Can't write the song fixture " << song;
        return song;
    }();
    return path;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are handed to the
    // file before the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Ids start at 1, so a count of 3 gives levels 1 to 3 with sources song1 to song3; a count of 0
// gives an empty catalogue.
Levels NumberedLevels(int count) {
    Levels levels;
    for (int id = 1; id <= count; ++id) {
        LevelData level;
        level.id = id;
        level.name = "Level " + std::to_string(id);
        level.source = "song" + std::to_string(id);
        level.cover = "https://cdn.example/covers/" + std::to_string(id) + ".png";
        levels.levels.push_back(level);
    }
    return levels;
}

// Plain substring match that keeps the order of the lines; an empty text matches them all.
std::vector<std::string> LoggedWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

void FrontendTest::SetUp() {
    const char* base = std::getenv("PLEXA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would turn into nested folders:
    // "A/B.C/0" becomes "A_B.C_0".
    std::replace(name.begin(), name.end(), '/', '_');
    root = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / "frontend" / name;
    // Clears what an interrupted earlier run of the same test may have left.
    std::filesystem::remove_all(root);
    package = root / "package";
    data = root / "data";
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(data);
    ContentPaths::SetContentFolder(package.string());
    ContentPaths::SetDataFolder(data.string());
    ContentPaths::SetAndroid(false);
    // Preferences are kept in memory, so nothing a test stores reaches the next one.
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    JsonHandler::GetInstance().Reset();
    int port = 0;
    // The result can be dropped, because the socket has already been closed again.
    OpenLocalPort(false, &port);
    ContentPaths::SetCdnHost("http://127.0.0.1:" + std::to_string(port));
    Caching::CacheManager::ResetForTests();
    platform::AudioSystem::Instance().SetBackend(nullptr);
    // Comes last, so lines logged during the setup are taken out as well.
    LogCapture::Take();
}

void FrontendTest::TearDown() {
    // Must go first: work still queued in the engine could otherwise use the singletons and
    // folders cleared below.
    engine.reset(); // the task queue goes with its engine
    if (silentServer >= 0) ::close(silentServer);
    JsonHandler::GetInstance().Reset();
    Caching::CacheManager::ResetForTests();
    // With an error code remove_all reports problems instead of throwing, so a failed cleanup
    // doesn't fail the test. The shared song lies in a different folder and stays.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void FrontendTest::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine->Step(dt);
}

// Checks before each step, so a condition that already holds costs no frame. It gives up after
// 5000 frames, which with the pauses is at least ten seconds of real time.
bool FrontendTest::StepUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        engine->Step(kFrame);
        // Gives background threads real time to finish; stepping alone only advances the engine's
        // clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last step may have been the one that fulfilled it.
    return condition();
}

void FrontendTest::UseCatalogue(Levels levels) { JsonHandler::GetInstance().SetData(std::move(levels)); }

std::string FrontendTest::PackageSong(const LevelData& level) {
    const std::filesystem::path path = std::filesystem::path(JsonHandler::assetAudioPath()) / JsonHandler::SongFileName(level.source);
    std::filesystem::create_directories(path.parent_path());
    // Overwriting lets the same song be packaged twice without an error.
    std::filesystem::copy_file(SongFixture(), path, std::filesystem::copy_options::overwrite_existing);
    // Asks the code under test where it finds the song; an empty string means that it didn't.
    return LevelDataExt::GetSoundPath(level).value_or("");
}

void FrontendTest::SilenceServer() {
    int port = 0;
    // Kept in the fixture so that the port stays open for the rest of the test; TearDown closes
    // it.
    silentServer = OpenLocalPort(true, &port);
    ContentPaths::SetCdnHost("http://127.0.0.1:" + std::to_string(port));
}

} // namespace frontendtest
