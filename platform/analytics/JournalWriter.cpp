/*
 * Gathers journal lines in memory and appends them in batches to one file, passing each batch on
 * to an optional sink. Append only fills the buffer under mutex_ and wakes the background thread
 * when that thread has something new to time or to write. Run waits out the flush interval, an
 * urgent request or the stop, then calls Flush, which swaps the buffer out and has Write put it on
 * disk. Flush takes ioMutex_ before mutex_; keep that order, as the reverse could deadlock.
 */
#include "platform/analytics/JournalWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "diagnostics/Log.h"

namespace platform::analytics {

JournalWriter::JournalWriter(std::string service, std::filesystem::path file, Options options,
                             std::shared_ptr<IBatchSink> outbox)
    : service_(std::move(service)), file_(std::move(file)), options_(options), outbox_(std::move(outbox)) {
    // Started in the body, when the mutexes, buffer and flags that Run uses are already built.
    flusher_ = std::thread([this] { Run(); });
    entry_ = ServiceThreads::Entry(ServiceThreads::Process(), "analytics journal " + service_, [this] { Stop(); });
}

JournalWriter::~JournalWriter() {
    entry_.Leave();
    Stop();
    static_cast<void>(Flush()); // lines appended after Stop; Write logs a failure once
}

void JournalWriter::Stop() {
    // Held across the join, so a second caller waits here and then finds the thread no longer
    // joinable.
    std::lock_guard stopping(stopMutex_);
    {
        // Setting the flag under mutex_ keeps Run from missing it between testing its condition
        // and going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    static_cast<void>(Flush()); // Write logs a failure once
}

void JournalWriter::Append(std::string_view line) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Only the first line of a batch starts the interval and needs a wake, because Run sleeps
        // without a deadline while the buffer is empty.
        if (buffer_.empty()) {
            firstLineAt_ = std::chrono::steady_clock::now();
            wake = true;
        }
        buffer_.append(line);
        buffer_ += '\n';
        // The size includes the line breaks: with the default limit of 4096, lines of 100 bytes
        // take 101 each, so the 41st (4141 bytes) triggers the write.
        if (buffer_.size() >= options_.bufferLimit) {
            urgent_ = true;
            wake = true;
        }
    }
    if (wake) wake_.notify_all();
}

void JournalWriter::RequestFlush() {
    {
        std::lock_guard lock(mutex_);
        urgent_ = true;
    }
    wake_.notify_all();
}

void JournalWriter::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (buffer_.empty()) {
            // A request with nothing to write is spent here; left set, it would end the wait below
            // at once and keep the loop spinning.
            urgent_ = false;
            wake_.wait(lock, [&] { return stop_ || !buffer_.empty() || urgent_; });
            continue;
        }
        if (!urgent_) {
            wake_.wait_until(lock, firstLineAt_ + options_.flushInterval, [&] { return stop_ || urgent_; });
            if (stop_) break; // the destructor writes the rest
        }
        // Flush locks mutex_ itself, so holding it here would deadlock; releasing it also lets
        // callers append during the disk write.
        lock.unlock();
        static_cast<void>(Flush());
        lock.lock();
    }
}

bool JournalWriter::Flush() {
    // Taken before the swap, otherwise two flushes could take their batches in one order and write
    // them in the other.
    std::lock_guard io(ioMutex_);
    std::string batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(buffer_);
        urgent_ = false;
    }
    if (batch.empty()) return true;
    const bool written = Write(batch);
    // Runs whatever Write returned and still under ioMutex_, so the sink gets batches in the order
    // they were taken from the buffer.
    if (outbox_) outbox_->Enqueue(service_, batch);
    return written;
}

bool JournalWriter::Write(const std::string& batch) {
    std::string reason;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (std::FILE* out = std::fopen(file_.c_str(), "ab")) {
        struct stat before {};
        const bool sized = ::fstat(::fileno(out), &before) == 0;
        // The fflush makes a full disk show up here, while the file can still be cut back. If a
        // file of 1000 bytes grew to 1120 before the failure, it returns to 1000.
        const bool complete = std::fwrite(batch.data(), 1, batch.size(), out) == batch.size() && std::fflush(out) == 0;
        if (!complete) {
            reason = std::strerror(errno);
            // Cut back to the last whole line so that later lines still start on a line of their own.
            if (sized && ::ftruncate(::fileno(out), before.st_size) != 0) reason += ", and the file keeps part of a line";
        }
        if (std::fclose(out) != 0 && reason.empty()) reason = std::strerror(errno);
    } else {
        reason = std::strerror(errno);
    }
    if (reason.empty()) {
        failing_ = false;
        return true;
    }
    if (!failing_) {
        Log::Error(TAG, Logging::Format("Can't write analytics to '{0}': {1}; {2} bytes dropped", file_.string(), reason,
                                        batch.size()));
    }
    failing_ = true;
    return false;
}

std::string UtcTimestamp(Device::TimePoint moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch());
    // Rounds down rather than towards zero, so the milliseconds stay within 0 to 999 before the
    // epoch too: -250 ms gives second -1 and 750 ms.
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    const int millis = static_cast<int>((sinceEpoch - seconds).count());
    std::tm utc{};
    ::gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

JsonLine JournalLine(std::string_view call) {
    JsonLine line;
    line.Text("time", UtcTimestamp(Device::Now())).Text("call", call);
    return line;
}

} // namespace platform::analytics
