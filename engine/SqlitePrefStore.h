#pragma once
// The preference store kept in one SQLite file. Everything saved is loaded into memory when the
// store opens; after that only Save touches the file, writing all pending changes in one
// transaction, so a kill leaves either the previous save or the new one.
//
// The file carries the game's mark (its application id). A last good copy of it is kept beside
// it ("prefs.db.backup"), made again at every opening and written with every save.
//
// Opening never fails: a log beside the file that belongs to another database is set aside
// before SQLite could replay it. A damaged file (not a database, failing its integrity check,
// another program's or marked but without our table, not holding our table exactly as the game
// makes it, a trigger or an index on that table, refusing a test save that is rolled back, or
// something other than a file in its place) is moved aside next to the original and replaced by
// the last good copy, or by an empty store when there is none (then Notice() says so); when no
// file can be used at all (a busy lock, a full disk, a refused permission), a memory store is
// returned. Other tables are kept. Every case is reported through the log.
#include "engine/MemoryPrefStore.h"
#include "engine/PrefStoreChecks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class SqlitePrefStore final : public MemoryPrefStore {
public:
    static std::unique_ptr<IPrefStore> Open(const std::string& path);

    // Suffix of the name a damaged file is moved aside to, e.g. "prefs.db.corrupt".
    static constexpr const char* kAsideSuffix = ".corrupt";
    // Suffix of the last good copy, e.g. "prefs.db.backup".
    static constexpr const char* kBackupSuffix = ".backup";
    static constexpr std::int32_t kApplicationId = prefstore::kApplicationId;

    using Database = prefstore::Database;
    using Statement = prefstore::Statement;
    // The writes of a save, for one copy of the store.
    struct Statements {
        Statement upsert;
        Statement remove;
        Statement removeAll;
    };

    // Only Open builds stores; the constructor is public for std::make_unique.
    SqlitePrefStore(std::string path, Database db, PrefMap saved, Statements statements);

    PrefStoreNotice Notice() const override;

protected:
    [[nodiscard]] bool Write(bool cleared, const PrefKeySet& changedKeys) override;

private:
    // Makes the last good copy from this store and attaches it, so that every save writes it too.
    void KeepBackup();
    std::optional<prefstore::OpenFailure> AttachBackup(const std::string& copy);
    bool WriteChanges(Statements& statements, bool cleared, const PrefKeySet& changedKeys);

    std::string path_;
    Database db_;
    Statements main_;
    std::optional<Statements> backup_;
    bool storageFull_ = false;
    bool notRestored_ = false;
    // The copy could not be made for want of space: the next save that works tries again.
    bool backupAfterSpace_ = false;
};

} // namespace engine
