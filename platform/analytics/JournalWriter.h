#pragma once
// The local record of one analytics service: every call the service's client receives becomes
// one JSON line appended to its file (analytics/<service>.jsonl in the data folder).
//
// Lines collect in a small buffer and reach the file when the buffer fills, when the oldest
// buffered line is `flushInterval` old, when a flush is asked for, and when the writer is
// destroyed (at the latest when the process exits). A background thread does the timed and
// requested writes, so callers on the main thread never wait for the disk.
//
// A write that fails drops what it was writing and logs one "Can't ..." line; further failures
// stay quiet until a write succeeds again. A failed write never leaves half a line in the file.
//
// Threads: every operation may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ServiceThreads.h"
#include "platform/analytics/JsonLine.h"
#include "platform/device/Device.h"

namespace platform::analytics {

// Where a copy of every batch that a journal writes goes (the collector's outbox).
class IBatchSink {
public:
    virtual ~IBatchSink() = default;
    // `lines` are whole JSON lines, each ending in a line break. Called from any thread.
    virtual void Enqueue(std::string_view service, std::string_view lines) = 0;
};

struct JournalOptions {
    std::chrono::milliseconds flushInterval{2000};
    std::size_t bufferLimit = 4096; // bytes; a fuller buffer is written at once
};

class JournalWriter {
public:
    static constexpr std::string_view TAG = "JournalWriter";
    using Options = JournalOptions;

    // `outbox` (may be null) gets each batch after it went to the file.
    JournalWriter(std::string service, std::filesystem::path file, Options options = {},
                  std::shared_ptr<IBatchSink> outbox = nullptr);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Buffers `line` (one JSON object, no line break); returns at once.
    void Append(std::string_view line);
    // Has the background thread write the buffer now; returns at once.
    void RequestFlush();
    // Writes the buffer on the caller's thread; false when the write failed and was dropped.
    [[nodiscard]] bool Flush();
    // Ends the background thread and writes the buffer (ServiceThreads calls it at the exit);
    // lines appended afterwards wait for Flush or the destructor.
    void Stop();

    const std::string& service() const { return service_; }
    const std::filesystem::path& file() const { return file_; }

private:
    void Run();
    [[nodiscard]] bool Write(const std::string& batch); // with ioMutex_ held

    const std::string service_;
    const std::filesystem::path file_;
    const Options options_;
    const std::shared_ptr<IBatchSink> outbox_;

    std::mutex mutex_; // guards the buffer and the flags below
    std::condition_variable wake_;
    std::string buffer_;
    std::chrono::steady_clock::time_point firstLineAt_;
    bool urgent_ = false;
    bool stop_ = false;

    std::mutex ioMutex_; // one write at a time, in buffer order
    bool failing_ = false;

    std::mutex stopMutex_; // one Stop at a time: the end of the process and the owner may meet
    std::thread flusher_;
    ServiceThreads::Entry entry_; // after the thread it stops
};

// "2024-05-01T12:30:00.250Z": the moment in UTC, to the millisecond.
std::string UtcTimestamp(Device::TimePoint moment);

// The start of every journal line: {"time":"<now by the device clock>","call":"<call>", ...
JsonLine JournalLine(std::string_view call);

} // namespace platform::analytics
