/*
 * Installs a logger during static initialisation that gathers formatted lines in a list under a
 * mutex. Take moves the list out and leaves it empty; TakeFailures goes through Take, so the lines
 * it filters out are gone as well.
 */
#include "common/LogCapture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "diagnostics/Log.h"

namespace {

class CapturingLogger final : public ILogger {
public:
    void AddToLog(LogLevel, std::string_view tag, std::string_view message, const std::exception*) override {
        // Tested before the lock and before any string is built, so a muted call allocates nothing
        // here.
        if (muted.load(std::memory_order_relaxed)) return;
        std::lock_guard lock(mutex);
        lines.push_back(std::string(tag) + ": " + std::string(message));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<bool> muted{false};
};

// Log receives the ownership on the next line; this pointer stays behind to reach the lines. It
// must be initialised before `installed`.
CapturingLogger* const capture = new CapturingLogger();
const bool installed = Log::Install(std::unique_ptr<ILogger>(capture));

} // namespace

namespace LogCapture {

std::vector<std::string> Take() {
    std::lock_guard lock(capture->mutex);
    return std::exchange(capture->lines, {});
}

std::vector<std::string> TakeFailures() {
    std::vector<std::string> failures;
    for (std::string& line : Take()) {
        if (line.find(": Can't") != std::string::npos) {
            failures.push_back(std::move(line));
        }
    }
    return failures;
}

void Mute(bool muted) { capture->muted.store(muted, std::memory_order_relaxed); }

} // namespace LogCapture
