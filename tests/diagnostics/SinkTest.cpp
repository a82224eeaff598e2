/*
 * Tests the places where log lines and asset requests end up: the debug console behind MockLogger,
 * and Java static methods behind AndroidLogger and AndroidNativeUtils. Console tests swap the
 * console's output function and put the old one back at the end. Bridge tests install a
 * RecordingBridge that writes down open, call and release as text, so one comparison checks the
 * class, the arguments and the order of steps. Both the output and the bridge are process-wide, so
 * a test that changes them has to restore or clear them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/AndroidLogger.h"
#include "diagnostics/AndroidNativeUtils.h"
#include "diagnostics/DebugConsole.h"
#include "diagnostics/JavaBridge.h"
#include "diagnostics/MockLogger.h"

namespace {

// Captures the debug console's lines for the length of a test.
class ConsoleCapture {
public:
    ConsoleCapture() {
        // The lambda keeps this, so the object must stay in place while the capture is active. The
        // swap happens in the constructor's body, when lines_ already exists and can take a line.
        previous_ = DebugConsole::SetOutput([this](std::string_view line) { lines_.emplace_back(line); });
    }
    // The old output returns before lines_ is destroyed, so no later line is written into a dead
    // vector.
    ~ConsoleCapture() { DebugConsole::SetOutput(std::move(previous_)); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    DebugConsole::Output previous_;
    std::vector<std::string> lines_;
};

// An empty tag and a default-constructed view are treated alike: no colon, just the message.
// Neither the level nor the text of the exception shows up in the line.
TEST(MockLogger, WritesTagColonBlankMessageOrTheMessageAlone) {
    ConsoleCapture console;
    MockLogger logger;
    const std::runtime_error failure("ignored");
    logger.AddToLog(LogLevel::DEBUG, "TaskManager.DownloadFileTask", "Downloading presets", nullptr);
    logger.AddToLog(LogLevel::ERROR, "", "no tag", &failure);
    logger.AddToLog(LogLevel::VERBOSE, std::string_view(), "null tag", nullptr);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{"TaskManager.DownloadFileTask: Downloading presets", "no tag", "null tag"}));
}

TEST(DebugConsole, LinesFromManyThreadsDoNotInterleave) {
    std::vector<std::string> lines;
    // The output runs under the console's lock, so a plain vector is enough here.
    const auto previous = DebugConsole::SetOutput([&](std::string_view line) { lines.emplace_back(line); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                DebugConsole::WriteLine("0123456789");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Restored before the checks, because the lambda refers to the local lines vector and a failed
    // ASSERT_EQ returns from the test at once.
    DebugConsole::SetOutput(previous);
    ASSERT_EQ(lines.size(), 400u);
    for (const auto& line : lines) {
        EXPECT_EQ(line, "0123456789");
    }
}

// Unrelated to JavaException and std::exception, so it gets through only if the code under test
// lets any type pass.
struct JavaCallFailed {
    std::string text;
};

// Records every step of every bridge call, in order, and fails on request.
class RecordingBridge final : public IJavaBridge {
public:
    std::vector<std::string> steps;
    bool failOpen = false;
    bool failCall = false;

    // Failure comes before the counter and the step list change, so a failed open leaves no trace.
    // Otherwise the running number itself, cast to a pointer, is the handle: it starts at 1, so it
    // isn't null, and it must not be dereferenced.
    JavaClassHandle OpenClass(std::string_view className) override {
        if (failOpen) {
            throw JavaException("ClassNotFoundException: " + std::string(className));
        }
        ++opened_;
        steps.push_back("open " + std::string(className) + " #" + std::to_string(opened_));
        return reinterpret_cast<JavaClassHandle>(static_cast<std::uintptr_t>(opened_));
    }
    void CallStaticVoid(JavaClassHandle javaClass, std::string_view method,
                        std::span<const std::string_view> args) override {
        std::string step = "call #" + std::to_string(Number(javaClass)) + " " + std::string(method) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            // The separator goes in front of each argument but the first, giving "(a, b)".
            step += (i ? ", " : "") + std::string(args[i]);
        }
        // Recorded before the throw, so a failing call still appears between its open and its
        // release.
        steps.push_back(step + ")");
        if (failCall) {
            throw JavaCallFailed{"java.lang.IllegalStateException"};
        }
    }
    void ReleaseClass(JavaClassHandle javaClass) noexcept override {
        steps.push_back("release #" + std::to_string(Number(javaClass)));
    }

private:
    // Turns a handle back into the number OpenClass made it from, which ties a call or release to
    // its own open.
    static std::uintptr_t Number(JavaClassHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }
    std::uintptr_t opened_ = 0;
};

class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<RecordingBridge>();
        // The raw pointer is taken before the move, as JavaBridge owns the object afterwards. Each
        // test gets a new bridge, so its handle numbers begin at 1 again.
        bridge = owned.get();
        JavaBridge::Install(std::move(owned));
    }
    void TearDown() override { JavaBridge::Install(nullptr); }

    RecordingBridge* bridge = nullptr;
};

TEST_F(JavaBridgeTest, AndroidLoggerPicksTheJavaMethodByLevel) {
    struct Row {
        LogLevel level;
        const char* method;
    };
    // The last two levels lie outside the named values and must fall back to verbose.
    const Row rows[] = {
        {LogLevel::DEBUG, "debug"},
        {LogLevel::ERROR, "error"},
        {LogLevel::VERBOSE, "verbose"},
        {static_cast<LogLevel>(7), "verbose"},
        {static_cast<LogLevel>(-1), "verbose"},
    };
    AndroidLogger logger;
    const std::runtime_error failure("not passed on");
    for (const Row& row : rows) {
        // This clears the steps but not the bridge's counter, so the third row opens handle #3.
        // The expected number is the row's index plus one, worked out from its address in the
        // array.
        bridge->steps.clear();
        logger.AddToLog(row.level, "GemsShop", "balance 300", &failure);
        EXPECT_EQ(bridge->steps, (std::vector<std::string>{
                                     "open com.quorvane.plexa.PlexaLog #" + std::to_string(&row - rows + 1),
                                     "call #" + std::to_string(&row - rows + 1) + " " + row.method + "(GemsShop, balance 300)",
                                     "release #" + std::to_string(&row - rows + 1),
                                 }))
            << row.method;
    }
}

// The arguments must arrive in the order given, neither joined nor changed. The second call opens
// handle #2, which shows that the class isn't kept from one call to the next.
TEST_F(JavaBridgeTest, ExtractAssetsPassesTargetThenAssetPath) {
    AndroidNativeUtils::ExtractAssets("/data/user/0/files/GameData", "Audio/track01.ogg");
    AndroidNativeUtils::ExtractAssets("/tmp/x", "Cover");
    EXPECT_EQ(bridge->steps, (std::vector<std::string>{
                                 "open com.fenmoral.plexa.NativeUtils #1",
                                 "call #1 extractAssets(/data/user/0/files/GameData, Audio/track01.ogg)",
                                 "release #1",
                                 "open com.fenmoral.plexa.NativeUtils #2",
                                 "call #2 extractAssets(/tmp/x, Cover)",
                                 "release #2",
                             }));
}

TEST_F(JavaBridgeTest, AFailingCallReleasesTheClassAndPassesTheExceptionOn) {
    bridge->failCall = true;
    AndroidLogger logger;
    try {
        logger.AddToLog(LogLevel::ERROR, "AdsManager", "load failed", nullptr);
        FAIL() << "the Java exception was swallowed";
    } catch (const JavaCallFailed& failure) {
        EXPECT_EQ(failure.text, "java.lang.IllegalStateException");
    }
    // The release must come even though the call threw, or the class reference would be leaked.
    EXPECT_EQ(bridge->steps, (std::vector<std::string>{
                                 "open com.quorvane.plexa.PlexaLog #1",
                                 "call #1 error(AdsManager, load failed)",
                                 "release #1",
                             }));
}

TEST_F(JavaBridgeTest, AClassThatCannotBeOpenedIsNotReleased) {
    bridge->failOpen = true;
    EXPECT_THROW(AndroidNativeUtils::ExtractAssets("/tmp/x", "Cover"), JavaException);
    // An empty list proves that neither a call nor a release followed the failed open, when there
    // was no handle to give back.
    EXPECT_TRUE(bridge->steps.empty());
}

// Uses no fixture, because it has to start without a bridge. If the first line had been kept, it
// would appear among the steps once the bridge is installed.
TEST(JavaBridge, WithoutAnAndroidSideALineIsDroppedNotKeptForLater) {
    JavaBridge::Install(nullptr);
    AndroidLogger logger;
    logger.AddToLog(LogLevel::DEBUG, "Intro", "no Java here", nullptr);
    auto owned = std::make_unique<RecordingBridge>();
    RecordingBridge* bridge = owned.get();
    JavaBridge::Install(std::move(owned));
    logger.AddToLog(LogLevel::DEBUG, "Intro", "with Java", nullptr);
    EXPECT_EQ(bridge->steps, (std::vector<std::string>{"open com.quorvane.plexa.PlexaLog #1",
                                                       "call #1 debug(Intro, with Java)", "release #1"}));
    JavaBridge::Install(nullptr);
}

} // namespace
