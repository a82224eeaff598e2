#pragma once
// Files and folders on the device, for the caches and the copies of content. Every operation
// reports failure through its result and one "Can't ..." log line naming the path and the
// reason; none throws (short of running out of memory). Safe to call from any thread; two
// threads writing the same file at once each leave a whole file, the later rename winning.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileSystem {
public:
    static constexpr std::string_view TAG = "FileSystem";

    // Whether something (file or folder) is at `path`. Absence is an answer, not a failure:
    // these three never log.
    static bool Exists(const std::filesystem::path& path);
    static bool IsFile(const std::filesystem::path& path);
    static bool IsFolder(const std::filesystem::path& path);

    // The whole file, or nothing when it can't be read.
    [[nodiscard]] static std::optional<std::string> ReadText(const std::filesystem::path& path);
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& path);

    // Replaces the file at `path` with `contents` so that a crash at any moment leaves either
    // the old file or the whole new one: the data goes to a temporary file in the same folder,
    // is flushed to the disk, then renamed over `path`. Missing parent folders are created.
    [[nodiscard]] static bool WriteAtomic(const std::filesystem::path& path, std::string_view contents);
    [[nodiscard]] static bool WriteAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

    // Creates the folder and any missing parents; true when the folder exists afterwards.
    [[nodiscard]] static bool CreateFolders(const std::filesystem::path& path);

    // Removes a file, or a folder with everything in it; true when nothing is left at `path`
    // (also when nothing was there).
    [[nodiscard]] static bool Remove(const std::filesystem::path& path);

    // Removes, anywhere under `folder`, the temporary files that an interrupted download
    // ("<name>.part-XXXXXX") or atomic write (".<name>.tmp-XXXXXX") left behind, when they
    // were last changed before `before`; a later one may belong to a process still writing
    // it. Returns how many were removed; each that can't be is logged.
    static int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::system_clock::time_point before);
    // When this process started (when the clock can't say: when this library was loaded).
    static std::chrono::system_clock::time_point ProcessStart();

    // The names of the entries of a folder, sorted; nothing when it can't be listed.
    [[nodiscard]] static std::optional<std::vector<std::string>> List(const std::filesystem::path& path);

    FileSystem() = delete;
};

} // namespace platform
