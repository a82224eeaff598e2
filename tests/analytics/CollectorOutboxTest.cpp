/*
 * Checks that analytics batches wait as files in an outbox folder, are posted to a collector and
 * go away once acknowledged. Three tests build the whole chain with MakeLocalServices, from a
 * reported event through the journal to the outbox; the others open a CollectorOutbox directly and
 * enqueue lines by hand. FakeSender takes the place of the network, and its acknowledge flag
 * decides whether a post succeeds. Sending runs alongside the test, so results that depend on it
 * are polled with WaitFor.
 */
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsTestSupport.h"
#include "common/LogCapture.h"
#include "platform/analytics/AnalyticsServices.h"
#include "platform/analytics/CollectorOutbox.h"

namespace {

using namespace analyticstest;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr const char* kAddress = "https://collector.test/batches";

// Post can run while the test thread reads the results, so the mutex guards bodies and attempts,
// and the getters return copies.
struct FakeSender final : pa::ICollectorSender {
    bool Post(const std::string& address, const std::string& body) override {
        std::lock_guard lock(mutex);
        // Counted before the refusal, so attempts includes refused posts while bodies holds only
        // acknowledged ones.
        ++attempts;
        if (!acknowledge) return false;
        EXPECT_EQ(address, kAddress);
        bodies.push_back(body);
        return true;
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(mutex);
        return bodies;
    }
    int Attempts() {
        std::lock_guard lock(mutex);
        return attempts;
    }
    std::mutex mutex;
    std::atomic<bool> acknowledge{true};
    std::vector<std::string> bodies;
    int attempts = 0;
};

class CollectorOutboxTest : public ::testing::Test {
protected:
    void SetUp() override { LogCapture::Take(); }
    std::filesystem::path Outbox() const { return folder.Path() / "analytics" / "outbox"; }
    std::size_t FilesInOutbox() const {
        // A directory_iterator on a missing folder throws, so a folder not yet created counts as 0
        // files.
        if (!std::filesystem::exists(Outbox())) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Outbox()), {}));
    }
    // Works on the same folder each time, so opening a second outbox after the first is gone plays
    // a restart. The key given here for "attribution" is the one expected in the posted bodies.
    std::unique_ptr<pa::CollectorOutbox> Open(std::shared_ptr<pa::ICollectorSender> sender, pa::OutboxOptions options = {10ms}) {
        return std::make_unique<pa::CollectorOutbox>(Outbox(), kAddress, std::map<std::string, std::string>{{"attribution", "at-key"}},
                                                     std::move(sender), options);
    }

    // Fixes the time stamped on events, so whole bodies can be compared as literal text.
    FixedClock clock;
    TestFolder folder;
};

TEST_F(CollectorOutboxTest, OffUnlessTheSettingsTurnItOn) {
    const pa::AnalyticsServices services = pa::MakeLocalServices({}, folder.Path(), {1h});
    EXPECT_EQ(services.outbox, nullptr);
    services.appMetrics->ReportEvent("new_session", nullptr);
    // Without this flush the missing folder would prove little, as the event could still be
    // waiting in a journal buffer with its interval of an hour.
    services.FlushJournals();
    EXPECT_FALSE(std::filesystem::exists(Outbox()));
}

TEST_F(CollectorOutboxTest, TurnedOnWithoutAnAddressItIsLoggedAndEventsStayLocal) {
    pa::AnalyticsConfig config;
    config.collectorEnabled = true;
    const pa::AnalyticsServices services = pa::MakeLocalServices(config, folder.Path(), {1h});
    EXPECT_EQ(services.outbox, nullptr);
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("AnalyticsConfig: Can't send analytics to the collector: setting 'analytics.collector.address' "
                            "is empty"));
}

// The two FlushJournals calls cut the events into two batches: the first holds new_session and
// level_start, the second only the flush call. The long journal interval keeps the timer from
// cutting them elsewhere.
TEST_F(CollectorOutboxTest, AcknowledgedBatchesAreSentOldestFirstWithTheServiceKeyAndRemoved) {
    pa::AnalyticsConfig config;
    config.collectorEnabled = true;
    config.collectorAddress = kAddress;
    config.appMetricsApiKey = "am-key";
    auto sender = std::make_shared<FakeSender>();
    {
        const pa::AnalyticsServices services = pa::MakeLocalServices(config, folder.Path(), {1h}, sender, {10ms});
        services.appMetrics->ReportEvent("new_session", nullptr);
        services.appMetrics->ReportEvent("level_start", nullptr);
        services.FlushJournals();
        services.appMetrics->FlushEventBuffer();
        services.FlushJournals();
        // Both conditions are needed: FakeSender records a body before Post returns, so the second
        // batch can still be pending when two bodies are there.
        ASSERT_TRUE(WaitFor([&] { return sender->Bodies().size() == 2 && services.outbox->pendingCount() == 0; }));
    }
    const std::string t = std::string(R"({"time":")") + FixedClock::TIME + "\",";
    EXPECT_THAT(sender->Bodies(),
                ElementsAre(R"({"service":"app_metrics","key":"am-key","events":[)" + t +
                                R"("call":"report_event","name":"new_session"},)" + t +
                                R"("call":"report_event","name":"level_start"}]})",
                            R"({"service":"app_metrics","key":"am-key","events":[)" + t + R"("call":"flush_event_buffer"}]})"));
    EXPECT_EQ(FilesInOutbox(), 0u);
    // Three lines for three calls: two reports and one flush. Sending a batch takes nothing out of
    // the journal.
    EXPECT_EQ(ReadLines(folder.Path() / "analytics" / "app_metrics.jsonl").size(), 3u) << "the journal keeps its copy";
}

TEST_F(CollectorOutboxTest, BatchesNotAcknowledgedAreKeptAndSentAfterARestart) {
    auto refusing = std::make_shared<FakeSender>();
    refusing->acknowledge = false;
    {
        auto outbox = Open(refusing);
        // Enqueue takes lines that end in a newline, one event each; the outbox wraps them in an
        // array, so this one is posted as "events":[{"n":1}].
        outbox->Enqueue("attribution", "{\"n\":1}\n");
        outbox->Enqueue("attribution", "{\"n\":2}\n");
        ASSERT_TRUE(WaitFor([&] { return refusing->Attempts() >= 2; })) << "a refused batch is tried again";
        EXPECT_EQ(outbox->pendingCount(), 2u);
    }
    // Counted after the first outbox is destroyed: the files, not the object, carry the batches
    // over to the next run.
    EXPECT_EQ(FilesInOutbox(), 2u);

    auto accepting = std::make_shared<FakeSender>();
    auto outbox = Open(accepting);
    // Added after the restart, yet expected last, so new batches must sort behind those kept from
    // the earlier run.
    outbox->Enqueue("attribution", "{\"n\":3}\n");
    ASSERT_TRUE(WaitFor([&] { return accepting->Bodies().size() == 3; }));
    EXPECT_THAT(accepting->Bodies(), ElementsAre(R"({"service":"attribution","key":"at-key","events":[{"n":1}]})",
                                                 R"({"service":"attribution","key":"at-key","events":[{"n":2}]})",
                                                 R"({"service":"attribution","key":"at-key","events":[{"n":3}]})"));
    // The third body arrives before its file is removed, so the empty folder has to be waited for
    // as well.
    EXPECT_TRUE(WaitFor([&] { return FilesInOutbox() == 0; }));
}

TEST_F(CollectorOutboxTest, TheNullSenderKeepsEveryBatchAndSaysSoOnce) {
    {
        auto outbox = Open(std::make_shared<platform::analytics::NullCollectorSender>());
        outbox->Enqueue("attribution", "{\"n\":1}\n");
        // A fixed sleep and not WaitFor, because the test shows that nothing changes. One failure
        // is expected in the log despite the repeated tries.
        std::this_thread::sleep_for(100ms); // several retries at 10 ms
        EXPECT_EQ(outbox->pendingCount(), 1u);
    }
    EXPECT_EQ(FilesInOutbox(), 1u);
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre(std::string("NullCollectorSender: Can't send analytics to '") + kAddress +
                            "': no sender; batches stay queued"));
}

TEST_F(CollectorOutboxTest, AFullOutboxDropsItsOldestBatch) {
    auto refusing = std::make_shared<FakeSender>();
    refusing->acknowledge = false;
    // The last option is the limit of 2 batches. Enqueuing 1, 2 and 3 pushes out the first, whose
    // file number is 1.
    auto outbox = Open(refusing, {1h, 1h, 2});
    for (int n = 1; n <= 3; ++n) outbox->Enqueue("attribution", "{\"n\":" + std::to_string(n) + "}\n");

    // Read without polling, so the drop must be finished when Enqueue returns.
    EXPECT_EQ(outbox->pendingCount(), 2u);
    EXPECT_EQ(FilesInOutbox(), 2u);
    const auto failures = LogCapture::TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], ::testing::StartsWith("CollectorOutbox: Can't keep more than 2 analytics batches; "
                                                   "'00000000000000000001.attribution.json' dropped unsent"));
}

} // namespace
