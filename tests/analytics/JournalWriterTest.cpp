/*
 * Checks a writer that collects lines in memory and appends them to a journal file. Lines leave
 * the buffer on Flush or RequestFlush, when the interval ends, when the buffer is full, or when
 * the writer is destroyed, and each way has its check here. Other tests make the write fail, whole
 * or in part, and follow a batch into an IBatchSink. Most use an interval of an hour, so that the
 * timer can't write before the step under test. The file size limit needs POSIX calls.
 */
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsTestSupport.h"
#include "common/LogCapture.h"
#include "platform/analytics/JournalWriter.h"

namespace {

using namespace analyticstest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

class JournalWriterTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder.Path() / "analytics" / "app_metrics.jsonl"; }
    std::unique_ptr<pa::JournalWriter> Writer(pa::JournalOptions options, std::shared_ptr<pa::IBatchSink> outbox = {}) {
        return std::make_unique<pa::JournalWriter>("app_metrics", File(), options, std::move(outbox));
    }
    TestFolder folder;
};

// Nothing creates the "analytics" folder beforehand, so the first flush has to make it along with
// the file.
TEST_F(JournalWriterTest, LinesWaitInTheBufferUntilFlushed) {
    auto writer = Writer({1h});
    writer->Append(R"({"n":1})");
    writer->Append(R"({"n":2})");
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(writer->Flush());
    EXPECT_THAT(ReadLines(File()), ElementsAre(R"({"n":1})", R"({"n":2})"));
}

TEST_F(JournalWriterTest, BufferedLinesReachTheFileWithinTheIntervalWithoutFurtherWrites) {
    auto writer = Writer({50ms});
    writer->Append(R"({"n":1})");
    EXPECT_TRUE(WaitFor([&] { return ReadLines(File()).size() == 1; }));
}

TEST_F(JournalWriterTest, AFullBufferOrAFlushRequestIsWrittenWithoutWaitingForTheInterval) {
    // The buffer limit is 32 and the line below has 44 characters, so it is written at once. The
    // later {"n":2} is far below the limit and needs RequestFlush.
    auto full = Writer({1h, 32});
    full->Append(R"({"call":"report_event","name":"level_start"})");
    EXPECT_TRUE(WaitFor([&] { return ReadLines(File()).size() == 1; }));

    full->Append(R"({"n":2})");
    full->RequestFlush();
    EXPECT_TRUE(WaitFor([&] { return ReadLines(File()).size() == 2; }));
}

TEST_F(JournalWriterTest, TheRestIsWrittenOnDestructionAndALaterRunAppends) {
    // Each writer is a temporary that dies at the end of its statement, so run 1 is on disk before
    // the second writer exists.
    Writer({1h})->Append(R"({"run":1})");
    Writer({1h})->Append(R"({"run":2})");
    EXPECT_THAT(ReadLines(File()), ElementsAre(R"({"run":1})", R"({"run":2})"));
}

TEST_F(JournalWriterTest, AFailedWriteDropsItsLinesAndIsLoggedOnce) {
    std::filesystem::create_directories(File()); // a folder where the file should be
    LogCapture::Take();
    auto writer = Writer({1h});
    writer->Append(R"({"n":1})");
    EXPECT_FALSE(writer->Flush());
    writer->Append(R"({"n":2})");
    EXPECT_FALSE(writer->Flush());
    // The 8 bytes are the 7 characters of {"n":1} and its newline. The second failed flush adds no
    // message.
    EXPECT_THAT(LogCapture::TakeFailures(), ElementsAre("JournalWriter: Can't write analytics to '" + File().string() +
                                                        "': Is a directory; 8 bytes dropped"));

    std::filesystem::remove(File());
    writer->Append(R"({"n":3})");
    EXPECT_TRUE(writer->Flush());
    EXPECT_THAT(ReadLines(File()), ElementsAre(R"({"n":3})"));
}

// Holds the process's file size limit at `bytes` (a full disk that takes only part of a write).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the writer can handle.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // Put back after the limit, so the default action can't strike while the low limit still
        // holds.
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

TEST_F(JournalWriterTest, AWriteCutOffHalfWayLeavesOnlyWholeLines) {
    auto writer = Writer({1h});
    writer->Append(R"({"n":1})");
    ASSERT_TRUE(writer->Flush());
    const auto whole = std::filesystem::file_size(File());
    LogCapture::Take();
    {
        // The file has 8 bytes, so the limit is 18. The next line needs 48 with its newline: 10
        // bytes fit and must be taken back, or {"n":3} would be glued to them.
        FileSizeLimit limit(whole + 10); // room for part of the next line only
        writer->Append(R"({"call":"report_event","name":"level_complete"})");
        EXPECT_FALSE(writer->Flush());
    }
    EXPECT_EQ(LogCapture::TakeFailures().size(), 1u);
    writer->Append(R"({"n":3})");
    EXPECT_TRUE(writer->Flush());
    EXPECT_THAT(ReadLines(File()), ElementsAre(R"({"n":1})", R"({"n":3})"));
}

// Stores each batch as "service|lines", copying the views because they may not outlive the call.
struct RecordingSink final : pa::IBatchSink {
    void Enqueue(std::string_view service, std::string_view lines) override {
        std::lock_guard lock(mutex);
        batches.emplace_back(std::string(service) + "|" + std::string(lines));
    }
    std::mutex mutex;
    std::vector<std::string> batches;
};

TEST_F(JournalWriterTest, EachBatchAlsoGoesToTheOutbox) {
    auto sink = std::make_shared<RecordingSink>();
    auto writer = Writer({1h}, sink);
    writer->Append(R"({"n":1})");
    writer->Append(R"({"n":2})");
    EXPECT_TRUE(writer->Flush());
    EXPECT_TRUE(writer->Flush()); // nothing new: no empty batch
    EXPECT_THAT(sink->batches, ElementsAre("app_metrics|{\"n\":1}\n{\"n\":2}\n"));
}

TEST(UtcTimestampTest, MillisecondsInUtc) {
    using namespace std::chrono;
    EXPECT_EQ(pa::UtcTimestamp(platform::Device::TimePoint{}), "1970-01-01T00:00:00.000Z");
    // A leap day in a century year, with 7 ms to show that milliseconds are padded to three
    // digits.
    EXPECT_EQ(pa::UtcTimestamp(platform::Device::TimePoint{duration_cast<system_clock::duration>(
                  seconds(951782400) + milliseconds(7))}),
              "2000-02-29T00:00:00.007Z");
}

} // namespace
