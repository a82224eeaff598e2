#pragma once
// One request's data, shared by the WebRequest object and the transfer thread.
//
// The settings are written by the owner before Send and only read after it. The outcome is
// written once, under the mutex, right before `done` is raised, and never changes afterwards,
// so the owner reads it without locking once it has seen `done`. Whoever finishes first wins:
// the transfer thread with the transfer's outcome, or the owner with an abort; the loser's
// writes are dropped.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/WebRequest.h"

namespace platform {

// The calls that put a downloaded body on the disk, as the system names them; tests put in
// their own to cut writes short, fill the disk or watch what is synced when.
struct DiskCalls {
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    int (*syncData)(int fd); // the temporary file's bytes, before it takes the target's name
    int (*syncFolder)(int fd); // the folder, so that the new name survives a power cut
    static DiskCalls System();
};

struct WebRequest::State {
    explicit State(std::string address) : url(std::move(address)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    // Settings, fixed once sent.
    const std::string url;
    std::vector<std::pair<std::string, std::string>> requestHeaders;
    std::string outputPath; // empty: the body stays in memory
    long connectTimeoutSeconds = 10;
    long stalledTimeoutSeconds = 30;
    bool post = false; // POST `postBody` instead of a GET
    std::string postBody;
    DiskCalls disk = DiskCalls::System();

    // Live, readable from any thread.
    std::atomic<bool> done{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<std::uint64_t> receivedBytes{0};
    std::atomic<std::int64_t> expectedBytes{-1}; // -1 while the size is unknown

    // Outcome, readable once done.
    long responseCode = 0;
    bool networkError = false;
    bool httpError = false;
    std::string error;
    std::map<std::string, std::string> responseHeaders; // names in lower case
    std::vector<std::uint8_t> body;

    // What the transfer side reports when it is over.
    struct Outcome {
        long responseCode = 0;
        bool failed = false; // no usable answer: the transfer broke off or never started
        std::string error;
        std::map<std::string, std::string> headers;
    };

    // Transfer side. Begin opens the temporary file when the body goes to a file; false means
    // the request is already over (aborted, or the file could not be made) and must not start.
    [[nodiscard]] bool Begin();
    // Appends a piece of the body; false means stop the transfer.
    [[nodiscard]] bool Write(const void* data, std::size_t size);
    // Publishes the outcome and puts the file in place or throws it away: only a whole
    // answer whose content is what the target's name says (platform/http/DownloadCheck.h)
    // is put in place; anything else fails the request with the reason.
    void Finish(Outcome outcome);
    // Ends the request as a failure with `reason` unless it is over already; true when this
    // call ended it. `quiet` keeps it out of the log (the game is shutting down).
    bool Fail(const std::string& reason, bool quiet = false);

private:
    void Publish(Outcome&& outcome); // with the mutex held
    void DiscardFile(); // with the mutex held
    // Writes the gathered block at the end of the file and starts its write-back; false, with
    // writeFailure_ set, when the disk refused it.
    [[nodiscard]] bool FlushBlock(); // with the mutex held
    // Why the body in the temporary file must not take the target's name; empty when it may.
    std::string Refusal(const Outcome& outcome) const; // with the mutex held
    // True when the file took the target's name; `failure` says why not, or, when it did, why
    // its folder could not be synced.
    [[nodiscard]] bool CommitFile(const Outcome& outcome, std::string& failure); // with the mutex held
    std::string SyncFolder() const; // why the target's folder could not be synced; empty when it was

    std::mutex mutex_;
    bool finished_ = false;
    int fd_ = -1; // the temporary file
    std::string tempPath_;
    // Pieces of the body gathered into one large write; allocated once per download.
    std::vector<std::uint8_t> block_;
    std::uint64_t written_ = 0; // bytes of the body already in the file
    std::string writeFailure_; // why the body could not be stored, overrides the transfer's text
};

} // namespace platform
