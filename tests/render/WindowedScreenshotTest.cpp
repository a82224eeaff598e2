// The game's own windowed screenshot, taken twice with the same arguments: the same frame
// must give the same picture, whatever the sound device's clock does meanwhile.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// The game and its demo content sit beside the tests in the build folder.
fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

int RunGame(const std::vector<std::string>& args, const fs::path& folder) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (folder / "log.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()); // anything it writes stays in the folder
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using testfiles::ReadFile;

// The build's content with every address of this machine in its settings and catalogues on
// port 0, where nothing can listen: a content server running beside the test is never asked
// for the catalogue, the blades or their icons.
fs::path ContentWithoutServers(const fs::path& build, const fs::path& folder) {
    const fs::path content = build / "content";
    const std::regex local(R"(http://127\.0\.0\.1:[0-9]+)");
    for (auto it = fs::recursive_directory_iterator(content); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), content);
        if (relative == "server") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) continue;
        const std::string extension = it->path().extension().string();
        if (extension == ".json" || extension == ".ini")
            testfiles::WriteFile(folder / relative, std::regex_replace(ReadFile(it->path()), local, "http://127.0.0.1:0"));
        else {
            fs::create_directories((folder / relative).parent_path());
            fs::copy_file(it->path(), folder / relative);
        }
    }
    return folder;
}

TEST(WindowedScreenshot, SameFrameGivesTheSameBytesOnEveryRun) {
    const fs::path build = BuildFolder();
    const fs::path game = build / "app" / "plexa";
    if (!fs::exists(game)) GTEST_SKIP() << "the game is not built beside the tests";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0); // a silent device that still runs its own clock
    // Under the address sanitizer the GL driver's own allocations at exit would count as leaks.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const TestFolder work;
    const fs::path content = ContentWithoutServers(build, work / "content");

    std::vector<std::string> pictures;
    for (int run = 0; run < 2; ++run) {
        const fs::path folder = work / ("run" + std::to_string(run));
        fs::create_directories(folder / "data");
        const fs::path shot = folder / "frame.png";
        // Deep enough into the level that notes are on the track and the song has played a while:
        // 2.5 s in long frames, so that few frames need drawing.
        const int code = RunGame({game.string(), "--level", "1", "--autoplay", "--content-dir", content.string(),
                                  "--data-dir", (folder / "data").string(), "--dt", "0.05", "--screenshot", shot.string(),
                                  "--at-frame", "50"},
                                 folder);
        if (code != 0 && ReadFile(folder / "log.txt").find("Can't") != std::string::npos &&
            ReadFile(folder / "log.txt").find("window") != std::string::npos)
            GTEST_SKIP() << "no window can be opened on this machine";
        ASSERT_EQ(code, 0) << ReadFile(folder / "log.txt");
        pictures.push_back(ReadFile(shot));
        ASSERT_FALSE(pictures.back().empty());
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "two runs of the same frame drew different pictures";
}

} // namespace
