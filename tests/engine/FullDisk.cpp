/*
 * Puts a thin SQLite file system (VFS) in front of the default one and lets it answer SQLITE_FULL
 * on request. The constructor copies the default VFS into shim, swaps in its own Open and
 * registers the copy as the default. A file opened through it carries kMethods, whose functions
 * pass each call to the real file, while Write, Truncate and FileControl look at full first. The
 * state is shared by the whole program, so just one FullDisk may exist at a time.
 */
#include "FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace engine {
namespace {

std::atomic<bool> full{false};
std::atomic<int> refused{0};
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;

// The real file lives right after the shim's own header, in the space SQLite gives for both.
struct ShimFile {
    // Must stay the first member: SQLite knows the file by this address, and Inner casts it back
    // to a ShimFile.
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->inner; }

int Refuse() {
    refused.fetch_add(1);
    return SQLITE_FULL;
}

int Close(sqlite3_file* file) { return Inner(file)->pMethods->xClose(Inner(file)); }
int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return Inner(file)->pMethods->xRead(Inner(file), out, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (full.load()) {
        return Refuse();
    }
    return Inner(file)->pMethods->xWrite(Inner(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_int64 current = 0;
    // Shrinking a file needs no space and passes even on a full disk. With 8192 bytes in the file,
    // a truncate to 4096 goes through and one to 12288 is refused.
    if (full.load() && Inner(file)->pMethods->xFileSize(Inner(file), &current) == SQLITE_OK && size > current) {
        return Refuse();
    }
    return Inner(file)->pMethods->xTruncate(Inner(file), size);
}
int Sync(sqlite3_file* file, int flags) { return Inner(file)->pMethods->xSync(Inner(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Inner(file)->pMethods->xFileSize(Inner(file), size); }
int Lock(sqlite3_file* file, int level) { return Inner(file)->pMethods->xLock(Inner(file), level); }
int Unlock(sqlite3_file* file, int level) { return Inner(file)->pMethods->xUnlock(Inner(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Inner(file)->pMethods->xCheckReservedLock(Inner(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    // Growing a file ahead of its writes is a write too.
    if (op == SQLITE_FCNTL_SIZE_HINT && full.load()) {
        return Refuse();
    }
    return Inner(file)->pMethods->xFileControl(Inner(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return Inner(file)->pMethods->xSectorSize(Inner(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Inner(file)->pMethods->xDeviceCharacteristics(Inner(file)); }
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Inner(file)->pMethods->xShmMap(Inner(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Inner(file)->pMethods->xShmLock(Inner(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Inner(file)->pMethods->xShmBarrier(Inner(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Inner(file)->pMethods->xShmUnmap(Inner(file), deleteFlag); }
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Inner(file)->pMethods->xFetch(Inner(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Inner(file)->pMethods->xUnfetch(Inner(file), offset, page);
}

// The entries are matched by position. The leading 3 is the version of the table and tells SQLite
// that the shared-memory calls and Fetch and Unfetch are there, so the real file must have them as
// well.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shimFile = reinterpret_cast<ShimFile*>(file);
    shimFile->inner = reinterpret_cast<sqlite3_file*>(shimFile + 1);
    // SQLite takes a file with null methods as not open and won't call xClose on it.
    shimFile->base.pMethods = nullptr;
    const int code = real->xOpen(real, name, shimFile->inner, flags, outFlags);
    // The pointer decides and not the code: an open may fail and still set the methods, and then
    // SQLite calls xClose, which has to reach the real file.
    if (shimFile->inner->pMethods) {
        shimFile->base.pMethods = &kMethods;
    }
    return code;
}

} // namespace

FullDisk::FullDisk() {
    previous_ = sqlite3_vfs_find(nullptr);
    real = previous_;
    // The copy keeps the real functions for the rest, such as deleting a file or checking that it
    // exists, along with the data pointer they use.
    std::memcpy(&shim, real, sizeof shim);
    // SQLite sets aside this many bytes per file. With a header of 16 and a real file of 120 that
    // is 136, and Open places the real one at byte 16.
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    shim.zName = "plexa-full-disk";
    // This links SQLite's own list of file systems, so the copied value must not be kept.
    shim.pNext = nullptr;
    shim.xOpen = Open;
    full = false;
    refused = 0;
    // The 1 makes it the default for databases opened from now on; those already open keep the
    // file system they have.
    sqlite3_vfs_register(&shim, 1);
}

FullDisk::~FullDisk() {
    sqlite3_vfs_unregister(&shim);
    // The old one never left SQLite's list. Registering it again with 1 makes it the default,
    // where SQLite would otherwise choose one itself.
    sqlite3_vfs_register(previous_, 1);
    full = false;
}

void FullDisk::SetFull(bool isFull) { full = isFull; }

int FullDisk::refusedWrites() const { return refused.load(); }

} // namespace engine
