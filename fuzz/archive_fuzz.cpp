// Archive extraction on any bytes as the archive, in a folder of its own: nothing lands outside
// the target, never more than the limits, and the target ends with every entry or as it was.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "FuzzFolder.h"
#include "platform/ArchiveExtraction.h"

namespace {

namespace fs = std::filesystem;

using fuzzing::Expect;
using fuzzing::FuzzFolder;

// Every path under `folder` with a file's contents, or "/" for a folder.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_directory()) {
            tree[name] = "/";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    Expect(!error);
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzFolder folder("archive");
    const fs::path archive = folder.path / "level.zip";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const fs::path target = folder.path / "data" / "unpacked";
    fs::create_directories(target.parent_path());
    // Half the inputs extract into a folder that already holds a file of the same name.
    if (size % 2 == 1) {
        fs::create_directories(target);
        std::ofstream(target / "keep.txt") << "kept";
    }
    const bool makeFolders = size % 4 >= 2;
    const auto before = Tree(folder.path);

    const platform::ArchiveLimits limits{1 << 20, 100};
    bool whole = false;
    {
        platform::ArchiveExtraction extraction(archive, target, makeFolders, limits);
        bool going = extraction.Open();
        for (std::size_t index = 0; going && index < extraction.Entries().size(); ++index) {
            going = extraction.BeginEntry(index);
            platform::ArchiveExtraction::Copy copied = platform::ArchiveExtraction::Copy::More;
            while (going && (copied = extraction.CopySome()) == platform::ArchiveExtraction::Copy::More) {
            }
            going = going && copied == platform::ArchiveExtraction::Copy::Done;
        }
        whole = going && extraction.Commit();
        if (whole) {
            Expect(extraction.BytesWritten() <= limits.maxBytes);
            Expect(extraction.BytesWritten() <= limits.maxRatio * size);
            for (const auto& entry : extraction.Entries()) {
                if (entry.folder) {
                    Expect(!makeFolders || fs::is_directory(target / entry.name));
                } else {
                    Expect(fs::is_regular_file(target / entry.name));
                }
            }
        }
    }

    const auto after = Tree(folder.path);
    if (!whole) {
        Expect(after == before);
        return 0;
    }
    // Only the target changed, and what it holds is within the limits.
    std::uint64_t extracted = 0;
    for (const auto& [name, contents] : after) {
        const bool inTarget = name == "data/unpacked" || name.starts_with("data/unpacked/");
        Expect(inTarget || before.contains(name));
        if (!inTarget) Expect(before.at(name) == contents);
        if (inTarget && contents != "/") extracted += contents.size();
    }
    for (const auto& [name, contents] : before) Expect(after.contains(name));
    Expect(extracted <= limits.maxBytes + 4);
    return 0;
}
