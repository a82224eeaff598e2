#pragma once
// What the SQLite preference store checks before it trusts a file: the integrity check, the
// game's mark (its application id), the preferences table exactly as the game makes it, and
// nothing on that table that could refuse or change a save. Also the logs a crash leaves beside
// a store: SQLite replays them on opening, so one that belongs to another database is found
// first, on a scratch copy, and set aside. Used by SqlitePrefStore only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::prefstore {

// "PLXA" in the file's header: a store made by the game.
constexpr std::int32_t kApplicationId = 0x504C5841;

// Suffixes of SQLite's files beside a store; a store and its logs always move together.
constexpr const char* kWalSuffix = "-wal";
constexpr const char* kJournalSuffix = "-journal";
constexpr const char* kShmSuffix = "-shm";

struct CloseDatabase {
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const;
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Why an open failed, and whether the file itself is to blame (then it is moved aside; a busy
// lock, a full disk or a refused permission leave it where it is).
struct OpenFailure {
    std::string reason;
    bool damagedFile = false;
    bool storageFull = false;
};

OpenFailure Failure(sqlite3* db, int code, const std::string& path);

// The integrity check lists its findings on separate lines; the log takes one line.
std::string OneLine(std::string_view text);

int Exec(sqlite3* db, const std::string& sql);
int Prepare(sqlite3* db, const std::string& sql, Statement& statement);

bool PathExists(const std::string& path);

// Checks the store attached as `schema` ("main" or another name given to ATTACH) and makes it
// ready: a new, empty database gets the table and the mark, as does a store of the game's from
// before the mark. Nothing when it can be used; the failure otherwise.
[[nodiscard]] std::optional<OpenFailure> CheckAndPrepare(sqlite3* db, const std::string& schema, const std::string& path);

// Whether the logs beside the store at `path` are another database's: they are when replaying
// them (on a scratch copy) gives no store of the game's while the file alone is one. Gives the
// reason when they are; sets `error` when the check could not be made.
[[nodiscard]] std::optional<std::string> ForeignLogs(const std::string& path, std::string& error);

} // namespace engine::prefstore
