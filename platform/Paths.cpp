/*
 * Works out the content and data folders from overrides, the environment and a search around the
 * executable. The overrides and the cached search result share one state and one mutex, which is
 * not recursive: the helpers expect it to be held, and ContentPath and DataPath leave the locking
 * to the folder functions. The data folder is resolved afresh on each call and created if missing,
 * while the content search runs at most once.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "diagnostics/Log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// How many folders above the executable's own are searched for the content folder (a build
// tree keeps the executable a few levels below the sources).
constexpr int kContentSearchDepth = 4;

struct State {
    std::mutex mutex;
    std::string contentOverride;
    std::string dataOverride;
    std::optional<std::string> contentDefault; // found once, on first use
};

// A local static is built on first use, and only once even when threads race to it.
State& TheState() {
    static State state;
    return state;
}

std::string HomeFolder(const char* home) {
    if (home != nullptr && *home != '\0') {
        return home;
    }
    // No HOME in the environment (a service, a bare container): ask the user database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size; 16384 then stands in.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A zero return with `found` null means the user has no record, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return {};
}

std::string FindContentFolder() {
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path folder = executable.parent_path();
        // Depth 0 is the executable's own folder: for /src/out/bin/game this tries
        // /src/out/bin/content, /src/out/content, /src/content, then /content.
        for (int depth = 0; depth <= kContentSearchDepth && !folder.empty(); ++depth) {
            const fs::path candidate = folder / Paths::CONTENT_FOLDER;
            if (fs::is_directory(candidate, ec)) {
                return candidate.string();
            }
            // The root is its own parent, so going on would only test it again.
            if (folder == folder.root_path()) {
                break;
            }
            folder = folder.parent_path();
        }
    }
    return std::string(Paths::CONTENT_FOLDER);
}

std::string ResolveDataFolder(State& state) {
    if (!state.dataOverride.empty()) {
        return state.dataOverride;
    }
    return Paths::DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool CreateDataFolder(const std::string& folder) {
    if (folder.empty()) {
        Log::Error(Paths::TAG, "Can't find a data folder: no XDG_DATA_HOME, no home folder");
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return true;
    }
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        Log::Error(Paths::TAG, Logging::Format("Can't create the data folder '{0}': {1}", folder,
                                               ec ? ec.message() : std::string("something else is in the way")));
        return false;
    }
    return true;
}

} // namespace

void Paths::SetContentFolder(std::string folder) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.contentOverride = std::move(folder);
}

void Paths::SetDataFolder(std::string folder) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.dataOverride = std::move(folder);
}

std::string Paths::ContentFolder() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (!state.contentOverride.empty()) {
        return state.contentOverride;
    }
    // The working-folder fallback is kept too, so a content folder that appears later isn't
    // noticed.
    if (!state.contentDefault) {
        state.contentDefault = FindContentFolder();
    }
    return *state.contentDefault;
}

std::string Paths::DataFolder() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    std::string folder = ResolveDataFolder(state);
    CreateDataFolder(folder);
    return folder;
}

bool Paths::EnsureDataFolder() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return CreateDataFolder(ResolveDataFolder(state));
}

// An absolute `relative` replaces the folder altogether, as the path's / operator does.
std::string Paths::ContentPath(std::string_view relative) { return (fs::path(ContentFolder()) / relative).string(); }

std::string Paths::DataPath(std::string_view relative) { return (fs::path(DataFolder()) / relative).string(); }

// With "/d" and "/h" the answer is /d/plexa; with "d" and "/h" it is /h/.local/share/plexa.
std::string Paths::DefaultDataFolder(const char* xdgDataHome, const char* home) {
    // Relative values of XDG_DATA_HOME are to be ignored, as the base-directory rules say.
    if (xdgDataHome != nullptr && *xdgDataHome != '\0' && fs::path(xdgDataHome).is_absolute()) {
        return (fs::path(xdgDataHome) / APP_FOLDER).string();
    }
    const std::string homeFolder = HomeFolder(home);
    if (homeFolder.empty()) {
        return {};
    }
    return (fs::path(homeFolder) / ".local" / "share" / APP_FOLDER).string();
}

} // namespace platform
