#pragma once
// One zip archive extracted into a folder, a buffer at a time, all or nothing. Open reads the
// entry list and refuses the whole archive when a name would land outside the folder; every
// entry is then written into a temporary folder next to the target, and Commit moves them into
// the target (merging with what is there, replacing files of the same name) only once every
// entry is whole. A failure at any step, or destroying the extraction before Commit, leaves
// the target as it was and removes the temporary folder.
//
// The bytes actually written count against the limits, never the sizes the archive declares,
// so an archive that lies about its sizes is stopped at the limit.
//
// Nothing here logs: failures are returned, with Error() naming the path and the reason.
// One extraction belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace platform {

class Settings;

// The most an archive may put on the disk: in all, and per byte of the archive file.
struct ArchiveLimits {
    static constexpr std::uint64_t kDefaultMaxMiB = 256;
    static constexpr std::uint64_t kDefaultMaxRatio = 100;

    std::uint64_t maxBytes = kDefaultMaxMiB << 20;
    std::uint64_t maxRatio = kDefaultMaxRatio;

    // From the archive settings; a missing, malformed or non-positive value keeps its default.
    static ArchiveLimits FromSettings(const Settings& settings);
};

class ArchiveExtraction {
public:
    struct Entry {
        std::string name; // as in the archive, UTF-8
        std::uint64_t declaredSize = 0;
        bool folder = false;
    };
    enum class Copy {
        More,
        Done,
        Failed
    };

    // `makeFolders` creates folder entries; without it they are skipped, and an entry inside a
    // folder that neither the archive nor the target already has fails.
    ArchiveExtraction(std::filesystem::path archive, const std::filesystem::path& target, bool makeFolders,
                      ArchiveLimits limits, std::size_t bufferSize = 1024);
    ~ArchiveExtraction();
    ArchiveExtraction(const ArchiveExtraction&) = delete;
    ArchiveExtraction& operator=(const ArchiveExtraction&) = delete;

    // Whether an entry name stays inside the folder it is extracted to.
    static bool IsSafeEntryName(std::string_view name);

    // Reads the entry list, checks every name and makes the temporary folder.
    [[nodiscard]] bool Open();
    const std::vector<Entry>& Entries() const { return entries_; }

    // Makes entry `index` (in archive order) in the temporary folder; a file entry's data then
    // comes with CopySome, one buffer per call, until it answers Done.
    [[nodiscard]] bool BeginEntry(std::size_t index);
    Copy CopySome();

    // Moves every extracted entry into the target folder; on failure the target is as before.
    [[nodiscard]] bool Commit();

    const std::string& Error() const { return error_; }
    std::uint64_t BytesWritten() const { return written_; }

private:
    struct ArchiveCloser {
        void operator()(zip* archive) const;
    };
    struct EntryCloser {
        void operator()(zip_file* entry) const;
    };

    bool Fail(std::string reason);
    [[nodiscard]] bool FinishFile();
    [[nodiscard]] bool MakeParentFolder(const std::filesystem::path& relative);
    [[nodiscard]] bool Merge();
    void RemoveStaging();

    std::filesystem::path archivePath_;
    std::filesystem::path target_;
    std::filesystem::path staging_;
    bool makeFolders_;
    ArchiveLimits limits_;
    std::vector<char> buffer_;
    std::unique_ptr<zip, ArchiveCloser> archive_;
    std::vector<Entry> entries_;
    std::uint64_t archiveSize_ = 0;
    std::uint64_t written_ = 0;
    std::unique_ptr<zip_file, EntryCloser> entry_;
    std::ofstream out_;
    std::filesystem::path outPath_;
    bool committed_ = false;
    std::string error_;
};

} // namespace platform
