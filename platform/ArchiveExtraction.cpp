/*
 * Unpacks a zip archive into a temporary folder beside the target and moves the result into place
 * only at the end. Open checks the entry names and makes that folder; then, for each entry,
 * BeginEntry is followed by CopySome until it stops returning More; Commit comes last. A failure
 * goes through Fail, which keeps the reason and deletes the temporary folder. An empty staging_
 * then makes later BeginEntry and Commit calls fail too. The byte count behind the limits runs
 * over the whole archive, not per entry.
 */
#include "platform/ArchiveExtraction.h"

#include <zip.h>

#include <stdlib.h>

#include <limits>
#include <system_error>
#include <utility>

#include "platform/Settings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Looks at the path itself without following a symbolic link, so a link to a folder is not a
// folder here.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// A link whose target is gone still exists by this test; a path whose status can't be read counts
// as absent.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// A new, empty folder named after `near` in its own parent folder; empty when none could be made.
fs::path MakeTemporaryFolder(const fs::path& near, std::string_view purpose) {
    // For "/data/pack" and "unpacking" the pattern is "/data/pack.unpacking-XXXXXX"; mkdtemp
    // replaces the X's in this very string, which is then the folder's path.
    std::string pattern = (near.parent_path() / (near.filename().string() + "." + std::string(purpose) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// Zero and negative settings fall back to the default, so a setting can't produce a ratio of 0, by
// which CopySome would divide.
std::uint64_t PositiveSetting(const Settings& settings, std::string_view key, std::uint64_t defaultValue) {
    const int value = settings.GetInt(key, static_cast<int>(defaultValue));
    return value > 0 ? static_cast<std::uint64_t>(value) : defaultValue;
}

} // namespace

ArchiveLimits ArchiveLimits::FromSettings(const Settings& settings) {
    ArchiveLimits limits;
    // Mebibytes to bytes: a setting of 1 becomes 1048576. The shift is done in 64 bits, so even
    // the largest int fits.
    limits.maxBytes = PositiveSetting(settings, Settings::ARCHIVE_MAX_EXTRACTED_MIB, kDefaultMaxMiB) << 20;
    limits.maxRatio = PositiveSetting(settings, Settings::ARCHIVE_MAX_RATIO, kDefaultMaxRatio);
    return limits;
}

// Closes the archive without writing anything back to it.
void ArchiveExtraction::ArchiveCloser::operator()(zip* archive) const { zip_discard(archive); }

void ArchiveExtraction::EntryCloser::operator()(zip_file* entry) const { zip_fclose(entry); }

// Touches no files; that starts with Open. The ratio limit must not be 0, as CopySome divides by
// it, nor bufferSize, as a read of 0 bytes is taken for the end of an entry.
ArchiveExtraction::ArchiveExtraction(fs::path archive, const fs::path& target, bool makeFolders, ArchiveLimits limits,
                                     std::size_t bufferSize)
    : archivePath_(std::move(archive)), makeFolders_(makeFolders), limits_(limits), buffer_(bufferSize) {
    // "pack/" names the folder "pack"; the temporary folder goes beside it, not inside.
    target_ = target.lexically_normal();
    if (target_.filename().empty()) target_ = target_.parent_path();
}

ArchiveExtraction::~ArchiveExtraction() { RemoveStaging(); }

bool ArchiveExtraction::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false; // a drive letter
    std::size_t begin = 0;
    // Compares whole parts: "a/../b" is refused at its second part, while "a..b/c" passes. A
    // trailing slash, as in "a/", leaves a last empty part, which is allowed.
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(begin, end - begin);
        if (part == "..") return false;
        if (end < name.size() && name[end] == '\\') return false; // a separator only elsewhere
        begin = end + 1;
    }
    for (const char c : name) {
        // Without the cast, bytes of UTF-8 letters from 0x80 up would be negative where char is
        // signed, and be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// Returns false so that callers can return its result directly. It closes the entry, so a message
// taken from the entry has to be built before the call.
bool ArchiveExtraction::Fail(std::string reason) {
    error_ = std::move(reason);
    entry_.reset();
    out_.close();
    RemoveStaging();
    return false;
}

void ArchiveExtraction::RemoveStaging() {
    // After a successful Commit the folder has become the target or been merged into it, so there
    // is nothing to undo.
    if (staging_.empty() || committed_) return;
    entry_.reset();
    out_.close();
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
    staging_.clear();
}

// The whole entry list is checked before a folder is made, so an archive with a refused name
// leaves the disk as it was.
bool ArchiveExtraction::Open() {
    const std::string path = archivePath_.string();
    std::error_code sizeError;
    archiveSize_ = fs::file_size(archivePath_, sizeError);
    if (sizeError) return Fail("can't open archive '" + path + "': " + sizeError.message());
    int code = 0;
    archive_.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string because the text may belong to the error object, which is released
        // next.
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Fail("can't open archive '" + path + "': " + reason);
    }
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip gives names as UTF-8 (ZIP_FL_ENC_GUESS turns legacy code pages into it).
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0)
            return Fail(std::string("can't read entry: ") + zip_strerror(archive_.get()));
        // An entry without a stated size is recorded as 0. The limits don't rely on this number:
        // CopySome counts the bytes it really reads.
        Entry entry{stat.name ? stat.name : "", (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0, false};
        if (!IsSafeEntryName(entry.name))
            return Fail("entry '" + entry.name + "' would land outside '" + target_.string() + "'");
        // The name can't be empty here, since IsSafeEntryName refuses that, so back() is valid.
        entry.folder = entry.name.back() == '/' || entry.name.back() == '\\';
        // "sub/." would write a file "sub", under a name the archive does not give it.
        if (!entry.folder && (entry.name == "." || entry.name.ends_with("/.")))
            return Fail("entry '" + entry.name + "' does not name a file");
        entries_.push_back(std::move(entry));
    }

    if (Exists(target_) && !IsFolder(target_))
        return Fail("can't create folder '" + target_.string() + "': something else is in its place");
    std::error_code folderError;
    // The parent has to exist first, because the temporary folder is made inside it. A bare
    // relative target such as "pack" has no parent to make.
    if (!target_.parent_path().empty()) fs::create_directories(target_.parent_path(), folderError);
    if (folderError) return Fail("can't create folder '" + target_.parent_path().string() + "': " + folderError.message());
    staging_ = MakeTemporaryFolder(target_, "unpacking");
    if (staging_.empty()) {
        const std::error_code error(errno, std::generic_category());
        return Fail("can't create a folder next to '" + target_.string() + "': " + error.message());
    }
    return true;
}

// Folders are not invented: for "sub/a.txt", "sub" must come from an earlier folder entry or
// already be in the target. In the second case it is repeated in the temporary folder, and Merge
// later finds it on both sides.
bool ArchiveExtraction::MakeParentFolder(const fs::path& relative) {
    const fs::path parent = relative.parent_path();
    if (parent.empty() || IsFolder(staging_ / parent)) return true;
    // A folder the target already has counts as made, as when extracting straight into it.
    if (!IsFolder(target_ / parent)) return false;
    std::error_code error;
    fs::create_directories(staging_ / parent, error);
    return !error;
}

// Closes what the previous entry left open without checking for write errors, so that entry should
// first be copied until Done. For a folder or an empty file no entry is opened, and the next
// CopySome reports Done.
bool ArchiveExtraction::BeginEntry(std::size_t index) {
    entry_.reset();
    out_.close();
    if (staging_.empty() || index >= entries_.size()) return Fail("no entry " + std::to_string(index) + " to extract");
    const Entry& entry = entries_[index];
    fs::path relative = fs::path(entry.name).lexically_normal();
    if (relative.filename().empty()) relative = relative.parent_path();
    // Where the entry will end up, used for checks and messages; the data itself is written under
    // staging_.
    const fs::path final = target_ / relative;
    if (entry.folder) {
        if (!makeFolders_) return true;
        if (Exists(final) && !IsFolder(final))
            return Fail("can't create folder '" + final.string() + "': something else is in its place");
        if (!MakeParentFolder(relative))
            return Fail("can't create folder '" + final.string() + "': no folder to put it in");
        std::error_code error;
        fs::create_directory(staging_ / relative, error);
        if (error) return Fail("can't create folder '" + final.string() + "': " + error.message());
        return true;
    }
    if (IsFolder(final) || !MakeParentFolder(relative))
        return Fail("can't create file '" + final.string() + "'");
    outPath_ = staging_ / relative;
    // Truncating means that when a file name occurs twice in the archive, the later entry wins.
    out_.open(outPath_, std::ios::binary | std::ios::trunc);
    if (!out_) return Fail("can't create file '" + final.string() + "'");
    // An entry of size 0 stays empty.
    if (entry.declaredSize == 0) return true;
    // The same index works for both lists because Open adds one element per archive entry, in
    // order.
    entry_.reset(zip_fopen_index(archive_.get(), index, 0));
    if (!entry_) return Fail("can't open entry '" + entry.name + "': " + zip_strerror(archive_.get()));
    return true;
}

bool ArchiveExtraction::FinishFile() {
    entry_.reset();
    if (!out_.is_open()) return true;
    out_.close();
    // Checked after close, since closing writes out what is still buffered and can itself fail.
    if (out_.fail()) return Fail("can't write file '" + outPath_.string() + "'");
    return true;
}

// Handles one buffer per call, so the caller regains control between pieces. Both limits are
// checked before the piece is written.
ArchiveExtraction::Copy ArchiveExtraction::CopySome() {
    if (!entry_) return FinishFile() ? Copy::Done : Copy::Failed;
    const zip_int64_t got = zip_fread(entry_.get(), buffer_.data(), buffer_.size());
    if (got < 0) {
        Fail("can't read entry: " + std::string(zip_file_strerror(entry_.get())));
        return Copy::Failed;
    }
    if (got == 0) return FinishFile() ? Copy::Done : Copy::Failed;
    written_ += static_cast<std::uint64_t>(got);
    if (written_ > limits_.maxBytes) {
        Fail("it holds more than " + std::to_string(limits_.maxBytes) + " bytes");
        return Copy::Failed;
    }
    // Overflow of the product only happens for archives far beyond any limit on bytes.
    const bool productOverflows = archiveSize_ > std::numeric_limits<std::uint64_t>::max() / limits_.maxRatio;
    // For an archive of 2000 bytes and a ratio of 100, 200000 bytes in total still pass and 200001
    // fail.
    if (!productOverflows && written_ > archiveSize_ * limits_.maxRatio) {
        Fail("it holds more than " + std::to_string(limits_.maxRatio) + " times its own size of " +
             std::to_string(archiveSize_) + " bytes");
        return Copy::Failed;
    }
    out_.write(buffer_.data(), static_cast<std::streamsize>(got));
    // Flushing each piece makes a full disk show up here, not only when the file is closed.
    out_.flush();
    if (!out_) {
        Fail("can't write file '" + outPath_.string() + "'");
        return Copy::Failed;
    }
    return Copy::More;
}

bool ArchiveExtraction::Commit() {
    // After an earlier failure, repeats its reason instead of replacing it with a general one.
    if (staging_.empty()) return Fail(error_.empty() ? "nothing extracted to commit" : error_);
    if (!FinishFile()) return false;
    archive_.reset();
    if (!Exists(target_)) {
        std::error_code error;
        // One rename puts all entries in place together; it works because the temporary folder has
        // the same parent, hence normally the same file system.
        fs::rename(staging_, target_, error);
        if (error) return Fail("can't move the entries into '" + target_.string() + "': " + error.message());
        committed_ = true;
        staging_.clear();
        return true;
    }
    if (!Merge()) return false;
    committed_ = true;
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
    staging_.clear();
    return true;
}

// Into a target that already has files: each replaced file is kept aside until every entry is
// in place, so that a failure half-way can put the target back as it was.
bool ArchiveExtraction::Merge() {
    // Listed in full before anything moves, as moving files would change the tree under the
    // iterator. A folder is listed before its contents, so it is made in the target before its
    // files arrive.
    std::vector<fs::path> extracted;
    std::error_code error;
    for (fs::recursive_directory_iterator it(staging_, error), end; !error && it != end; it.increment(error))
        extracted.push_back(fs::relative(it->path(), staging_));
    if (error) return Fail("can't list the entries extracted from '" + archivePath_.string() + "': " + error.message());
    // Made after the listing, so it isn't taken for an extracted entry, and inside staging_, so it
    // is deleted along with it. A failure matters only once a file has to be replaced.
    const fs::path replaced = MakeTemporaryFolder(staging_ / "replaced", "files");

    struct Step {
        fs::path placed;
        fs::path keptAside; // empty when nothing was replaced
        bool madeFolder = false;
    };
    std::vector<Step> done;
    for (std::size_t i = 0; i < extracted.size() && !error; ++i) {
        const fs::path from = staging_ / extracted[i];
        const fs::path to = target_ / extracted[i];
        if (IsFolder(from)) {
            if (IsFolder(to)) continue;
            if (fs::create_directory(to, error)) done.push_back({to, {}, true});
            continue;
        }
        Step step{to, {}, false};
        if (Exists(to)) {
            if (replaced.empty()) {
                error = std::make_error_code(std::errc::io_error);
                break;
            }
            // Named by position in the list, so that "a/x" and "b/x" don't collide here.
            step.keptAside = replaced / std::to_string(i);
            fs::rename(to, step.keptAside, error);
            if (error) break;
        }
        fs::rename(from, to, error);
        // This step isn't in done yet, so the loop below wouldn't restore its old file; it is put
        // back here.
        if (error && !step.keptAside.empty()) {
            std::error_code ignored;
            fs::rename(step.keptAside, to, ignored);
            break;
        }
        if (!error) done.push_back(std::move(step));
    }
    if (!error) return true;

    const std::string reason = "can't move the entries into '" + target_.string() + "': " + error.message();
    // Backwards, so that files leave before the folders made for them: remove only deletes a
    // folder that is empty.
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        std::error_code ignored;
        fs::remove(step->placed, ignored);
        if (!step->keptAside.empty()) fs::rename(step->keptAside, step->placed, ignored);
    }
    // Comes after the restoring, because Fail deletes staging_ and with it the folder of files
    // kept aside.
    return Fail(reason);
}

} // namespace platform
