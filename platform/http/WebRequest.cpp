/*
 * The owner's side of a web request. Settings go into a State that Send then shares with the
 * transfer thread; from that moment the setters refuse to touch it. The outcome getters read its
 * plain fields only after `done` is seen true with acquire order, which is what lets them do
 * without a lock. The byte counters are atomic and may be read at any time. Abort and the
 * destructor fail the state first and then wake the thread.
 */
#include "platform/http/WebRequest.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cctype>

#include "diagnostics/Log.h"
#include "platform/http/TransferThread.h"
#include "platform/http/WebRequestState.h"

namespace platform {
namespace {

constexpr std::string_view TAG = "WebRequest";

bool SameName(std::string_view a, std::string_view b) {
    // Given both ends, std::equal finds names of different length unequal. The characters are
    // taken as unsigned because tolower isn't defined for negative values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Returned by reference while a request isn't done, so these must outlive the call.
const std::string kNone;
const std::vector<std::uint8_t> kNoData;

} // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return std::make_shared<WebRequest>(std::move(url)); }

WebRequest::WebRequest(std::string url) : state_(std::make_shared<State>(std::move(url))) {
    const Settings& settings = Settings::Shipped();
    state_->connectTimeoutSeconds = settings.GetInt(Settings::HTTP_CONNECT_TIMEOUT, 10);
    state_->stalledTimeoutSeconds = settings.GetInt(Settings::HTTP_STALL_TIMEOUT, 30);
}

WebRequest::~WebRequest() {
    // The transfer thread holds its own share of the state; it only needs telling to stop.
    if (sent_ && state_->Fail("Request aborted", true)) TransferThread::Wake();
}

bool WebRequest::Configurable(std::string_view what) const {
    if (!sent_) return true;
    Log::Debug(TAG, "Can't change the {0} of '{1}' once it is sent", what, state_->url);
    return false;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto request = Get(std::move(url));
    request->state_->post = true;
    request->state_->postBody = std::move(body);
    // Goes through the setter, so a later "content-type" from the caller replaces this value
    // instead of adding a second header.
    request->SetRequestHeader("Content-Type", std::move(contentType));
    return request;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (!Configurable("headers")) return;
    auto& headers = state_->requestHeaders;
    // Keeps each name in the list once, whatever its case; a repeated call changes the value and
    // leaves the first spelling.
    auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); });
    if (same != headers.end()) {
        same->second = std::move(value);
    } else {
        headers.emplace_back(std::move(name), std::move(value));
    }
}

void WebRequest::SetOutputFile(std::string path) {
    if (Configurable("output file")) state_->outputPath = std::move(path);
}

void WebRequest::SetTimeouts(long connectSeconds, long stalledSeconds) {
    if (!Configurable("time-outs")) return;
    state_->connectTimeoutSeconds = connectSeconds;
    state_->stalledTimeoutSeconds = stalledSeconds;
}

void WebRequest::Send() {
    if (sent_) return;
    // Set even if the request turns out to be aborted already, so that a second Send does nothing
    // and the setters refuse from here on.
    sent_ = true;
    if (isDone()) return; // aborted before it was sent
    if (!TransferThread::Submit(state_)) {
        // The state wasn't queued, so nobody else would end it and a routine waiting for it would
        // never go on.
        state_->Fail("Can't send a request while the game is shutting down");
    }
}

void WebRequest::Abort() {
    // Fail comes first in the condition so that an unsent request is ended too; Send then finds it
    // done. Only a sent one needs the thread woken.
    if (state_->Fail("Request aborted") && sent_) TransferThread::Wake();
}

bool WebRequest::isDone() const { return state_->done.load(std::memory_order_acquire); }

float WebRequest::progress() const {
    if (isDone()) return 1.0f;
    const std::int64_t expected = state_->expectedBytes.load(std::memory_order_relaxed);
    // No size is known yet, so there is nothing to divide by.
    if (expected <= 0) return 0.0f;
    const double share = static_cast<double>(state_->receivedBytes.load(std::memory_order_relaxed)) /
                         static_cast<double>(expected);
    // 50 of 200 bytes gives 0.25; 200 of 200, or more than was announced, gives 0.99.
    return static_cast<float>(std::min(share, 0.99)); // 1 only once it is really over
}

const std::string& WebRequest::url() const { return state_->url; }

long WebRequest::responseCode() const { return isDone() ? state_->responseCode : 0; }

bool WebRequest::isNetworkError() const { return isDone() && state_->networkError; }

bool WebRequest::isHttpError() const { return isDone() && state_->httpError; }

const std::string& WebRequest::error() const { return isDone() ? state_->error : kNone; }

std::uint64_t WebRequest::downloadedBytes() const { return state_->receivedBytes.load(std::memory_order_relaxed); }

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    if (!isDone()) return {};
    // The transfer thread stores names in lower case, so "ETag" has to be looked up as "etag".
    auto found = state_->responseHeaders.find(Lower(name));
    return found == state_->responseHeaders.end() ? std::string() : found->second;
}

// The reference points into the shared state; keep the request alive while using it.
const std::vector<std::uint8_t>& WebRequest::data() const { return isDone() ? state_->body : kNoData; }

std::string WebRequest::text() const {
    const std::vector<std::uint8_t>& body = data();
    // Copies the bytes as they are, zero bytes included, with no change of encoding.
    return std::string(body.begin(), body.end());
}

} // namespace platform
