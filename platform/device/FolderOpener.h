#pragma once
// Opens a folder of the device in the system's file manager, so that a player can put files
// in it (the songs folder). Reached through FolderOpener: the null backend, which opens nothing
// and only remembers what it was asked, serves until the app installs the desktop one for a
// player's own run (never for tests, scripted or frame-stepped runs); a phone has none, since
// its songs come through the document picker.
//
// Threads: Open and Install from the main thread; the desktop backend starts the file manager
// on a thread of its own, since it may take its time.
#include <mutex>
#include <string>

namespace platform {

class IFolderOpener {
public:
    virtual ~IFolderOpener() = default;
    // False, logged with "Can't", when the folder can't be had (it is made when missing).
    [[nodiscard]] virtual bool Open(const std::string& folder) = 0;
};

// Remembers the folder it was asked for last.
class NullFolderOpener final : public IFolderOpener {
public:
    [[nodiscard]] bool Open(const std::string& folder) override;
    std::string LastOpened() const;

private:
    mutable std::mutex mutex_;
    std::string last_;
};

// The desktop's file manager, given the folder as a file address.
class DesktopFolderOpener final : public IFolderOpener {
public:
    [[nodiscard]] bool Open(const std::string& folder) override;
};

class FolderOpener {
public:
    // The installed backend, else the null one.
    static IFolderOpener& Current();
    // Null puts the null backend back. The caller keeps `opener` alive while it is installed.
    static void Install(IFolderOpener* opener);
    // The null backend, for tests to read.
    static NullFolderOpener& Null();
    // `folder` as a file address ("file:///a%20b"): what the file manager is handed.
    static std::string FileAddress(const std::string& folder);
    FolderOpener() = delete;
};

} // namespace platform
