/*
 * Drives the Log facade against one recording sink that stays installed for the whole test
 * program. A call to Log formats its line on the calling thread and hands it to RecordingLogger,
 * which stores a copy and then runs the test's hook, if there is one. Tests read the stored lines
 * back with Take. Because the sink is shared, the fixture clears hook and lines before each test
 * and drops the hook afterwards.
 */
#include "diagnostics/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/NullLogger.h"

namespace {

// Tag and message are owned copies, since the views passed to the sink need not outlive the call.
// The exception stays a bare pointer so a test can compare addresses, which makes it usable just
// as long as the test's own exception object lives.
struct Entry {
    LogLevel level;
    std::string tag;
    std::string message;
    const std::exception* ex;
};

// Remembers what reaches the sink; a test may give it something to do on each line as well.
class RecordingLogger final : public ILogger {
public:
    void AddToLog(LogLevel level, std::string_view tag, std::string_view message, const std::exception* ex) override {
        std::function<void(std::string_view)> hook;
        {
            std::lock_guard lock(mutex_);
            entries_.push_back({level, std::string(tag), std::string(message), ex});
            // The hook is copied under the lock and called after it is released. A hook may log
            // again and so re-enter this method, and locking a std::mutex twice on one thread
            // would hang. The line is already stored by then, so it survives a hook that throws.
            hook = hook_;
        }
        if (hook) {
            hook(message);
        }
    }

    // Hands over the stored lines and leaves the list empty, so the next call returns just what
    // was logged in between.
    std::vector<Entry> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(entries_, {});
    }

    void SetHook(std::function<void(std::string_view)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::function<void(std::string_view)> hook_;
};

// The sink is fixed at the first log call, so it goes in before any test runs.
RecordingLogger* const recorder = new RecordingLogger();
// Runs after recorder is initialized, because namespace-scope variables of one source file are set
// up in the order they are written. Ownership passes to Log here, and recorder remains as a plain
// pointer for the tests.
const bool installedBeforeFirstUse = Log::Install(std::unique_ptr<ILogger>(recorder));

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before recorder is used if the install was refused, since the unique_ptr
        // that owned the object would then have gone.
        ASSERT_TRUE(installedBeforeFirstUse);
        recorder->SetHook(nullptr);
        recorder->Take();
    }
    void TearDown() override { recorder->SetHook(nullptr); }
};

TEST_F(LogTest, InstallIsRefusedOnceTheSinkIsInUse) {
    Log::Note("LogTest", "first");
    EXPECT_FALSE(Log::Install(std::make_unique<Logging::NullLogger>()));
    // Null is refused like a real logger, and the second note arriving in recorder shows that
    // neither attempt replaced the sink.
    EXPECT_FALSE(Log::Install(nullptr));
    Log::Note("LogTest", "second");
    const auto entries = recorder->Take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].message, "second");
}

TEST_F(LogTest, EachOperationReachesTheSinkWithItsLevelAndException) {
    const std::runtime_error failure("disk full");
    Log::Note("IntroManager", "note");
    Log::Debug("JsonHandler", "E-TAG for request: {0}");
    Log::Debug("JsonHandler", "E-TAG for request: {0}", "\"abc\"");
    Log::Debug("", "Current session: {0}, rated session: {1}", 4, -1);
    Log::Error("AdsManager", "Error: disk full", &failure);
    Log::Error("AdsManager", "no exception");

    const auto entries = recorder->Take();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].level, LogLevel::VERBOSE);
    EXPECT_EQ(entries[0].tag, "IntroManager");
    EXPECT_EQ(entries[0].message, "note");
    EXPECT_EQ(entries[1].level, LogLevel::DEBUG);
    EXPECT_EQ(entries[1].message, "E-TAG for request: {0}"); // no arguments: the template as it is
    EXPECT_EQ(entries[2].message, "E-TAG for request: \"abc\"");
    EXPECT_EQ(entries[3].tag, "");
    EXPECT_EQ(entries[3].message, "Current session: 4, rated session: -1");
    EXPECT_EQ(entries[4].level, LogLevel::ERROR);
    EXPECT_EQ(entries[4].ex, &failure); // the very object, not a copy
    EXPECT_EQ(entries[5].ex, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].ex, nullptr) << i;
    }
}

TEST_F(LogTest, ASinkThatThrowsPassesTheExceptionToTheCaller) {
    // Not derived from std::exception, so the test also covers a facade that would catch just the
    // standard types.
    struct SinkFailure {
        int code;
    };
    recorder->SetHook([](std::string_view message) {
        if (message == "boom 1") {
            throw SinkFailure{42};
        }
    });
    try {
        Log::Debug("AndroidLogger", "boom {0}", 1);
        FAIL() << "the sink's exception was swallowed";
    } catch (const SinkFailure& failure) {
        EXPECT_EQ(failure.code, 42);
    }
    recorder->SetHook(nullptr);
    Log::Debug("AndroidLogger", "after {0}", 2); // the facade is still usable
    const auto entries = recorder->Take();
    // The line that threw counts as well, because it was stored before the hook ran.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].message, "after 2");
}

TEST_F(LogTest, ASinkThatLogsDoesNotOverwriteTheLineItIsGiven) {
    std::string seenAfterNestedCall;
    recorder->SetHook([&](std::string_view message) {
        if (message == "outer 1") {
            // The nested call runs this hook again with "inner 2", which doesn't match, so the
            // nesting ends after one level. If both calls formatted into one shared buffer,
            // message would now read "inner 2".
            Log::Debug("Nested", "inner {0}", 2);
            seenAfterNestedCall = std::string(message);
        }
    });
    Log::Debug("Outer", "outer {0}", 1);
    EXPECT_EQ(seenAfterNestedCall, "outer 1");
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole) {
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                Log::Debug("AdsManager", "callback {0} from thread {1}", i, t);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Thread scheduling leaves the order open, so sets are compared. The 4 x 200 index pairs give
    // 800 different lines, and a torn one would show up as one text too many and another missing.
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            expected.insert(Logging::Format("callback {0} from thread {1}", i, t));
        }
    }
    std::set<std::string> seen;
    for (const Entry& entry : recorder->Take()) {
        seen.insert(entry.message);
    }
    EXPECT_EQ(seen, expected);
}

} // namespace
