/*
 * Carries HTTP requests through libcurl on one worker thread. Submit creates the worker when there
 * is none and queues the request; the worker's loop turns it into a Transfer, drives the transfers
 * together, and passes what the callbacks receive to the request's Write and the result to its
 * Finish. File and archive addresses go to LocalReader on the same thread. One lock guards the
 * worker pointer and the closed flag, another the worker's queue and stop flag; the running
 * transfers need none, as they belong to the worker thread.
 */
#include "platform/http/TransferThread.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ServiceThreads.h"
#include "platform/http/LocalReader.h"

namespace platform {
namespace {

using State = WebRequest::State;
using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 32;
constexpr long kConnectionsPerHost = 6; // further transfers to the same host wait for a free one
constexpr long kFileReceiveBuffer = 512 * 1024; // a download to a file takes the network's bytes in large pieces
constexpr int kIdleWaitMs = 1000; // libcurl wakes the thread sooner when a transfer needs it
constexpr const char* kAborted = "Request aborted";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// One transfer in flight: its easy handle and what it has learnt about the answer so far.
struct Transfer {
    // Keeps the state alive while libcurl reads the POST body straight from it.
    std::shared_ptr<State> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string statusLine;
    std::map<std::string, std::string> headers;

    // Stall watch: the time-out counts from the last byte of the answer, once connected (the
    // connect time-out covers the wait before that).
    bool connected = false;
    bool stalled = false;
    curl_off_t lastReceived = 0;
    SteadyClock::time_point lastActivity = SteadyClock::now();

    Transfer() = default;
    // Not copyable: libcurl holds the address of this object and of its error buffer.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle goes before the header list it points to. It must already be out of the
        // multi handle by now, so whoever drops an active transfer removes it there first.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t bytes = size * count;
    // Any count other than the one offered makes libcurl end the transfer with a write error; this
    // is how an aborted request or a full disk stops the download.
    return static_cast<Transfer*>(user)->request->Write(data, bytes) ? bytes : 0;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Headers are not in the download count that OnProgress watches, so they have to reset the
    // stall clock themselves.
    transfer.lastActivity = SteadyClock::now();
    const std::string_view line = Trim(std::string_view(data, bytes));
    if (StartsWith(line, "HTTP/")) {
        // A new answer begins (after a redirect or a 100 Continue): only the last one counts.
        transfer.statusLine = std::string(line);
        transfer.headers.clear();
        return bytes;
    }
    const std::size_t colon = line.find(':');
    // The blank line that closes the headers ends here, as it has no colon.
    if (colon == std::string_view::npos || colon == 0) return bytes;
    const std::string value(Trim(line.substr(colon + 1)));
    // Names are stored in lower case and repeated ones are joined: "Cache-Control: no-cache"
    // followed by "cache-control: no-store" becomes "cache-control" with "no-cache, no-store".
    auto [slot, added] = transfer.headers.emplace(Lower(Trim(line.substr(0, colon))), value);
    if (!added) slot->second += ", " + value;
    return bytes;
}

#if LIBCURL_VERSION_NUM >= 0x075000
int OnConnected(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    // libcurl calls this when the connection is ready, a reused one included, and before the
    // request is sent. Restarting the clock here keeps the time spent connecting, or waiting for a
    // free connection, out of the stall limit.
    transfer.connected = true;
    transfer.lastActivity = SteadyClock::now();
    return CURL_PREREQFUNC_OK;
}
#endif

// Called at least once a second while the transfer lasts, data or not.
int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // The total is 0 as long as libcurl doesn't know it, and an earlier value is then left alone.
    if (downloadTotal > 0) transfer.request->expectedBytes.store(downloadTotal, std::memory_order_relaxed);
    const auto now = SteadyClock::now();
    if (downloaded != transfer.lastReceived) {
        transfer.lastReceived = downloaded;
        transfer.lastActivity = now;
        return 0;
    }
    const long limit = transfer.request->stalledTimeoutSeconds;
    // With a limit of 30 s and the last byte at 100.0 s, a call at 129.8 s lets the transfer go on
    // and the next one, at 130.8 s, stops it. So the stop can come about a second late.
    if (transfer.connected && limit > 0 && now - transfer.lastActivity >= std::chrono::seconds(limit)) {
        transfer.stalled = true;
        return 1; // stops the transfer
    }
    return 0;
}

State::Outcome Failure(std::string error) {
    State::Outcome outcome;
    outcome.failed = true;
    outcome.error = std::move(error);
    return outcome;
}

// False when the header list can't grow or libcurl refuses the address; the caller then finishes
// the request as failed. Nothing is sent yet, the options are just stored on the handle.
bool Configure(Transfer& transfer) {
    const State& request = *transfer.request;
    CURL* easy = transfer.easy;
    for (const auto& [name, value] : request.requestHeaders) {
        // "Name;" is how libcurl is told to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // A failed append returns null and leaves the old list as it was, so the result is checked
        // before it replaces the pointer the destructor frees.
        curl_slist* grown = curl_slist_append(transfer.headerList, line.c_str());
        if (!grown) return false;
        transfer.headerList = grown;
    }
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&transfer));
    if (request.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size is given explicitly because libcurl would otherwise measure the body with
        // strlen and cut it at the first zero byte. The body itself is not copied.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.postBody.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Keeps libcurl from using signals for its time-outs, which doesn't work in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Plexa");
    if (request.connectTimeoutSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    }
#if LIBCURL_VERSION_NUM >= 0x075000
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
#else
    transfer.connected = true; // no word of the connection: the stall watch starts at once
#endif
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    // Only for files: an answer kept in memory is small, and many of them run at once.
    if (!request.outputPath.empty()) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kFileReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    // Progress calls are off by default; without this line OnProgress would not run, and neither
    // the stall watch nor the expected size would work.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    return ok;
}

// Owns the thread and the multi handle. Other threads touch the multi handle just through
// curl_multi_wakeup, the one multi call libcurl allows while another thread is using the handle.
class Worker {
public:
    static std::unique_ptr<Worker> Create() {
        CURLM* multi = curl_multi_init();
        if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
        return multi ? std::unique_ptr<Worker>(new Worker(multi)) : nullptr;
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // The order matters: the flag is set before the wake-up so that the loop sees it, and the
    // multi handle is freed after the join, when Run has removed its transfers.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
    }

    void Enqueue(std::shared_ptr<State> request) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(request));
        }
        // A wake-up sent while the thread is not waiting isn't lost: it makes the next
        // curl_multi_poll return at once.
        curl_multi_wakeup(multi_);
    }
    void Wake() { curl_multi_wakeup(multi_); }

private:
    explicit Worker(CURLM* multi) : multi_(multi), thread_([this] { Run(); }) {}

    // Each turn takes the new requests, starts them, drops the aborted ones, lets libcurl move
    // data, collects what has finished and then sleeps until there is activity, a wake-up or the
    // time limit.
    void Run() {
        while (true) {
            std::vector<std::shared_ptr<State>> incoming;
            bool stopping = false;
            {
                std::lock_guard lock(mutex_);
                // The swap keeps the lock short, so a thread calling Enqueue doesn't wait while
                // transfers are started.
                incoming.swap(incoming_);
                stopping = stopping_;
            }
            if (stopping) {
                // These were taken from the queue but never started, so the loop over active_
                // below would miss them.
                for (auto& request : incoming) request->Fail(kAborted, true);
                break;
            }
            for (auto& request : incoming) Start(std::move(request));
            DropAborted();
            int running = 0;
            curl_multi_perform(multi_, &running);
            CollectFinished();
            curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
        }
        for (auto& transfer : active_) {
            transfer->request->Fail(kAborted, true);
            curl_multi_remove_handle(multi_, transfer->easy);
        }
        active_.clear();
    }

    void Start(std::shared_ptr<State> request) {
        if (request->abortRequested.load(std::memory_order_acquire)) return; // over already
        if (LocalReader::Handles(request->url)) {
            LocalReader::Run(*request);
            return;
        }
        // On the heap, so that its address stays the same when active_ grows or erases; libcurl's
        // callbacks get that address.
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(request);
        // The parameter has been moved from, so the state is reached through the transfer from
        // here on.
        State& state = *transfer->request;
        transfer->easy = curl_easy_init();
        if (!transfer->easy || !Configure(*transfer)) {
            state.Finish(Failure("Can't set up a transfer for '" + state.url + "'"));
            return;
        }
        // Begin comes after the set-up, so that a transfer that can't be configured creates no
        // temporary file. When it returns false the outcome is already published.
        if (!state.Begin()) return;
        const CURLMcode added = curl_multi_add_handle(multi_, transfer->easy);
        if (added != CURLM_OK) {
            state.Finish(Failure("Can't start a transfer for '" + state.url + "': " + curl_multi_strerror(added)));
            return;
        }
        active_.push_back(std::move(transfer));
    }

    // The abort has published the outcome by itself, so no Finish is needed; what remains is to
    // take the handle out of libcurl and free it.
    void DropAborted() {
        std::erase_if(active_, [this](const std::unique_ptr<Transfer>& transfer) {
            if (!transfer->request->abortRequested.load(std::memory_order_acquire)) return false;
            curl_multi_remove_handle(multi_, transfer->easy);
            return true;
        });
    }

    void CollectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result; // the message dies with the handle's removal
            auto found = std::find_if(active_.begin(), active_.end(),
                                      [easy](const std::unique_ptr<Transfer>& t) { return t->easy == easy; });
            if (found == active_.end()) continue;
            // Comes before the removal and the erase, since it still reads the response code from
            // the handle and the texts from the transfer.
            Finish(**found, result);
            curl_multi_remove_handle(multi_, easy);
            active_.erase(found);
        }
    }

    static void Finish(Transfer& transfer, CURLcode result) {
        State::Outcome outcome;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &outcome.responseCode);
        outcome.headers = std::move(transfer.headers);
        // Checked first, because a stall also arrives as a failed result, whose text would only
        // speak of a callback that aborted.
        if (transfer.stalled) {
            outcome.failed = true;
            outcome.error = "Transfer stalled: nothing received for " +
                            std::to_string(transfer.request->stalledTimeoutSeconds) + " s";
        } else if (result != CURLE_OK) {
            outcome.failed = true;
            outcome.error = transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(result);
        } else if (outcome.responseCode >= 400) {
            outcome.error = transfer.statusLine.empty() ? "HTTP error " + std::to_string(outcome.responseCode)
                                                        : transfer.statusLine;
        }
        transfer.request->Finish(std::move(outcome));
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<State>> incoming_; // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::vector<std::unique_ptr<Transfer>> active_; // transfer thread only
    std::thread thread_; // last, so that it starts with everything above ready
};

// The mutex guards both other fields. Once closed is set no new worker is made.
struct Shared {
    std::mutex mutex;
    std::unique_ptr<Worker> worker;
    bool closed = false;
};

// Never destroyed, so that a request sent or dropped during the exit still finds it, closed.
Shared& Common() {
    static Shared* shared = new Shared();
    return *shared;
}

// Transfers under way fail as aborted; later requests are refused.
void Close() {
    Shared& shared = Common();
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard lock(shared.mutex);
        shared.closed = true;
        // Moved out under the lock but destroyed after it, so that Submit and Wake don't block
        // while the thread is joined. A second Close finds no worker and does nothing.
        worker = std::move(shared.worker);
    }
    worker.reset();
}

struct StopAtExit {
    ~StopAtExit() {
        // The thread has to be gone before libcurl's global state is.
        Close();
        curl_global_cleanup();
    }
};

} // namespace

// Also returns false when libcurl can't be initialised or no worker can be made. The first is
// remembered and refuses later requests too; the second is tried again at the next call.
bool TransferThread::Submit(std::shared_ptr<WebRequest::State> request) {
    Shared& shared = Common();
    std::lock_guard lock(shared.mutex);
    if (shared.closed) return false;
    if (!shared.worker) {
        // libcurl first, so that the exit hooks of the TLS library it starts run after ours,
        // once the thread has stopped using it.
        static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        static StopAtExit stopAtExit;
        if (!curlReady) return false;
        shared.worker = Worker::Create();
        if (!shared.worker) return false;
        static const ServiceThreads::Entry entry(ServiceThreads::Process(), "HTTP transfers", Close);
    }
    // Still under the shared lock, so Close can't take the worker away between the check and the
    // push.
    shared.worker->Enqueue(std::move(request));
    return true;
}

void TransferThread::Wake() {
    Shared& shared = Common();
    std::lock_guard lock(shared.mutex);
    // Without a worker there is no transfer to look at, so there is nothing to wake.
    if (shared.worker) shared.worker->Wake();
}

} // namespace platform
