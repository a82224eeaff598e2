/*
 * Tests SystemVolume with an unreachable sound server, with values set directly, and with a
 * private PulseAudio server that the test starts itself. Following a server happens in the
 * background, so those tests poll with a time limit instead of checking straight after Start.
 * Subscribers, by contrast, hear of changes only when Engine::Step runs. SystemVolume is static
 * state shared by the whole process, so the fixture resets it before and after each test.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "platform/audio/SystemVolume.h"

extern char** environ;

namespace {

using platform::SystemVolume;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Tests the condition before the clock, so one that already holds succeeds at once. It runs every
// 10 ms and may have side effects, as Failures() does.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class SystemVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first, so anything it logs is thrown away by Take as well.
        SystemVolume::Reset();
        LogCapture::Take();
    }
    void TearDown() override { SystemVolume::Reset(); }

    // Failure lines logged so far, kept across calls.
    const std::vector<std::string>& Failures() {
        // TakeFailures empties the log, so a polling loop would lose the very line it waits for
        // unless lines are collected here.
        for (auto& line : LogCapture::TakeFailures()) failures.push_back(std::move(line));
        return failures;
    }
    std::vector<std::string> failures;
};

TEST_F(SystemVolumeTest, WithoutASoundServerTheVolumeIsOneAfterOneLine) {
    // The process id makes it practically certain that no such socket exists.
    const std::string server = "unix:/nonexistent-plexa-" + std::to_string(::getpid()) + "/native";
    SystemVolume::Start(server);
    ASSERT_TRUE(WaitFor([&] { return !Failures().empty(); }));
    SystemVolume::Start(server); // already started: nothing new
    // Gives a second attempt time to log, so that the count of one means something.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(Failures().size(), 1u) << ::testing::PrintToString(Failures());
    // The text in the brackets is the reason for the failure and may vary, so only the start and
    // end are compared.
    EXPECT_THAT(Failures()[0], ::testing::StartsWith("SystemVolume: Can't follow the system volume: the sound server at '" +
                                                     server + "' can't be reached ("));
    EXPECT_THAT(Failures()[0], ::testing::EndsWith("); it stays at 100%"));
    EXPECT_EQ(SystemVolume::Current(), 1.0f);
    EXPECT_FALSE(SystemVolume::Following());
}

TEST_F(SystemVolumeTest, TheSetterClampsAndTheChangeIsHeardOnTheMainThreadAtTheNextFrame) {
    engine::Engine engine;
    std::vector<float> heard;
    SystemVolume::Changed().Subscribe([&](float volume) { heard.push_back(volume); });

    SystemVolume::Set(0.4f);
    // Current() changes at once; only the notification waits for the frame.
    EXPECT_EQ(SystemVolume::Current(), 0.4f);
    EXPECT_THAT(heard, IsEmpty()) << "not before the next frame";
    engine.Step(1.0f / 60.0f);
    EXPECT_THAT(heard, ElementsAre(0.4f));

    SystemVolume::Set(0.4f); // no change
    SystemVolume::Set(1.7f);
    SystemVolume::Set(-0.5f);
    engine.Step(1.0f / 60.0f);
    // 0.4 again adds nothing, 1.7 is clamped to 1 and -0.5 to 0. Both changes arrive in one frame,
    // in order, and are not merged into the last.
    EXPECT_THAT(heard, ElementsAre(0.4f, 1.0f, 0.0f));
    EXPECT_EQ(SystemVolume::Current(), 0.0f);
}

// A sound server of the test's own, when the machine has one to start (the server package is
// not among the game's dependencies).
class SoundServer {
public:
    SoundServer() {
        // mkdtemp writes the final name over the X's, so this must be a writable array. If it
        // fails, pid_ stays 0 and running() is false.
        char folder[] = "/tmp/plexa-pulse-XXXXXX";
        if (!::mkdtemp(folder)) return;
        folder_ = folder;
        socket_ = folder_ + "/native";
        const std::string runtime = "PULSE_RUNTIME_PATH=" + folder_;
        const std::string home = "HOME=" + folder_;
        const std::string protocol = "--load=module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
        // --daemonize=no keeps the server a direct child, so pid_ is the process to stop. -n skips
        // the default setup, which leaves a null sink as the only output, so no sound hardware is
        // needed. An idle time of -1 keeps the server up while no client is connected.
        std::vector<std::string> args = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                                         "--load=module-null-sink", protocol};
        std::vector<char*> argv;
        // The pointers refer to the strings in args, so args must not change before the spawn. The
        // list has to end with a null pointer; the same goes for envp.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // A complete environment of its own, so the user's PulseAudio settings and runtime folder
        // stay out of it.
        std::vector<std::string> env = {runtime, home, "XDG_RUNTIME_DIR=" + folder_, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        // The socket file is the sign that clients can connect. If it is missing after 10 s the
        // child is stopped, which puts pid_ back to 0.
        if (pid_ && !WaitFor([&] { return std::filesystem::exists(socket_); }, 10s)) Kill();
    }
    ~SoundServer() {
        // The server goes first, so it can't write to the folder while it is being removed. The
        // error_code form keeps remove_all from throwing in a destructor.
        Kill();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    bool running() const { return pid_ != 0; }
    std::string address() const { return "unix:" + socket_; }
    // Runs the server's command-line client against it; whether it succeeded.
    bool Control(const std::vector<std::string>& words) const {
        std::string command = "PULSE_SERVER=" + address() + " pactl";
        // Each word is quoted, so the shell hands names such as @DEFAULT_SINK@ over unchanged.
        for (const auto& word : words) command += " '" + word + "'";
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

private:
    void Kill() {
        // Needed because kill() with pid 0 signals the caller's whole process group, this test
        // included. It also makes a second Kill() harmless.
        if (!pid_) return;
        ::kill(pid_, SIGTERM);
        // Waits until the child has ended and collects it, so no zombie remains.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }
    std::string folder_;
    std::string socket_;
    pid_t pid_ = 0;
};

bool OnPath(const char* program) {
    // "command" is built into the shell, so the lookup has to go through std::system.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(SystemVolumeTest, FollowsTheDefaultOutputOfARunningServer) {
    if (!OnPath("pulseaudio") || !OnPath("pactl")) GTEST_SKIP() << "no sound server to start on this machine";
    SoundServer server;
    if (!server.running()) GTEST_SKIP() << "the sound server did not start";

    SystemVolume::Start(server.address());
    // Waits for the connection first, so that the 40% below is seen as a change while following.
    ASSERT_TRUE(WaitFor([] { return SystemVolume::Following(); })) << ::testing::PrintToString(Failures());
    ASSERT_TRUE(server.Control({"set-sink-volume", "@DEFAULT_SINK@", "40%"}));
    // The server stores volume as an integer on its own scale, so 40% need not come back as
    // exactly 0.4.
    EXPECT_TRUE(WaitFor([] { return std::fabs(SystemVolume::Current() - 0.4f) < 0.01f; })) << SystemVolume::Current();
    ASSERT_TRUE(server.Control({"set-sink-mute", "@DEFAULT_SINK@", "1"}));
    // Muting leaves the sink's volume at 40%, yet Current() must report exactly 0.
    EXPECT_TRUE(WaitFor([] { return SystemVolume::Current() == 0.0f; })) << "a muted output is silent";
    EXPECT_THAT(Failures(), IsEmpty());
}

} // namespace
