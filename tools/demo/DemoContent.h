#pragma once
// Writes the demo content into a folder laid out like the game's packaged content:
//   Preset/Preset.json          the level catalogue
//   Audio/<source>.ogg          each level's song, synthesized from its notes
//   Cover/<cover file name>     each level's cover, named after its cover address
// The same bytes on every run.
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

[[nodiscard]] bool WriteDemoContent(const std::filesystem::path& folder, std::string* error = nullptr,
                                    std::vector<std::filesystem::path>* written = nullptr);

// The last component of an address's path, without query or fragment.
std::string CoverFileName(const std::string& address);

} // namespace demo
