#pragma once
// Where the game's content lives on this device, and the facts about the device that decide
// how it is reached. The app sets these at start-up from the platform; tests set their own.
//
//   ContentFolder  the package's read-only content folder; on Android a "jar:" address
//                  inside the application package, which ordinary file checks can't see
//   DataFolder     the writable data folder (caches, the cached catalogue)
//   CdnHost        the CDN content server, scheme included ("https://cdn.example")
//   IsAndroid      the game runs on Android
//
// Main thread only, like the rest of the catalogue.
#include <string>
#include <string_view>

class ContentPaths {
public:
    // Unless set (tests set them), the platform's folders, the shipped CDN setting and the
    // device's platform identity.
    static std::string ContentFolder();
    static std::string DataFolder();
    static std::string CdnHost();
    static bool IsAndroid();

    static void SetContentFolder(std::string folder);
    static void SetDataFolder(std::string folder);
    static void SetCdnHost(std::string host); // a trailing '/' is dropped
    static void SetAndroid(bool android);

    // `folder` and `name` with one '/' between them; `name` alone when `folder` is empty.
    // Works on "jar:" addresses too, which is why it is not std::filesystem.
    static std::string Join(std::string_view folder, std::string_view name);

    ContentPaths() = delete;
};
