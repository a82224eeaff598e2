/*
 * Sends a request to open a folder to the installed backend, an atomic pointer that is not owned
 * here, or to a built-in null backend while that pointer is null. The desktop backend makes sure
 * the folder exists, turns its path into a percent-encoded file address and hands that to SDL on a
 * detached thread. Its result therefore speaks for the folder alone; a file manager that fails to
 * start is only logged.
 */
#include "platform/device/FolderOpener.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include <SDL2/SDL.h>

#include "diagnostics/Log.h"
#include "platform/ServiceThreads.h"

namespace platform {
namespace {

constexpr std::string_view TAG = "FolderOpener";

std::atomic<IFolderOpener*> installed{nullptr};

// The folder, made when it is missing: a file manager can't show one that isn't there.
[[nodiscard]] bool Ensure(const std::string& folder) {
    std::error_code error;
    if (folder.empty()) {
        Log::Error(TAG, "Can't open the folder: no folder was named", nullptr);
        return false;
    }
    std::filesystem::create_directories(folder, error);
    // Both calls report through `error`, so the message names the failure of whichever set it;
    // with none set, the path is something other than a folder.
    if (error || !std::filesystem::is_directory(folder, error)) {
        Log::Error(TAG, "Can't open the folder '" + folder + "': " + (error ? error.message() : "it is no folder"), nullptr);
        return false;
    }
    return true;
}

} // namespace

bool NullFolderOpener::Open(const std::string& folder) {
    std::lock_guard lock(mutex_);
    last_ = folder;
    return true;
}

std::string NullFolderOpener::LastOpened() const {
    std::lock_guard lock(mutex_);
    return last_;
}

bool DesktopFolderOpener::Open(const std::string& folder) {
    if (!Ensure(folder)) return false;
    // Worked out before the thread starts, so a relative folder is resolved against the working
    // directory at the time of the call.
    const std::string address = FolderOpener::FileAddress(folder);
    auto working = std::make_shared<ServiceThreads::Work>(ServiceThreads::Process());
    std::thread([address, working = std::move(working)]() mutable {
        if (SDL_OpenURL(address.c_str()) != 0)
            Log::Error(TAG, "Can't open '" + address + "' in the file manager: " + SDL_GetError(), nullptr);
        working.reset();
    }).detach();
    return true;
}

IFolderOpener& FolderOpener::Current() {
    // Loaded once, so the null test and the dereference see the same pointer even if Install runs
    // in between.
    IFolderOpener* opener = installed.load();
    return opener ? *opener : Null();
}

void FolderOpener::Install(IFolderOpener* opener) { installed.store(opener); }

NullFolderOpener& FolderOpener::Null() {
    static NullFolderOpener null;
    return null;
}

std::string FolderOpener::FileAddress(const std::string& folder) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error) path = folder;
    // Dots are resolved by text alone, without looking at the disk: "/a/./b/../c" becomes "/a/c".
    const std::string absolute = path.lexically_normal().string();
    for (const char c : absolute) {
        // Unsigned, because a negative char would give a negative index into kHex below.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            address += c;
        } else {
            // One escape for each byte, high half first: a UTF-8 letter stored as C3 A9 becomes
            // "%C3%A9".
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        }
    }
    return address;
}

} // namespace platform
