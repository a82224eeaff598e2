#pragma once
// Whole files read and written in one call, for tests that set up a device's folders and check
// what the game left in them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

// The file's bytes; empty when there is no file (or a folder stands in its place).
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file with `bytes`, making its folders.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The file's lines without their line breaks; empty when there is no file.
std::vector<std::string> ReadLines(const std::filesystem::path& path);
// The names of the folder's entries, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

} // namespace testfiles
