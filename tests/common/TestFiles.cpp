/*
 * Reads, writes and lists files for tests through iostreams and std::filesystem. Both readers give
 * an empty result for a file that can't be opened, while the folder calls throw, so a wrong folder
 * stops the test.
 */
#include "common/TestFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testfiles {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf(); // a folder or a missing file reads as nothing, without throwing
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order; sorting lets a test compare the names with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testfiles
