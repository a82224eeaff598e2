/*
 * Loads a SQLite table of typed preferences into memory, writes later changes back, and swaps out
 * a file that can't be used. Open drives the helpers in a fixed order: logs beside the file are
 * checked first, then TryOpen loads and probes it, and only a damaged file goes through MoveAside,
 * RestoreBackup and a second TryOpen. Once a store exists, KeepBackup attaches a second database
 * to the same connection, so Write can run the same changes through two sets of prepared
 * statements in one transaction. Failures travel as OpenFailure values, whose damagedFile and
 * storageFull flags decide between replacing, retrying and falling back to memory.
 */
#include "engine/SqlitePrefStore.h"

#include "diagnostics/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace engine {

namespace {

namespace fs = std::filesystem;

// How long SQLite keeps retrying a lock held by another connection before a statement gives
// SQLITE_BUSY. The wait blocks the calling thread.
constexpr int kBusyTimeoutMs = 200;

// Type codes stored next to each value; never renumber them, saved files hold them.
enum class StoredType : int {
    Int = 0,
    Float = 1,
    Text = 2
};

void Report(const std::string& line) { Log::Debug("PlayerPrefs", line); }

using prefstore::Exec;
using prefstore::Failure;
using prefstore::OpenFailure;
using prefstore::PathExists;
using prefstore::Prepare;

// Expects a statement standing on a row of key, type, value, in that column order. Gives nothing
// for a type code outside StoredType, and the caller then skips the row.
std::optional<PrefValue> ReadValue(sqlite3_stmt* row) {
    switch (static_cast<StoredType>(sqlite3_column_int(row, 1))) {
    case StoredType::Int:
        // A wider number (a file the game did not write) stops at an int's ends instead of wrapping.
        return PrefValue(static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(row, 2),
                                                                    std::numeric_limits<int>::min(),
                                                                    std::numeric_limits<int>::max())));
    case StoredType::Float:
        // SQLite keeps a NaN as NULL.
        if (sqlite3_column_type(row, 2) == SQLITE_NULL) {
            return PrefValue(std::numeric_limits<float>::quiet_NaN());
        }
        return PrefValue(static_cast<float>(sqlite3_column_double(row, 2)));
    case StoredType::Text: {
        // The text is fetched before its size, since fetching may convert the value and the size
        // must be that of the converted bytes. Passing the size keeps any zero byte inside the
        // string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        const int size = sqlite3_column_bytes(row, 2);
        return PrefValue(std::string(text ? text : "", static_cast<std::size_t>(size)));
    }
    }
    return std::nullopt;
}

// A save of every kind of value that is left open for the caller to roll back: whatever the
// checks above missed shows here. The failed step's message stays readable until then.
int TryWrite(sqlite3* db, sqlite3_stmt* upsert, sqlite3_stmt* remove) {
    // IMMEDIATE takes the write lock here rather than at the first insert, so a locked or
    // read-only file fails before any row is touched.
    int code = Exec(db, "BEGIN IMMEDIATE");
    // Leaves the step's own result in `code`, with SQLITE_DONE turned into SQLITE_OK so that one
    // test serves every stage. Resetting and unbinding ready the statement for its next use.
    auto run = [&code](sqlite3_stmt* statement) {
        const int step = sqlite3_step(statement);
        code = step == SQLITE_DONE ? SQLITE_OK : step;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    };
    // One key serves all three kinds of value. Should a real preference bear this name, the
    // caller's rollback brings it back.
    constexpr std::string_view kProbeKey = "PREFS_WRITE_PROBE";
    const auto keySize = static_cast<int>(kProbeKey.size());
    for (const StoredType type : {StoredType::Int, StoredType::Float, StoredType::Text}) {
        // Catches a failed BEGIN as well as a failed insert from the round before, so nothing runs
        // after the first error.
        if (code != SQLITE_OK) {
            return code;
        }
        sqlite3_bind_text(upsert, 1, kProbeKey.data(), keySize, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(type));
        if (type == StoredType::Int) {
            sqlite3_bind_int(upsert, 3, 1);
        } else if (type == StoredType::Float) {
            // SQLite stores a bound NaN as NULL, so this round also proves that the value column
            // accepts NULL, as saving a NaN float requires.
            sqlite3_bind_double(upsert, 3, std::numeric_limits<double>::quiet_NaN());
        } else {
            sqlite3_bind_text(upsert, 3, "probe", -1, SQLITE_STATIC);
        }
        run(upsert);
    }
    if (code == SQLITE_OK) {
        sqlite3_bind_text(remove, 1, kProbeKey.data(), keySize, SQLITE_STATIC);
        run(remove);
    }
    return code;
}

// The writes of a save into the copy attached as `schema`.
int PrepareStatements(sqlite3* db, const std::string& schema, SqlitePrefStore::Statements& statements) {
    // With `schema` "main" this gives "main".prefs, with "backup" it gives "backup".prefs. Naming
    // the schema keeps the two sets of statements on their own files.
    const std::string table = "\"" + schema + "\".prefs";
    int code = Prepare(db, "INSERT OR REPLACE INTO " + table + "(key, type, value) VALUES(?1, ?2, ?3)", statements.upsert);
    if (code == SQLITE_OK) {
        code = Prepare(db, "DELETE FROM " + table + " WHERE key = ?1", statements.remove);
    }
    if (code == SQLITE_OK) {
        code = Prepare(db, "DELETE FROM " + table, statements.removeAll);
    }
    return code;
}

// WAL makes each Save one commit that a kill or power cut keeps or drops whole; FULL syncs the
// log at every commit so that a Save which returned true also survives a power cut.
int UseWriteAheadLog(sqlite3* db, const std::string& schema) {
    int code = SQLITE_OK;
    // Both settings are made at each opening: the journal mode stays with the file, but the
    // synchronous level belongs to the connection and would otherwise fall back to its default.
    for (const char* setup : {".journal_mode=WAL", ".synchronous=FULL"}) {
        if (code == SQLITE_OK) {
            code = Exec(db, "PRAGMA \"" + schema + "\"" + setup);
        }
    }
    return code;
}

// Result of one attempt: either `store` is set, or it is null and `failure` tells why.
struct Opened {
    std::unique_ptr<SqlitePrefStore> store;
    OpenFailure failure;
};

// Checks the file, reads all rows, switches on the log, prepares the statements and ends with a
// test save. The store is built only when all of these pass; on an earlier return the locals close
// the connection.
Opened TryOpen(const std::string& path) {
    sqlite3* raw = nullptr;
    const int openCode = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a connection even when opening fails. Owning it before the code is
    // tested gets it closed on that path too, and lets Failure use it.
    SqlitePrefStore::Database db(raw);
    if (openCode != SQLITE_OK) {
        return {nullptr, Failure(db.get(), openCode, path)};
    }
    // Set before the checks, so that they too wait for a short lock instead of failing on it.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    if (std::optional<OpenFailure> failure = prefstore::CheckAndPrepare(db.get(), "main", path)) {
        return {nullptr, std::move(*failure)};
    }

    PrefMap saved;
    SqlitePrefStore::Statement load;
    int code = Prepare(db.get(), "SELECT key, type, value FROM main.prefs", load);
    // A failed Prepare skips the loop and keeps its error code. Otherwise the loop steps until
    // something other than a row comes, and only SQLITE_DONE means that the whole table was read.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(load.get());
        if (code != SQLITE_ROW) {
            break;
        }
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(load.get(), 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(load.get(), 0)));
        if (std::optional<PrefValue> value = ReadValue(load.get())) {
            saved.insert_or_assign(std::move(key), std::move(*value));
        } else {
            // One unreadable row doesn't fail the opening. It is missing from memory but stays in
            // the file until a save clears the table or writes that key.
            Report("Can't read preference '" + key + "' from '" + path + "': unknown value type " +
                   std::to_string(sqlite3_column_int(load.get(), 1)));
        }
    }
    if (code != SQLITE_DONE) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    // The reading statement is finalized before the journal mode changes, because SQLite can't
    // switch to WAL while a transaction is open.
    load.reset();

    if (const int setupCode = UseWriteAheadLog(db.get(), "main"); setupCode != SQLITE_OK) {
        return {nullptr, Failure(db.get(), setupCode, path)};
    }
    SqlitePrefStore::Statements statements;
    code = PrepareStatements(db.get(), "main", statements);
    if (code != SQLITE_OK) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    code = TryWrite(db.get(), statements.upsert.get(), statements.remove.get());
    std::optional<OpenFailure> writeFailure;
    if (code != SQLITE_OK) {
        // Taken before the rollback below, which would replace the connection's error message with
        // its own.
        writeFailure = Failure(db.get(), code, path);
        writeFailure->reason = "a test save failed: " + writeFailure->reason;
    }
    // Autocommit is off only while a transaction is open. SQLite ends some failed transactions by
    // itself, and after a failed BEGIN there is none, so an unconditional ROLLBACK would report a
    // false error. A rollback that fails counts only when the test save itself had worked.
    if (!sqlite3_get_autocommit(db.get()) && Exec(db.get(), "ROLLBACK") != SQLITE_OK && !writeFailure) {
        writeFailure = Failure(db.get(), SQLITE_IOERR, path);
    }
    if (writeFailure) {
        return {nullptr, std::move(*writeFailure)};
    }
    return {std::make_unique<SqlitePrefStore>(path, std::move(db), std::move(saved), std::move(statements)), {}};
}

// The first free "<path>.corrupt[-N]" name, where no log of an earlier file moved aside waits
// to be paired with it; empty when there is none.
std::string FreeAsideName(const std::string& path) {
    constexpr int kMaxAsideNames = 100;
    for (int attempt = 1; attempt <= kMaxAsideNames; ++attempt) {
        // For "prefs.db" the names tried are "prefs.db.corrupt", "prefs.db.corrupt-2" and so on up
        // to "prefs.db.corrupt-100".
        std::string candidate = path + SqlitePrefStore::kAsideSuffix;
        if (attempt > 1) {
            candidate += "-" + std::to_string(attempt);
        }
        if (!PathExists(candidate) && !PathExists(candidate + prefstore::kWalSuffix) &&
            !PathExists(candidate + prefstore::kJournalSuffix)) {
            return candidate;
        }
    }
    return {};
}

// Moves the damaged store and its log files to a free aside name, so that a stale log can never
// be replayed into the store that replaces it. Gives the name used, or sets `error`.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
    const std::string aside = FreeAsideName(path);
    if (aside.empty()) {
        error = "no free name to move it aside to";
        return std::nullopt;
    }

    std::error_code failure;
    // The store goes first: if this rename fails, its logs still lie beside it and nothing has
    // changed.
    fs::rename(path, aside, failure);
    if (failure) {
        error = "can't move it aside to '" + aside + "': " + failure.message();
        return std::nullopt;
    }
    for (const char* companion : {prefstore::kWalSuffix, prefstore::kJournalSuffix}) {
        const std::string from = path + companion;
        if (!PathExists(from)) {
            continue;
        }
        fs::rename(from, aside + companion, failure);
        // A log that can't be renamed is deleted instead, since getting it away from `path`
        // matters more than keeping it. If it is still there afterwards the move fails, and Open
        // then makes no new store at this path.
        if (failure) {
            fs::remove(from, failure);
        }
        if (PathExists(from)) {
            error = "can't move '" + from + "' aside: " + failure.message();
            return std::nullopt;
        }
    }
    // The shared-memory file is only an index that SQLite rebuilds from the log, so it is dropped
    // rather than kept, and an error here is ignored.
    fs::remove(path + prefstore::kShmSuffix, failure);
    return aside;
}

// Moves the logs beside `path` aside on their own, leaving the store where it is. Gives what
// went where, or sets `error`.
std::optional<std::string> SetLogsAside(const std::string& path, std::string& error) {
    // Stays empty when there is no log to move, which still counts as success; only nullopt means
    // failure. A log moved before a later one fails is not moved back.
    std::string moved;
    std::error_code failure;
    for (const char* companion : {prefstore::kWalSuffix, prefstore::kJournalSuffix}) {
        const std::string from = path + companion;
        if (!PathExists(from)) {
            continue;
        }
        // Each log gets a free name built on its own name, not on the store's, so it can't be
        // taken for the log of a store moved aside.
        const std::string aside = FreeAsideName(from);
        if (aside.empty()) {
            error = "no free name to move '" + from + "' aside to";
            return std::nullopt;
        }
        fs::rename(from, aside, failure);
        if (failure) {
            error = "can't move '" + from + "' aside to '" + aside + "': " + failure.message();
            return std::nullopt;
        }
        // The first entry opens with a quote and later ones with a comma, giving 'a' to 'b', 'c'
        // to 'd' for the report.
        moved += (moved.empty() ? "'" : ", '") + from + "' to '" + aside + "'";
    }
    fs::remove(path + prefstore::kShmSuffix, failure);
    return moved;
}

// Copies the last good copy of the store to `path`, where nothing is left. Sets `error` when it
// can't, and `damaged` when the copy itself is to blame (then it is moved aside too).
bool RestoreBackup(const std::string& path, std::string& error, bool& damaged) {
    const std::string copy = path + SqlitePrefStore::kBackupSuffix;
    damaged = false;
    if (!PathExists(copy)) {
        error = "there is none";
        return false;
    }
    std::string logError;
    // Done before the copy is opened, for the same reason as in Open: SQLite would replay the log
    // into it.
    if (prefstore::ForeignLogs(copy, logError) && !SetLogsAside(copy, logError)) {
        error = logError;
        return false;
    }

    sqlite3* raw = nullptr;
    // Opened without the CREATE flag, so a copy that vanished since the test above gives an error
    // instead of an empty database that would pass for a good one.
    int code = sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqlitePrefStore::Database source(raw);
    std::optional<OpenFailure> failure;
    if (code != SQLITE_OK) {
        failure = Failure(source.get(), code, copy);
    } else {
        sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
        failure = prefstore::CheckAndPrepare(source.get(), "main", copy);
    }
    if (failure) {
        // The connection is closed before MoveAside renames the file, as some platforms refuse to
        // rename an open one. The reason is already held in `failure`.
        source.reset();
        error = "'" + copy + "': " + failure->reason;
        // Only a damaged copy is moved aside. One that is merely locked or unreadable now stays in
        // place, and `damaged` tells Open which case it was.
        damaged = failure->damagedFile;
        std::string moveError;
        if (damaged && !MoveAside(copy, moveError)) {
            error += "; " + moveError;
        }
        return false;
    }

    code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqlitePrefStore::Database target(raw);
    sqlite3_backup* backup = code == SQLITE_OK ? sqlite3_backup_init(target.get(), "main", source.get(), "main") : nullptr;
    if (backup) {
        // -1 copies all pages in one step. Finish must follow whatever the step gave, since it
        // frees the backup object.
        code = sqlite3_backup_step(backup, -1);
        const int finish = sqlite3_backup_finish(backup);
        // SQLITE_DONE is the step's success, so then the code from finish decides. Any other step
        // result, such as SQLITE_BUSY, is kept as the error.
        code = code == SQLITE_DONE ? finish : code;
    } else if (code == SQLITE_OK) {
        // A null backup object leaves its error on the target connection; without this line `code`
        // would still say SQLITE_OK.
        code = sqlite3_errcode(target.get());
    }
    if (code != SQLITE_OK) {
        error = "can't copy '" + copy + "' to '" + path + "': " + Failure(target.get(), code, path).reason;
        // Closes and deletes the partial copy, so that the TryOpen which follows starts from an
        // empty file rather than half a database.
        target.reset();
        std::error_code ignored;
        fs::remove(path, ignored);
        return false;
    }
    return true;
}

// The common end of each path on which no file can be used. The store starts empty, even if some
// rows had been read before the failure.
std::unique_ptr<IPrefStore> KeepInMemory(const std::string& path, const std::string& reason) {
    Report("Can't open preference store '" + path + "': " + reason + "; keeping preferences in memory for this run");
    return std::make_unique<MemoryPrefStore>();
}

} // namespace

// The statements are declared after db_ in the class, so they are destroyed before it. Keep that
// order: SQLite wants statements finalized before their connection closes.
SqlitePrefStore::SqlitePrefStore(std::string path, Database db, PrefMap saved, Statements statements)
    : MemoryPrefStore(std::move(saved)), path_(std::move(path)), db_(std::move(db)), main_(std::move(statements)) {}

std::unique_ptr<IPrefStore> SqlitePrefStore::Open(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name such as "prefs.db" has no parent, and create_directories would fail on an
    // empty path. A folder that exists already is no error.
    if (!parent.empty()) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) {
            return KeepInMemory(path, "can't create folder '" + parent.string() + "': " + error.message());
        }
    }

    // Before SQLite opens the file: opening replays whatever log lies beside it.
    std::string logError;
    // ForeignLogs has three outcomes: a description when a log belongs elsewhere, nothing but a
    // filled logError when that couldn't be found out, and neither when opening may go on.
    if (std::optional<std::string> foreign = prefstore::ForeignLogs(path, logError)) {
        std::optional<std::string> moved = SetLogsAside(path, logError);
        if (!moved) {
            return KeepInMemory(path, "the log beside it is another database's (" + *foreign + "); " + logError);
        }
        Report("Can't replay the log beside preference store '" + path + "': " + *foreign + "; moved " + *moved);
    } else if (!logError.empty()) {
        return KeepInMemory(path, logError);
    }

    Opened first = TryOpen(path);
    if (first.store) {
        first.store->KeepBackup();
        // The store is a member of a local, which a return doesn't move by itself, hence the
        // explicit move.
        return std::move(first.store);
    }
    // Only damage justifies replacing the file. After a lock, a full disk or a refused permission
    // it may hold good data, so it is left untouched for the next run.
    if (!first.failure.damagedFile || !PathExists(path)) {
        return KeepInMemory(path, first.failure.reason);
    }

    std::string moveError;
    std::optional<std::string> aside = MoveAside(path, moveError);
    if (!aside) {
        return KeepInMemory(path, first.failure.reason + "; " + moveError);
    }
    std::string restoreError;
    bool backupDamaged = false;
    const bool restored = RestoreBackup(path, restoreError, backupDamaged);
    // Runs whether or not the copy was restored: it loads the restored file, or creates an empty
    // store where nothing lies now.
    Opened fresh = TryOpen(path);
    if (!fresh.store) {
        return KeepInMemory(path, first.failure.reason + "; moved aside to '" + *aside +
                                      "', but the new store failed too: " + fresh.failure.reason);
    }
    std::string line = "Can't open preference store '" + path + "': " + first.failure.reason + "; moved aside to '" +
                       *aside + "'";
    if (restored) {
        line += "; restored the last good copy '" + path + kBackupSuffix + "'";
    } else {
        line += "; no good copy to restore: " + restoreError;
        // Read back through Notice(), so the game can learn that the earlier preferences are gone.
        fresh.store->notRestored_ = true;
    }
    Report(line);
    // A copy that could not be read for another reason than damage stays as it is for the next run.
    if (restored || backupDamaged || !PathExists(path + kBackupSuffix)) {
        fresh.store->KeepBackup();
    }
    return std::move(fresh.store);
}

PrefStoreNotice SqlitePrefStore::Notice() const { return {storageFull_, notRestored_}; }

// Attaches `copy` to this store's connection as "backup", refills it from main and prepares its
// statements. Gives nothing on success; on failure backup_ is left as it was. Must run outside a
// transaction, where SQLite refuses ATTACH.
std::optional<OpenFailure> SqlitePrefStore::AttachBackup(const std::string& copy) {
    sqlite3* db = db_.get();
    std::string logError;
    // Checked before ATTACH, which opens the file and could replay the log.
    if (std::optional<std::string> foreign = prefstore::ForeignLogs(copy, logError)) {
        return OpenFailure{"the log beside it is another database's: " + *foreign, true};
    }
    if (!logError.empty()) {
        return OpenFailure{logError, false};
    }
    Statement attach;
    // The path is bound rather than pasted into the SQL, so a quote in a folder name needs no
    // escaping.
    int code = Prepare(db, "ATTACH DATABASE ?1 AS backup", attach);
    if (code == SQLITE_OK) {
        sqlite3_bind_text(attach.get(), 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        code = sqlite3_step(attach.get());
        code = code == SQLITE_DONE ? SQLITE_OK : code;
    }
    attach.reset();
    std::optional<OpenFailure> failure;
    if (code != SQLITE_OK) {
        failure = Failure(db, code, copy);
    } else {
        failure = prefstore::CheckAndPrepare(db, "backup", copy);
    }
    if (!failure && (code = UseWriteAheadLog(db, "backup")) != SQLITE_OK) {
        failure = Failure(db, code, copy);
    }
    if (!failure) {
        code = Exec(db, "BEGIN IMMEDIATE");
        // Emptying and refilling share one transaction, so a kill midway leaves the previous copy
        // instead of an empty one. The rows come from main's table, not from memory, so unsaved
        // changes are not copied.
        for (const char* step : {"DELETE FROM backup.prefs",
                                 "INSERT INTO backup.prefs(key, type, value) SELECT key, type, value FROM main.prefs",
                                 "COMMIT"}) {
            if (code == SQLITE_OK) {
                code = Exec(db, step);
            }
        }
        if (code != SQLITE_OK) {
            failure = Failure(db, code, copy);
            // The rollback must come before the DETACH below, which SQLite refuses inside a
            // transaction.
            if (!sqlite3_get_autocommit(db)) {
                Exec(db, "ROLLBACK");
            }
        }
    }
    Statements statements;
    if (!failure && (code = PrepareStatements(db, "backup", statements)) != SQLITE_OK) {
        failure = Failure(db, code, copy);
    }
    if (failure) {
        // Frees the name "backup" for another attempt. When the ATTACH itself failed there is
        // nothing to detach, and the error from this is ignored.
        Exec(db, "DETACH DATABASE backup");
        return failure;
    }
    // From here on Write includes the copy; until then backup_ is empty and saves go to the main
    // file alone.
    backup_ = std::move(statements);
    return std::nullopt;
}

void SqlitePrefStore::KeepBackup() {
    const std::string copy = path_ + kBackupSuffix;
    std::optional<OpenFailure> failure = AttachBackup(copy);
    // A damaged copy is of no use: the store it copies is good, so it is made again from it.
    if (failure && failure->damagedFile) {
        std::error_code ignored;
        // The empty suffix stands for the copy itself. Its logs go with it, or they could be
        // replayed into the new copy.
        for (const char* suffix : {"", prefstore::kWalSuffix, prefstore::kJournalSuffix, prefstore::kShmSuffix}) {
            fs::remove(copy + suffix, ignored);
        }
        failure = AttachBackup(copy);
    }
    // Only a lack of space is worth another try during this run. Any other failure leaves the
    // store working without a copy until the next opening.
    backupAfterSpace_ = failure && failure->storageFull;
    if (failure) {
        Report("Can't keep a last good copy of preference store '" + path_ + "' in '" + copy + "': " + failure->reason);
    }
}

// Needs a transaction opened by the caller, who also commits or rolls back. Stops at the first
// failed statement, leaving the error on the connection for Write to read.
bool SqlitePrefStore::WriteChanges(Statements& statements, bool cleared, const PrefKeySet& changedKeys) {
    auto run = [](sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return code == SQLITE_DONE;
    };
    // Clearing comes first, so keys set after the clear are written into the emptied table instead
    // of being wiped with it.
    bool written = !cleared || run(statements.removeAll.get());
    for (auto key = changedKeys.begin(); written && key != changedKeys.end(); ++key) {
        const auto keySize = static_cast<int>(key->size());
        const PrefValue* value = Find(*key);
        // A changed key with no value in memory was deleted. If it was also set since the last
        // save, the file has no such row; the DELETE then removes nothing and still succeeds.
        if (!value) {
            sqlite3_bind_text(statements.remove.get(), 1, key->data(), keySize, SQLITE_STATIC);
            written = run(statements.remove.get());
            continue;
        }
        sqlite3_stmt* upsert = statements.upsert.get();
        // SQLITE_STATIC makes SQLite use the key's bytes without copying them. They stay valid
        // because the key set isn't altered here and run unbinds them before the next key.
        sqlite3_bind_text(upsert, 1, key->data(), keySize, SQLITE_STATIC);
        if (const int* number = std::get_if<int>(value)) {
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Int));
            sqlite3_bind_int(upsert, 3, *number);
        } else if (const float* real = std::get_if<float>(value)) {
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Float));
            // Each float fits a double exactly, so 0.1f comes back as the same 0.1f after
            // ReadValue narrows it. A NaN is stored as NULL and read back as NaN.
            sqlite3_bind_double(upsert, 3, static_cast<double>(*real));
        } else {
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Text));
            sqlite3_bind_text(upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        written = run(upsert);
    }
    return written;
}

// The chain below stops at its first failure: if the copy's changes fail, COMMIT is not reached
// and the main file's changes are rolled back with them.
bool SqlitePrefStore::Write(bool cleared, const PrefKeySet& changedKeys) {
    sqlite3* db = db_.get();
    // The copy is written in the same commit, so it is as new as the store after every save.
    bool written = Exec(db, "BEGIN IMMEDIATE") == SQLITE_OK && WriteChanges(main_, cleared, changedKeys) &&
                   (!backup_ || WriteChanges(*backup_, cleared, changedKeys)) && Exec(db, "COMMIT") == SQLITE_OK;
    if (written) {
        storageFull_ = false;
        // Runs after the commit, since ATTACH needs the transaction closed, and so the new copy
        // already holds this save.
        if (backupAfterSpace_ && !backup_) {
            KeepBackup();
        }
        return true;
    }

    // The code and message are copied before the ROLLBACK, which would overwrite both on the
    // connection.
    const int code = sqlite3_extended_errcode(db);
    const std::string reason = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) {
        Exec(db, "ROLLBACK");
    }
    // The low eight bits of an extended code are its primary code: 778, a write error, gives 10
    // (SQLITE_IOERR), not 13 (SQLITE_FULL). A failure of another kind therefore clears the flag.
    storageFull_ = (code & 0xff) == SQLITE_FULL;
    Report("Can't save preference store '" + path_ + "': " + reason);
    return false;
}

} // namespace engine
