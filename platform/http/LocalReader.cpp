/*
 * Reads a request's bytes from the local disk, a plain file with stdio and an archive entry with
 * libzip, in pieces of up to 64 KiB. Run picks the reader from the address once Begin has let the
 * request start; the reader stores the expected size if it is known, feeds Write until the end and
 * closes with Finish. Nothing is kept between requests, and the calling thread is blocked until
 * the reading is over.
 */
#include "platform/http/LocalReader.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileAddress.h"

namespace platform {
namespace {

constexpr std::string_view kFile = "file://";
constexpr std::string_view kJar = "jar:file://";
constexpr std::string_view kEntrySeparator = "!/";
constexpr std::size_t kChunk = 64 * 1024;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string Reason(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

WebRequest::State::Outcome Failure(std::string error) {
    WebRequest::State::Outcome outcome;
    outcome.failed = true;
    outcome.error = std::move(error);
    return outcome;
}

WebRequest::State::Outcome Found() {
    WebRequest::State::Outcome outcome;
    outcome.responseCode = 200;
    return outcome;
}

void ReadFile(WebRequest::State& request, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        request.Finish(Failure("Can't read '" + path + "': " + Reason(errno)));
        return;
    }
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
        request.expectedBytes.store(info.st_size, std::memory_order_relaxed);
    }
    std::vector<char> buffer(kChunk);
    while (true) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // Write refuses when the request is already over or the disk failed. In the first case the
        // Finish after the loop does nothing; in the second it reports the recorded write failure
        // instead of its own text.
        if (got > 0 && !request.Write(buffer.data(), got)) break;
        // A short count means the end or an error, and ferror tells which. A file of 133120 bytes
        // gives 65536, 65536 and 2048; one of exactly 65536 needs a second read that gives 0.
        if (got < buffer.size()) {
            if (std::ferror(file.get())) {
                request.Finish(Failure("Can't read '" + path + "': " + Reason(errno)));
                return;
            }
            request.Finish(Found());
            return;
        }
    }
    request.Finish(Failure("Can't read '" + path + "': the request was stopped"));
}

std::string ZipReason(zip_error_t* error) { return zip_error_strerror(error); }

void ReadArchiveEntry(WebRequest::State& request, std::string_view jarAddress) {
    const std::string_view rest = jarAddress.substr(kJar.size());
    const std::size_t separator = rest.find(kEntrySeparator);
    if (separator == std::string_view::npos) {
        request.Finish(Failure("Can't read '" + std::string(jarAddress) + "': it names no entry inside the archive"));
        return;
    }
    const std::string archivePath = FileAddressPath(std::string(kFile) + std::string(rest.substr(0, separator)));
    const std::string entry(rest.substr(separator + kEntrySeparator.size()));

    int openError = 0;
    // Declared before the entry's handle, so that the entry is closed first and the archive after
    // it.
    std::unique_ptr<zip_t, void (*)(zip_t*)> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError),
                                                     &zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        // The text belongs to the error object, so it is copied before zip_error_fini frees it.
        std::string reason = ZipReason(&error);
        zip_error_fini(&error);
        request.Finish(Failure("Can't open archive '" + archivePath + "': " + reason));
        return;
    }
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive.get(), entry.c_str(), 0, &info) != 0) {
        request.Finish(Failure("Can't find '" + entry + "' in archive '" + archivePath +
                               "': " + ZipReason(zip_get_error(archive.get()))));
        return;
    }
    // This is the unpacked size, which matches the bytes zip_fread delivers; the flag says whether
    // libzip knows it.
    if (info.valid & ZIP_STAT_SIZE) {
        request.expectedBytes.store(static_cast<std::int64_t>(info.size), std::memory_order_relaxed);
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive.get(), entry.c_str(), 0), &zip_fclose);
    if (!file) {
        request.Finish(Failure("Can't read '" + entry + "' in archive '" + archivePath +
                               "': " + ZipReason(zip_get_error(archive.get()))));
        return;
    }
    std::vector<char> buffer(kChunk);
    while (true) {
        // Unlike with fread, a short count is not the end here: 0 is, and a negative count is an
        // error.
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            request.Finish(Failure("Can't read '" + entry + "' in archive '" + archivePath +
                                   "': " + ZipReason(zip_file_get_error(file.get()))));
            return;
        }
        if (got == 0) {
            request.Finish(Found());
            return;
        }
        if (!request.Write(buffer.data(), static_cast<std::size_t>(got))) break;
    }
    request.Finish(Failure("Can't read '" + entry + "' in archive '" + archivePath + "': the request was stopped"));
}

} // namespace

// Takes "jar:" addresses of other kinds too, so that Run refuses them with a clear text and they
// don't go to libcurl.
bool LocalReader::Handles(std::string_view url) { return StartsWith(url, kFile) || StartsWith(url, "jar:"); }

void LocalReader::Run(WebRequest::State& request) {
    // False means the outcome is already published, by an abort or because the temporary file
    // couldn't be created.
    if (!request.Begin()) return;
    if (StartsWith(request.url, kFile)) {
        ReadFile(request, FileAddressPath(request.url));
    } else if (StartsWith(request.url, kJar)) {
        ReadArchiveEntry(request, request.url);
    } else {
        request.Finish(Failure("Can't read '" + request.url + "': only archives on the device can be opened"));
    }
}

} // namespace platform
