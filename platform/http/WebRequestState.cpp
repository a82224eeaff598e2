#include "platform/http/WebRequestState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/http/DownloadCheck.h"

namespace platform {
namespace {

constexpr std::string_view TAG = "WebRequest";

std::string Reason(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

WebRequest::State::~State() { DiscardFile(); }

bool WebRequest::State::Begin() {
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return false;
        if (outputPath.empty()) return true;
        // Same folder as the target, so that the final rename never crosses file systems.
        std::string temp = outputPath + ".part-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            failure = "Can't create a file next to '" + outputPath + "': " + Reason(errno);
        } else {
            ::fchmod(fd, 0644); // mkstemp makes it private to the owner; the target should not be
            file_ = ::fdopen(fd, "wb");
            if (!file_) {
                failure = "Can't open '" + temp + "' for writing: " + Reason(errno);
                ::close(fd);
                ::unlink(temp.c_str());
            } else {
                tempPath_ = std::move(temp);
                return true;
            }
        }
        Outcome outcome;
        outcome.failed = true;
        outcome.error = failure;
        Publish(std::move(outcome));
    }
    Log::Error(TAG, failure, nullptr);
    return false;
}

bool WebRequest::State::Write(const void* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (finished_) return false;
    if (file_) {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
            writeFailure_ = "Can't write '" + outputPath + "': " + Reason(errno);
            return false;
        }
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        body.insert(body.end(), bytes, bytes + size);
    }
    receivedBytes.fetch_add(size, std::memory_order_relaxed);
    return true;
}

void WebRequest::State::Finish(Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        if (!writeFailure_.empty()) {
            outcome.failed = true;
            outcome.error = writeFailure_;
        }
        if (file_) {
            // A 304 confirms the copy already on disk; its empty body must not replace it.
            const bool keep = !outcome.failed && outcome.responseCode < 400 && outcome.responseCode != 304;
            std::string failure;
            if (!keep) {
                DiscardFile();
            } else if (!CommitFile(outcome, failure)) {
                outcome.failed = true;
                outcome.error = std::move(failure);
            }
        }
        Publish(std::move(outcome));
    }
    // The fields are final now; only this thread could have written them.
    if (networkError) {
        Log::Error(TAG, StartsWith(error, "Can't") ? error : "Can't load '" + url + "': " + error, nullptr);
    } else if (httpError) {
        Log::Debug(TAG, "Can't load '{0}': {1}", url, error);
    }
}

bool WebRequest::State::Fail(const std::string& reason, bool quiet) {
    {
        std::lock_guard lock(mutex_);
        abortRequested.store(true, std::memory_order_release);
        if (finished_) return false;
        DiscardFile();
        Outcome outcome;
        outcome.failed = true;
        outcome.error = reason;
        Publish(std::move(outcome));
    }
    if (!quiet) Log::Debug(TAG, "{0}: '{1}'", reason, url);
    return true;
}

void WebRequest::State::Publish(Outcome&& outcome) {
    responseCode = outcome.responseCode;
    networkError = outcome.failed;
    httpError = outcome.responseCode >= 400;
    error = std::move(outcome.error);
    responseHeaders = std::move(outcome.headers);
    if (networkError) body.clear(); // a cut-off body is no body
    finished_ = true;
    done.store(true, std::memory_order_release);
}

void WebRequest::State::DiscardFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

std::string WebRequest::State::Refusal(const Outcome& outcome) const {
    const bool rangeAsked = std::any_of(requestHeaders.begin(), requestHeaders.end(),
                                        [](const auto& header) { return SameName(header.first, "Range"); });
    std::string why = DownloadCheck::Answer(outcome.responseCode, outcome.headers,
                                            receivedBytes.load(std::memory_order_relaxed), rangeAsked);
    if (!why.empty()) return why;
    const std::optional<std::vector<std::uint8_t>> bytes = FileSystem::ReadBytes(tempPath_);
    if (!bytes) return "the downloaded file can't be read back";
    return DownloadCheck::Content(outputPath, *bytes);
}

bool WebRequest::State::CommitFile(const Outcome& outcome, std::string& failure) {
    std::FILE* file = std::exchange(file_, nullptr);
    int failedWith = 0;
    std::string refused;
    if (std::fflush(file) != 0) failedWith = errno;
    // Only a whole answer of the kind the name says may take the name.
    if (failedWith == 0) refused = Refusal(outcome);
    // On the disk before the rename, so that a crash never leaves a renamed but empty file.
    if (failedWith == 0 && refused.empty() && ::fsync(::fileno(file)) != 0) failedWith = errno;
    if (std::fclose(file) != 0 && failedWith == 0) failedWith = errno;
    if (failedWith != 0) {
        failure = "Can't write '" + outputPath + "': " + Reason(failedWith);
    } else if (!refused.empty()) {
        failure = "Can't keep the download of '" + url + "' as '" + outputPath + "': " + refused;
    } else if (std::rename(tempPath_.c_str(), outputPath.c_str()) != 0) {
        failure = "Can't move the download over '" + outputPath + "': " + Reason(errno);
    } else {
        tempPath_.clear();
        return true;
    }
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
}

} // namespace platform
