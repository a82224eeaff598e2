#pragma once
// Where the game's files live:
// - the content folder: what ships with the game, read-only (on Android a "jar:" address
//   inside the package, set by the Android start-up);
// - the data folder: the player's writable files (preferences, caches). On the desktop it is
//   $XDG_DATA_HOME/plexa, or ~/.local/share/plexa when XDG_DATA_HOME is unset or not absolute.
// The game's command line may point either folder elsewhere; it does so before anything
// reads them. All operations are thread-safe.
#include <string>
#include <string_view>

namespace platform {

class Paths {
public:
    static constexpr std::string_view TAG = "Paths";
    static constexpr std::string_view APP_FOLDER = "plexa";
    static constexpr std::string_view CONTENT_FOLDER = "content";

    // Overrides from the command line; an empty folder restores the default.
    static void SetContentFolder(std::string folder);
    static void SetDataFolder(std::string folder);

    // The overridden folder, else the "content" folder next to the executable or in one of
    // its parents (the build puts the generated content and assets/ there), else "content" in
    // the working folder.
    static std::string ContentFolder();

    // The data folder, created when missing (a "Can't ..." line is logged when that fails and
    // the path is still returned, so that the failure shows where the files are used).
    static std::string DataFolder();

    // Creates the data folder when missing; false (logged) when it can't be created or there
    // is no home folder to put it in.
    [[nodiscard]] static bool EnsureDataFolder();

    static std::string ContentPath(std::string_view relative);
    static std::string DataPath(std::string_view relative);

    // The default data folder for these environment values (null when unset); empty when
    // neither gives a usable folder.
    static std::string DefaultDataFolder(const char* xdgDataHome, const char* home);

    Paths() = delete;
};

} // namespace platform
