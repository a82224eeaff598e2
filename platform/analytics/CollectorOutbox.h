#pragma once
// Optional upload of the analytics journals to a collector address. Off unless the settings
// turn it on. Each batch a journal writes is put in the outbox folder as one file holding the
// request body:
//   {"service":"app_metrics","key":"<the service's key>","events":[<the batch's lines>]}
// A background thread sends the oldest batch first and deletes it only once the collector
// acknowledged it; a batch that was not acknowledged is tried again later (the wait doubles
// up to a limit), also after the game restarts. The outbox holds at most `maxBatches`; when
// full, the oldest batch is dropped (logged).
//
// Sending goes through ICollectorSender. The null sender acknowledges nothing, so batches wait
// on the device until a build with an HTTP POST sender runs.
//
// Threads: Enqueue may be called from any thread; the sender is called on the outbox's thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ServiceThreads.h"
#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

class ICollectorSender {
public:
    virtual ~ICollectorSender() = default;
    // Posts `body` (JSON) to `address` and waits for the answer; true when the collector
    // acknowledged it (a 2xx answer). Called on the outbox's thread only.
    [[nodiscard]] virtual bool Post(const std::string& address, const std::string& body) = 0;
};

// Posts through the game's HTTP client and waits for the answer (on the outbox's thread).
class HttpCollectorSender final : public ICollectorSender {
public:
    static constexpr std::string_view TAG = "HttpCollectorSender";
    [[nodiscard]] bool Post(const std::string& address, const std::string& body) override;
};

// Acknowledges nothing, so every batch stays queued (logged once): for tests and builds
// without a network.
class NullCollectorSender final : public ICollectorSender {
public:
    static constexpr std::string_view TAG = "NullCollectorSender";
    [[nodiscard]] bool Post(const std::string& address, const std::string& body) override;

private:
    bool told_ = false;
};

struct OutboxOptions {
    std::chrono::milliseconds retryDelay{5000};
    std::chrono::milliseconds maxRetryDelay{300000};
    std::size_t maxBatches = 256;
};

class CollectorOutbox final : public IBatchSink {
public:
    static constexpr std::string_view TAG = "CollectorOutbox";
    using Options = OutboxOptions;

    // Picks up the batches left in `folder` by an earlier run. `keys` gives each service's key
    // for the request body (absent: empty).
    CollectorOutbox(std::filesystem::path folder, std::string address, std::map<std::string, std::string> keys,
                    std::shared_ptr<ICollectorSender> sender, Options options = {});
    ~CollectorOutbox() override; // stops sending; unsent batches stay in the folder
    // Ends the sending thread (ServiceThreads calls it at the exit); unsent batches stay.
    void Stop();
    CollectorOutbox(const CollectorOutbox&) = delete;
    CollectorOutbox& operator=(const CollectorOutbox&) = delete;

    void Enqueue(std::string_view service, std::string_view lines) override;

    // Batches not yet acknowledged.
    std::size_t pendingCount() const;
    const std::filesystem::path& folder() const { return folder_; }

    // The request body for one batch.
    static std::string Body(std::string_view service, std::string_view key, std::string_view lines);

private:
    void Run();

    const std::filesystem::path folder_;
    const std::string address_;
    const std::map<std::string, std::string> keys_;
    const std::shared_ptr<ICollectorSender> sender_;
    const Options options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> batches_; // file names, oldest first
    std::uint64_t nextNumber_ = 1;
    bool stop_ = false;
    std::mutex stopMutex_; // one Stop at a time: the end of the process and the owner may meet
    std::thread sending_;
    ServiceThreads::Entry entry_; // after the thread it stops
};

} // namespace platform::analytics
