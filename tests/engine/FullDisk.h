#pragma once
// A disk that runs out of space on request, for the preference store's tests: while it exists
// it is SQLite's default file system, passing everything to the real one; while `full`, every
// write and every growth of a file fails as a full disk does. No root, no small file system.
struct sqlite3_vfs;

namespace engine {

class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void SetFull(bool full);
    // Writes refused since the disk was made.
    int refusedWrites() const;

private:
    sqlite3_vfs* previous_ = nullptr;
};

} // namespace engine
