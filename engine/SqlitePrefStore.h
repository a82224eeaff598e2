#pragma once
// The preference store kept in one SQLite file. Everything saved is loaded into memory when the
// store opens; after that only Save touches the file, writing all pending changes in one
// transaction, so a kill leaves either the previous save or the new one.
//
// Opening never fails: a damaged file (not a database, failing its integrity check, not holding
// our table exactly as the game makes it, a trigger or an index on that table, refusing a test
// save that is rolled back, or something other than a file in its place) is moved aside next
// to the original and replaced by an empty store; when no file can be used at all (a busy lock,
// a full disk, a refused permission), a memory store is returned. Other tables are kept. Both
// cases are reported through the log.
#include "engine/MemoryPrefStore.h"

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePrefStore final : public MemoryPrefStore {
public:
    static std::unique_ptr<IPrefStore> Open(const std::string& path);

    // Suffix of the name a damaged file is moved aside to, e.g. "prefs.db.corrupt".
    static constexpr const char* kAsideSuffix = ".corrupt";

    struct CloseDatabase {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, CloseDatabase>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

    // Only Open builds stores; the constructor is public for std::make_unique.
    SqlitePrefStore(std::string path, Database db, PrefMap saved, Statement upsert, Statement remove,
                    Statement removeAll);

protected:
    [[nodiscard]] bool Write(bool cleared, const PrefKeySet& changedKeys) override;

private:
    std::string path_;
    Database db_;
    Statement upsert_;
    Statement remove_;
    Statement removeAll_;
};

} // namespace engine
