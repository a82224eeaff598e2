#pragma once
// Asynchronous HTTP GET, polled by routines: WaitForAsync(request) then read the outcome.
//
//   auto request = platform::WebRequest::Get(url);
//   request->SetRequestHeader("If-None-Match", etag);
//   request->SetOutputFile(path);          // body to a file, else kept in memory
//   request->Send();
//   co_await engine::WaitForAsync(request);
//   if (!request->isNetworkError() && !request->isHttpError()) ...
//
// Transfers run off the main thread; the outcome fields are valid once isDone() is true.
// A body written to a file goes to a temporary file next to it and replaces the target only
// when the whole request succeeded with a whole body of the kind the target's name says
// (DownloadCheck.h), so a failed, cut-off or foreign download never leaves a file behind; a
// refused body is a network error saying why. A 304 (not modified) keeps the file already there.
// The new file is on the disk before it takes the name and the folder is synced after, so a
// power cut leaves the old file or the whole new one; a full disk fails with "Can't write ...".
// Addresses: http://, https:// (certificates verified), file:// (read from disk) and
// jar:file://<archive>!/<entry> (an entry inside a package archive).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Routine.h"

namespace platform {

class WebRequest : public engine::AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    // A POST of `body` with its content type (the analytics collector's uploads).
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

    // Before Send.
    void SetRequestHeader(std::string name, std::string value);
    void SetOutputFile(std::string path);
    // Defaults: 10 s to connect, 30 s of a transfer without a byte. 0 or less: no limit of
    // our own (libcurl's connect limit still applies).
    void SetTimeouts(long connectSeconds, long stalledSeconds);

    void Send(); // returns at once
    void Abort(); // done at once, as a network error "Request aborted"; destroying a request in flight aborts it too

    // engine::AsyncOperation
    bool isDone() const override;
    float progress() const override;

    // Outcome, valid once done.
    const std::string& url() const;
    long responseCode() const;
    bool isNetworkError() const; // no answer: refused, unreachable, time-out, reset, bad address
    bool isHttpError() const; // an answer with status 400 or above
    const std::string& error() const; // empty on success
    std::uint64_t downloadedBytes() const;
    std::string GetResponseHeader(std::string_view name) const; // case-insensitive, "" when absent
    const std::vector<std::uint8_t>& data() const; // body when no output file was set
    std::string text() const;

    struct State; // shared with the transfer thread
    explicit WebRequest(std::string url);
    ~WebRequest() override;

private:
    bool Configurable(std::string_view what) const; // false, with a log line, once sent

    std::shared_ptr<State> state_;
    bool sent_ = false; // the owner's thread only
};

} // namespace platform
