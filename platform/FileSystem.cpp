/*
 * Reads whole files into memory, replaces files by writing a temporary sibling and renaming it
 * over the target, and sweeps away temporaries that earlier runs left behind. Reading text and
 * bytes shares one template, and both WriteAtomic overloads end in one byte writer. The sweep
 * picks leftovers by name before it checks their type and age, so the name pattern the writer uses
 * and the one the sweep tests must change together.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <cerrno>
#include <string>
#include <system_error>

#include "diagnostics/Log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

void LogFailure(std::string_view what, const fs::path& path, std::string_view reason) {
    Log::Error(FileSystem::TAG, Logging::Format("Can't {0} '{1}': {2}", what, path.string(), reason));
}

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, reporting the error that close() gives (a delayed write error on some file
    // systems); 0 when fine.
    int Close() {
        // Emptied before the call, so that the destructor can't close the same number again after
        // another thread has been given it.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// `Buffer` needs one-byte elements, since read() counts bytes while data() and size() count
// elements.
template <class Buffer>
std::optional<Buffer> ReadWhole(const fs::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        LogFailure("read", path, Reason(errno));
        return std::nullopt;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the file being read even
    // if the path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0) {
        LogFailure("read", path, Reason(errno));
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        LogFailure("read", path, "it is a folder");
        return std::nullopt;
    }
    Buffer contents;
    // The size is a hint only: a file that grows or shrinks while it is read still reads whole.
    contents.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 4096);
    std::size_t used = 0;
    for (;;) {
        // A full buffer must grow even at the end of the file, as a zero-length read would return
        // 0 and pass for the end. A 10-byte file fills its 10 bytes, grows to 20, then gets the
        // real 0 and is cut back to 10.
        if (used == contents.size()) {
            contents.resize(contents.size() * 2);
        }
        const ssize_t got = ::read(file.Get(), contents.data() + used, contents.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            LogFailure("read", path, Reason(errno));
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    contents.resize(used);
    return contents;
}

// write() may take fewer bytes than asked: of 10000, taking 4096 leaves 5904 for the next round.
// `error` is set only when the result is false.
bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool WriteAtomicBytes(const fs::path& path, const char* data, std::size_t size) {
    const fs::path fileName = path.filename();
    // "saves/" has an empty file name, and the dot names stand for folders, so none of them can be
    // the target of the rename.
    if (fileName.empty() || fileName == "." || fileName == "..") {
        LogFailure("write", path, "it is not a file name");
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            LogFailure("write", path, "can't create its folder: " + ec.message());
            return false;
        }
    }

    // A hidden name in the same folder, so that the rename stays on one file system.
    std::string temporary = (folder / ("." + fileName.string() + ".tmp-XXXXXX")).string();
    // mkostemp puts the real characters into `temporary` itself, which the rename and unlink below
    // rely on, and creates a new file each time, so concurrent writers don't share one.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        LogFailure("write", path, Reason(errno));
        return false;
    }
    int error = 0;
    bool written = WriteAll(file.Get(), data, size, error);
    // mkostemp creates the file for its owner alone; this lets others read it whatever the umask.
    // The mode of a file being replaced is not kept.
    if (written && ::fchmod(file.Get(), 0644) != 0) {
        error = errno;
        written = false;
    }
    // Must come before the rename: otherwise a power cut could leave the new name on a file whose
    // data never reached the disk.
    if (written && ::fsync(file.Get()) != 0) {
        error = errno;
        written = false;
    }
    // Closes even after a failure, but its error counts only when nothing failed earlier, so the
    // log names the first cause.
    if (const int closeError = file.Close(); written && closeError != 0) {
        error = closeError;
        written = false;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        LogFailure("write", path, Reason(error));
        return false;
    }
    // Makes the rename itself durable. Some file systems can't sync a folder; the file is in
    // place either way, so that is not worth a failure.
    FileDescriptor folderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderHandle.Get() >= 0) {
        ::fsync(folderHandle.Get());
    }
    return true;
}

const std::chrono::system_clock::time_point kLoaded = std::chrono::system_clock::now();

// "<name>.part-" or ".<name>.tmp-" followed by the six characters the temporary name got.
bool IsTemporaryName(const std::string& name) {
    // The last marker must have exactly six characters after it: "map.bin.part-a1B2c3" has it at
    // 7, and 7 + 6 + 6 is the whole length, 19. `at > 0` refuses a name that begins with the
    // marker.
    const auto suffixAfter = [&name](std::string_view marker) {
        const std::size_t at = name.rfind(marker);
        return at != std::string::npos && at > 0 && name.size() == at + marker.size() + 6;
    };
    return suffixAfter(".part-") || (name.size() > 1 && name[0] == '.' && suffixAfter(".tmp-"));
}

// The folder an archive is unpacked into before it is moved into place.
bool IsTemporaryFolderName(const std::string& name) {
    const std::size_t at = name.rfind(".unpacking-");
    return at != std::string::npos && at > 0 && name.size() == at + 11 + 6;
}

} // namespace

// Subtracts the process's age from the present: 250000 ticks at 100 a second is 2500 s after boot,
// so with the boot clock at 2600 s it started 100 s ago.
std::chrono::system_clock::time_point FileSystem::ProcessStart() {
    // Field 22 of /proc/self/stat: clock ticks from boot to the start. Measured back from now on
    // the boot clock rather than added to /proc/stat's boot time, which is whole seconds: a
    // run killed a moment before this one started must not look younger than it.
    std::optional<std::string> stat = ReadWhole<std::string>("/proc/self/stat");
    if (!stat) return kLoaded;
    // The program name in field 2 may hold spaces and brackets, so its end is the last ')'; two
    // characters on, field 3 begins.
    const std::size_t nameEnd = stat->rfind(')');
    if (nameEnd == std::string::npos) return kLoaded;
    std::istringstream fields(stat->substr(nameEnd + 2));
    std::string field;
    // Drops fields 3 to 21, leaving the start time next in the stream.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return kLoaded;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec boottime{};
    if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boottime) != 0) return kLoaded;
    const auto now = std::chrono::system_clock::now();
    const auto sinceBoot = std::chrono::seconds(boottime.tv_sec) + std::chrono::nanoseconds(boottime.tv_nsec);
    // Ticks round down: the start lies within one tick after this.
    const auto startedAfterBoot = std::chrono::milliseconds(
        static_cast<long long>(ticks * 1000 / static_cast<unsigned long long>(perSecond)));
    if (startedAfterBoot > sinceBoot) return kLoaded;
    return now - std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot - startedAfterBoot);
}

int FileSystem::RemoveStaleTemporaries(const fs::path& folder, std::chrono::system_clock::time_point before) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    int removed = 0;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        const bool file = IsTemporaryName(name);
        if (!file && !IsTemporaryFolderName(name)) continue;
        struct stat info {};
        // lstat looks at a link itself, so a link with a temporary's name matches neither type and
        // stays.
        if (::lstat(path.c_str(), &info) != 0 || (file ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode))) continue;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        if (changed >= before) continue;
        if (!file) {
            // A half-unpacked archive of a stopped run: never moved into place, so all of it goes.
            it.disable_recursion_pending();
            // Kept apart from `ec`, which drives the loop: one folder that won't go must not end
            // the walk.
            std::error_code removeError;
            fs::remove_all(path, removeError);
            if (removeError) {
                LogFailure("remove the stale unpacking folder", path, removeError.message());
                continue;
            }
            ++removed;
            continue;
        }
        if (::unlink(path.c_str()) != 0) {
            LogFailure("remove the stale temporary file", path, Reason(errno));
            continue;
        }
        ++removed;
    }
    if (ec) LogFailure("look for stale temporary files in", folder, ec.message());
    return removed;
}

// A path that can't be examined counts as absent, and so does a link to nothing.
bool FileSystem::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool FileSystem::IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FileSystem::IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::string> FileSystem::ReadText(const fs::path& path) { return ReadWhole<std::string>(path); }

std::optional<std::vector<std::uint8_t>> FileSystem::ReadBytes(const fs::path& path) {
    return ReadWhole<std::vector<std::uint8_t>>(path);
}

bool FileSystem::WriteAtomic(const fs::path& path, std::string_view contents) {
    return WriteAtomicBytes(path, contents.data(), contents.size());
}

bool FileSystem::WriteAtomic(const fs::path& path, std::span<const std::uint8_t> contents) {
    return WriteAtomicBytes(path, reinterpret_cast<const char*>(contents.data()), contents.size());
}

bool FileSystem::CreateFolders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        LogFailure("create folder", path, ec.message());
        return false;
    }
    if (!fs::is_directory(path, ec)) {
        LogFailure("create folder", path, "something else is in the way");
        return false;
    }
    return true;
}

bool FileSystem::Remove(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        LogFailure("remove", path, ec.message());
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> FileSystem::List(const fs::path& path) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        LogFailure("list", path, ec.message());
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // A failed step also turns the iterator into the end, so this check is what tells a partial
    // list from a whole one.
    if (ec) {
        LogFailure("list", path, ec.message());
        return std::nullopt;
    }
    // A folder is listed in no particular order; the sort goes by character value, so "10" comes
    // before "2".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
