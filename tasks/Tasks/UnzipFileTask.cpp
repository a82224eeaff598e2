#include "tasks/Tasks/UnzipFileTask.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "tasks/WaitForUpdate.h"

namespace TaskManager::Tasks {
namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

Archive OpenArchive(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("can't open archive '" + path + "': " + reason);
    }
    return Archive(archive);
}

struct EntryInfo {
    std::string name;
    zip_uint64_t size = 0;
};

} // namespace

UnzipFileTask::UnzipFileTask(std::string path, std::string dir, bool ignoreDirs)
    : _path(std::move(path)), _dir(std::move(dir)), _ignoreDirs(ignoreDirs) {}

bool UnzipFileTask::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false; // a drive letter
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(begin, end - begin);
        if (part == "..") return false;
        if (end < name.size() && name[end] == '\\') return false; // a separator only elsewhere
        begin = end + 1;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

engine::Routine UnzipFileTask::Start() {
    Log::Debug(TAG, "Starting unzip task for archive from '" + _path + "' to '" + _dir + "'");
    if (!platform::FileSystem::IsFile(_path)) {
        Log::Debug(TAG, "Archive " + _path + " doesn't exist, skip unpack");
        SetResult(Result::Failed);
        co_return;
    }

    Archive archive;
    std::vector<EntryInfo> entries;
    try {
        // libzip gives names as UTF-8 (ZIP_FL_ENC_GUESS turns legacy code pages into it).
        archive = OpenArchive(_path);
        std::error_code folderError;
        std::filesystem::create_directories(_dir, folderError);
        if (folderError) throw std::runtime_error("can't create folder '" + _dir + "': " + folderError.message());
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0)
                throw std::runtime_error(std::string("can't read entry: ") + zip_strerror(archive.get()));
            EntryInfo info{stat.name ? stat.name : "", (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0};
            if (!IsSafeEntryName(info.name))
                throw std::runtime_error("entry '" + info.name + "' would land outside '" + _dir + "'");
            entries.push_back(std::move(info));
        }
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Exception during task execution: ") + e.what(), &e);
        Log::Error(TAG, "Can't unpack '" + _path + "': " + e.what(), &e);
        SetResult(Result::Failed);
        co_return;
    }

    std::vector<char> buffer(static_cast<std::size_t>(_buffSize));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const EntryInfo& info = entries[index];
        Log::Debug(TAG, "Extracting entry: {0} with size: {1}bytes", info.name, info.size);
        const bool folderEntry = info.name.back() == '/' || info.name.back() == '\\';
        const std::filesystem::path target = std::filesystem::path(_dir) / info.name;
        if (folderEntry) {
            if (_ignoreDirs) continue;
            std::error_code folderError;
            std::filesystem::create_directory(target, folderError);
            if (folderError) {
                Log::Error(TAG, "Exception during task execution: can't create folder '" + target.string() +
                                    "': " + folderError.message());
                SetResult(Result::Failed);
                co_return;
            }
            continue;
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) {
            Log::Error(TAG, "Exception during task execution: can't create file '" + target.string() + "'");
            SetResult(Result::Failed);
            co_return;
        }
        if (info.size == 0) continue;
        Entry entry(zip_fopen_index(archive.get(), index, 0));
        if (!entry) {
            Log::Error(TAG, "Exception during task execution: can't open entry '" + info.name +
                                "': " + zip_strerror(archive.get()));
            SetResult(Result::Failed);
            co_return;
        }
        while (true) {
            const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0) {
                Log::Error(TAG, "Exception during task execution: can't read entry '" + info.name +
                                    "': " + zip_file_strerror(entry.get()));
                SetResult(Result::Failed);
                co_return;
            }
            if (got == 0) break;
            out.write(buffer.data(), static_cast<std::streamsize>(got));
            out.flush();
            if (!out) {
                Log::Error(TAG, "Exception during task execution: can't write file '" + target.string() + "'");
                SetResult(Result::Failed);
                co_return;
            }
            co_await WaitForUpdate();
        }
    }
    SetResult(Result::Success);
}

} // namespace TaskManager::Tasks
