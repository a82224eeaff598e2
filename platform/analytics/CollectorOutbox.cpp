/*
 * Keeps analytics batches as numbered files in a folder and sends them one at a time, oldest
 * first, from its own thread. Enqueue writes the file and then queues its name; Run reads the
 * first file, posts it and removes it once it is accepted. Batches left on disk are queued again
 * by the next outbox on the same folder. The queue and the stop flag are shared under mutex_,
 * which is released during file access and posting.
 */
#include "platform/analytics/CollectorOutbox.h"

#include <chrono>
#include <thread>

#include "platform/http/WebRequest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/analytics/JsonLine.h"

namespace platform::analytics {
namespace {

constexpr std::string_view kSuffix = ".json";

// "00000000000000000042.app_metrics.json": the number keeps the outbox in sending order.
std::string BatchName(std::uint64_t number, std::string_view service) {
    // The largest 64-bit number has 20 digits, so the padded number and its terminator fit. The
    // padding makes name order equal number order; without it "10" would sort before "9".
    char digits[24];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(number));
    return std::string(digits) + "." + std::string(service) + std::string(kSuffix);
}

std::optional<std::uint64_t> BatchNumber(std::string_view name) {
    if (!name.ends_with(kSuffix)) return std::nullopt;
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
    std::uint64_t number = 0;
    const auto result = std::from_chars(name.data(), name.data() + dot, number);
    // The whole part before the first dot must be a number that fits 64 bits:
    // "00000000000000000042.app_metrics.json" gives 42, while "12a.json" stops at the "a" and is
    // refused.
    if (result.ec != std::errc() || result.ptr != name.data() + dot) return std::nullopt;
    return number;
}

} // namespace

bool HttpCollectorSender::Post(const std::string& address, const std::string& body) {
    auto request = WebRequest::Post(address, body, "application/json");
    // Blocks the calling thread until the request ends, so Run calls it without the queue's lock.
    request->Send();
    while (!request->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long code = request->responseCode();
    if (request->isNetworkError() || code < 200 || code >= 300) {
        Log::Debug(std::string(TAG), "Can't send analytics to '{0}': {1}; the batch stays queued", address,
                   request->error().empty() ? "status " + std::to_string(code) : request->error());
        return false;
    }
    return true;
}

bool NullCollectorSender::Post(const std::string& address, const std::string&) {
    // Run tries a refused batch again and again, so the message is logged only the first time.
    if (!told_) {
        Log::Error(TAG, Logging::Format("Can't send analytics to '{0}': no sender; batches stay queued", address));
        told_ = true;
    }
    return false;
}

CollectorOutbox::CollectorOutbox(std::filesystem::path folder, std::string address,
                                 std::map<std::string, std::string> keys, std::shared_ptr<ICollectorSender> sender,
                                 Options options)
    : folder_(std::move(folder)),
      address_(std::move(address)),
      keys_(std::move(keys)),
      sender_(sender ? std::move(sender) : std::make_shared<HttpCollectorSender>()),
      options_(options) {
    static_cast<void>(FileSystem::CreateFolders(folder_)); // logged; the batches then fail to write, and say so
    if (const auto names = FileSystem::List(folder_)) {
        for (const std::string& name : *names) { // sorted, so oldest first
            if (const auto number = BatchNumber(name)) {
                batches_.push_back(name);
                // Numbering goes on after the highest number found: with 42 left over, the next
                // batch is 43, which neither overwrites a waiting file nor sorts before it.
                nextNumber_ = std::max(nextNumber_, *number + 1);
            }
        }
    }
    // Started after the queue is filled, since the loop above touches batches_ without the lock.
    sending_ = std::thread([this] { Run(); });
    entry_ = ServiceThreads::Entry(ServiceThreads::Process(), "analytics outbox", [this] { Stop(); });
}

CollectorOutbox::~CollectorOutbox() {
    entry_.Leave();
    Stop();
}

void CollectorOutbox::Stop() {
    // Stop can come from the ServiceThreads entry as well as the destructor; this lock lets one
    // caller join while a second waits and then finds nothing to join.
    std::lock_guard stopping(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Run looks at stop_ between batches, so this waits for a post in progress to end.
    if (sending_.joinable()) sending_.join();
}

std::string CollectorOutbox::Body(std::string_view service, std::string_view key, std::string_view lines) {
    std::string events = "[";
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        if (line.empty()) continue;
        if (events.size() > 1) events += ',';
        events += line;
    }
    events += ']';
    return JsonLine().Text("service", service).Text("key", key).Raw("events", events).Finish();
}

void CollectorOutbox::Enqueue(std::string_view service, std::string_view lines) {
    const auto key = keys_.find(std::string(service));
    const std::string body = Body(service, key == keys_.end() ? std::string_view() : std::string_view(key->second), lines);
    std::string name;
    {
        std::lock_guard lock(mutex_);
        name = BatchName(nextNumber_++, service);
    }
    if (!FileSystem::WriteAtomic(folder_ / name, body)) return; // logged; the local journal still has it
    std::optional<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        // Queued only after the file is written; otherwise Run could find no file and discard the
        // batch as unreadable.
        batches_.push_back(name);
        // With a limit of 3 and three batches waiting, a fourth pushes out the oldest.
        if (batches_.size() > options_.maxBatches) {
            dropped = batches_.front();
            batches_.pop_front();
        }
    }
    if (dropped) {
        Log::Error(TAG, Logging::Format("Can't keep more than {0} analytics batches; '{1}' dropped unsent",
                                        options_.maxBatches, *dropped));
        static_cast<void>(FileSystem::Remove(folder_ / *dropped)); // logged where it fails
    }
    wake_.notify_all();
}

std::size_t CollectorOutbox::pendingCount() const {
    std::lock_guard lock(mutex_);
    return batches_.size();
}

void CollectorOutbox::Run() {
    auto delay = options_.retryDelay;
    auto nextTry = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (batches_.empty()) {
            wake_.wait(lock, [&] { return stop_ || !batches_.empty(); });
            continue;
        }
        if (std::chrono::steady_clock::now() < nextTry) {
            // Only a stop ends this wait early; a new batch doesn't shorten the retry delay.
            wake_.wait_until(lock, nextTry, [&] { return stop_; });
            continue;
        }
        const std::string name = batches_.front();
        lock.unlock();
        const std::optional<std::string> body = FileSystem::ReadText(folder_ / name);
        // An unreadable batch can never be sent: it goes (ReadText logged why).
        const bool done = !body || sender_->Post(address_, *body);
        // The file goes only after the post succeeded, so a process that ends between the two
        // sends the batch again next time.
        if (done) static_cast<void>(FileSystem::Remove(folder_ / name)); // logged where it fails
        lock.lock();
        if (done) {
            // Enqueue may have dropped it meanwhile; remove it only if it is still first.
            if (!batches_.empty() && batches_.front() == name) batches_.pop_front();
            delay = options_.retryDelay;
        } else {
            nextTry = std::chrono::steady_clock::now() + delay;
            // The delay doubles up to the maximum: starting at 1 second with a maximum of 5, the
            // waits are 1, 2, 4, 5 and 5, until a finished batch resets it.
            delay = std::min(delay * 2, options_.maxRetryDelay);
        }
    }
}

} // namespace platform::analytics
