#pragma once
// The content server's side of the demo, and the packaged blade catalogue:
//   <content>/bundles.json, <content>/levels.json        packaged fallbacks
//   <content>/server/ios/files/ashenvolt/DEV/v1/presets.json   catalogue with a byte-order
//                                                        mark, the packaged levels plus two
//                                                        the package lacks
//   <content>/server/shared/files/ashenvolt/tracks/<source>.ogg
//   <content>/server/shared/files/ashenvolt/covers/level<id>.png
//   <content>/server/shared/files/ashenvolt/icons/blade<id>.png
//   <content>/server/shared/files/ashenvolt/bundles/android/weapons/<name>
// Addresses in the catalogues use `host` (the local content server by default).
#include <filesystem>
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

struct DemoBlade {
    int id = 0;
    std::string name; // package file name under bundles/android/weapons/
    std::string target = "target";
    std::string label;
    int version = 1;
    bool enabled = true;
    std::string icon;
    int bonus = 0;
    float scale = 1.0f;
    int ads = 0;
    int gems = 0;
    float offset_y = 1.8f;
};

std::vector<DemoBlade> MakeDemoBlades(const std::string& host = "http://127.0.0.1:8089");
std::string BladeCatalogueJson(const std::vector<DemoBlade>& blades);

[[nodiscard]] bool WriteServerContent(const std::filesystem::path& contentFolder, std::string* error = nullptr,
                                      std::vector<std::filesystem::path>* written = nullptr);

} // namespace demo
