#include "platform/http/WebRequestState.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/http/DownloadCheck.h"

namespace platform {
namespace {

constexpr std::string_view TAG = "WebRequest";
constexpr std::size_t kBlockBytes = 1 << 20; // pieces of the body gathered into writes of this size

std::string Reason(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

DiskCalls DiskCalls::System() { return {&::write, &::fdatasync, &::fsync}; }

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
        if (fd >= 0) {
            ::fchmod(fd, 0644); // mkstemp makes it private to the owner; the target should not be
            fd_ = fd;
            tempPath_ = std::move(temp);
            return true;
        }
        failure = "Can't create a file next to '" + outputPath + "': " + Reason(errno);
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
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (fd_ >= 0) {
        // At the first piece, not at Begin: an answer without a body allocates nothing.
        if (block_.capacity() < kBlockBytes) block_.reserve(kBlockBytes);
        for (std::size_t at = 0; at < size;) {
            const std::size_t taken = std::min(size - at, kBlockBytes - block_.size());
            block_.insert(block_.end(), bytes + at, bytes + at + taken);
            at += taken;
            if (block_.size() == kBlockBytes && !FlushBlock()) return false;
        }
    } else {
        body.insert(body.end(), bytes, bytes + size);
    }
    receivedBytes.fetch_add(size, std::memory_order_relaxed);
    return true;
}

bool WebRequest::State::FlushBlock() {
    for (std::size_t at = 0; at < block_.size();) {
        const ssize_t wrote = disk.write(fd_, block_.data() + at, block_.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            writeFailure_ = "Can't write '" + outputPath + "': " + (wrote < 0 ? Reason(errno) : "the disk takes no more");
            return false;
        }
        at += static_cast<std::size_t>(wrote);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Write-back starts now, block by block, so that the sync at the end has little left to wait for.
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(block_.size()), SYNC_FILE_RANGE_WRITE);
#endif
    written_ += block_.size();
    block_.clear();
    return true;
}

void WebRequest::State::Finish(Outcome outcome) {
    std::string folderFailure; // the file is in place, but its new name may not survive a power cut
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        if (!writeFailure_.empty()) {
            outcome.failed = true;
            outcome.error = writeFailure_;
        }
        if (fd_ >= 0) {
            // A 304 confirms the copy already on disk; its empty body must not replace it.
            const bool keep = !outcome.failed && outcome.responseCode < 400 && outcome.responseCode != 304;
            std::string failure;
            if (!keep) {
                DiscardFile();
            } else if (!CommitFile(outcome, failure)) {
                outcome.failed = true;
                outcome.error = std::move(failure);
            } else if (!failure.empty()) {
                folderFailure = std::move(failure);
            }
        }
        Publish(std::move(outcome));
    }
    if (!folderFailure.empty()) Log::Error(TAG, folderFailure, nullptr);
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
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    std::vector<std::uint8_t>().swap(block_);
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
    if (!DownloadCheck::ChecksContent(outputPath)) return {}; // no need to read it all back
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
        // Mapped, not copied: the bytes are still in memory from the transfer.
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, size, MADV_SEQUENTIAL);
            why = DownloadCheck::Content(outputPath, {static_cast<const std::uint8_t*>(mapped), size});
            ::munmap(mapped, size);
            return why;
        }
    }
    const std::optional<std::vector<std::uint8_t>> bytes = FileSystem::ReadBytes(tempPath_);
    if (!bytes) return "the downloaded file can't be read back";
    return DownloadCheck::Content(outputPath, *bytes);
}

bool WebRequest::State::CommitFile(const Outcome& outcome, std::string& failure) {
    const bool written = block_.empty() || FlushBlock();
    std::vector<std::uint8_t>().swap(block_);
    // Only a whole answer of the kind the name says may take the name.
    const std::string refused = written ? Refusal(outcome) : std::string();
    int failedWith = 0;
    // On the disk before the rename, so that a crash never leaves a renamed but empty file.
    if (written && refused.empty() && disk.syncData(fd_) != 0) failedWith = errno;
    if (::close(std::exchange(fd_, -1)) != 0 && failedWith == 0) failedWith = errno;
    if (!written) {
        failure = writeFailure_;
    } else if (failedWith != 0) {
        failure = "Can't write '" + outputPath + "': " + Reason(failedWith);
    } else if (!refused.empty()) {
        failure = "Can't keep the download of '" + url + "' as '" + outputPath + "': " + refused;
    } else if (std::rename(tempPath_.c_str(), outputPath.c_str()) != 0) {
        failure = "Can't move the download over '" + outputPath + "': " + Reason(errno);
    } else {
        tempPath_.clear();
        failure = SyncFolder();
        return true;
    }
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
}

std::string WebRequest::State::SyncFolder() const {
    std::string folder = std::filesystem::path(outputPath).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string failure;
    if (fd < 0 || disk.syncFolder(fd) != 0) failure = "Can't sync the folder '" + folder + "': " + Reason(errno);
    if (fd >= 0) ::close(fd);
    return failure;
}

} // namespace platform
