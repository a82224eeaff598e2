#include "diagnostics/Log.h"

#include <atomic>
#include <mutex>
#include <string>

#include "diagnostics/NullLogger.h"

ILogger* Log::_logger = nullptr;

namespace {

std::mutex installMutex;
// Set once `_logger` is final; read with acquire so that `_logger` needs no lock afterwards.
std::atomic<bool> sealed{false};
// True while the sink is the built-in NullLogger: nobody can see the text, so Debug skips
// building it.
bool discarding = false;

// A formatted message above this size gives its memory back instead of keeping it per thread.
constexpr std::size_t kKeptBufferCapacity = 4096;

} // namespace

ILogger& Log::Sink() {
    if (!sealed.load(std::memory_order_acquire)) {
        Seal();
    }
    return *_logger;
}

void Log::Seal() {
    std::lock_guard lock(installMutex);
    if (sealed.load(std::memory_order_relaxed)) {
        return;
    }
    // Never deleted: lines logged while the process shuts down still find a sink.
    _logger = new Logging::NullLogger();
    discarding = true;
    sealed.store(true, std::memory_order_release);
}

bool Log::Install(std::unique_ptr<ILogger> logger) {
    if (!logger) {
        return false;
    }
    std::lock_guard lock(installMutex);
    if (sealed.load(std::memory_order_relaxed)) {
        return false;
    }
    _logger = logger.release(); // lives as long as the process, like the default sink
    discarding = false;
    sealed.store(true, std::memory_order_release);
    return true;
}

void Log::Note(std::string_view tag, std::string_view message) {
    Sink().AddToLog(LogLevel::VERBOSE, tag, message, nullptr);
}

void Log::Error(std::string_view tag, std::string_view message, const std::exception* ex) {
    Sink().AddToLog(LogLevel::ERROR, tag, message, ex);
}

void Log::DebugFormatted(std::string_view tag, std::string_view tmpl, std::span<const Logging::FormatArg> param) {
    ILogger& sink = Sink();
    if (discarding) {
        return;
    }
    // One buffer per thread keeps steady-state logging free of allocations. A sink that logs
    // from inside AddToLog gets a fresh string, so the outer message is not overwritten.
    thread_local std::string buffer;
    thread_local bool busy = false;
    if (busy) {
        std::string text;
        Logging::FormatTo(text, tmpl, param);
        sink.AddToLog(LogLevel::DEBUG, tag, text, nullptr);
        return;
    }
    struct Release {
        ~Release() {
            busy = false;
            if (buffer.capacity() > kKeptBufferCapacity) {
                std::string().swap(buffer);
            }
        }
    };
    busy = true;
    const Release release;
    buffer.clear();
    Logging::FormatTo(buffer, tmpl, param);
    sink.AddToLog(LogLevel::DEBUG, tag, buffer, nullptr);
}
