#include "engine/SqlitePrefStore.h"

#include "diagnostics/Log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 200;

// Type codes stored next to each value; never renumber them, saved files hold them.
enum class StoredType : int {
    Int = 0,
    Float = 1,
    Text = 2
};

void Report(const std::string& line) { Log::Debug("PlayerPrefs", line); }

// Why an open failed, and whether the file itself is to blame (then it is moved aside; a busy
// lock, a full disk or a refused permission leave it where it is).
struct OpenFailure {
    std::string reason;
    bool damagedFile = false;
};

bool PathExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

bool MemoryStoreWorks() {
    sqlite3* db = nullptr;
    const bool works = sqlite3_open(":memory:", &db) == SQLITE_OK &&
                       sqlite3_exec(db, "CREATE TABLE probe(key TEXT PRIMARY KEY, value BLOB); "
                                        "INSERT INTO probe VALUES('k', x'00');",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return works;
}

OpenFailure Failure(sqlite3* db, int code, const std::string& path) {
    const int primary = code & 0xff;
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
                   primary == SQLITE_ERROR || primary == SQLITE_MISMATCH || primary == SQLITE_CONSTRAINT;
    // A file the player may write that still opens read-only says so in its own header.
    if (primary == SQLITE_READONLY && IsRegularFile(path) && access(path.c_str(), W_OK) == 0) {
        damaged = true;
        reason += " (the file marks itself read-only)";
    }
    // A damaged schema (a trigger's text cut off) can make the reader report "out of memory":
    // when a store in memory works at once, the memory is there and the file is to blame.
    if (primary == SQLITE_NOMEM && MemoryStoreWorks()) {
        damaged = true;
        reason += " (while a store in memory works: the file's schema is damaged)";
    }
    // Out of file handles also gives CANTOPEN; only something that is not a file is to blame.
    if (primary == SQLITE_CANTOPEN && PathExists(path) && !IsRegularFile(path)) {
        damaged = true;
        reason += " (not a file)";
    }
    return {std::move(reason), damaged};
}

// The integrity check lists its findings on separate lines; the log takes one line.
std::string OneLine(std::string_view text) {
    constexpr std::size_t kMaxLength = 300;
    std::string line;
    for (char c : text.substr(0, kMaxLength)) {
        if (c == '\n') {
            line += "; ";
        } else {
            line += c;
        }
    }
    return line;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int Prepare(sqlite3* db, const char* sql, SqlitePrefStore::Statement& statement) {
    sqlite3_stmt* raw = nullptr;
    const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    statement.reset(raw);
    return code;
}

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
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        const int size = sqlite3_column_bytes(row, 2);
        return PrefValue(std::string(text ? text : "", static_cast<std::size_t>(size)));
    }
    }
    return std::nullopt;
}

// The table as the game makes it. SQLite keeps the statement as written, less "IF NOT EXISTS",
// so any other definition (a CHECK, STRICT, another column or collation) shows in its text.
constexpr const char* kTableDefinition =
    "prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Why the schema could refuse or change a save, or nothing when it is the game's own. Other
// tables are kept: they cannot touch the preferences without a trigger or an index on them.
std::optional<std::string> SchemaFault(sqlite3* db, int& code) {
    const std::string expected = std::string("CREATE TABLE ") + kTableDefinition;
    SqlitePrefStore::Statement schema;
    code = Prepare(db, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'prefs' COLLATE NOCASE", schema);
    std::optional<std::string> fault;
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(schema.get());
        if (code != SQLITE_ROW || fault) {
            continue;
        }
        auto column = [&](int index) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), index));
            return std::string(text ? text : "");
        };
        const std::string type = column(0);
        if (type == "table" && column(2) != expected) {
            fault = "the preferences table is not the game's own: " + OneLine(column(2));
        } else if (type != "table") {
            fault = "the preferences table has " + std::string(type == "index" ? "an " : "a ") + type + " '" +
                    column(1) + "': " + OneLine(column(2));
        }
    }
    if (code == SQLITE_DONE) {
        code = SQLITE_OK;
    }
    return fault;
}

// A save of every kind of value that is left open for the caller to roll back: whatever the
// checks above missed shows here. The failed step's message stays readable until then.
int TryWrite(sqlite3* db, sqlite3_stmt* upsert, sqlite3_stmt* remove) {
    int code = Exec(db, "BEGIN IMMEDIATE");
    auto run = [&code](sqlite3_stmt* statement) {
        const int step = sqlite3_step(statement);
        code = step == SQLITE_DONE ? SQLITE_OK : step;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    };
    constexpr std::string_view kProbeKey = "PREFS_WRITE_PROBE";
    const auto keySize = static_cast<int>(kProbeKey.size());
    for (const StoredType type : {StoredType::Int, StoredType::Float, StoredType::Text}) {
        if (code != SQLITE_OK) {
            return code;
        }
        sqlite3_bind_text(upsert, 1, kProbeKey.data(), keySize, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(type));
        if (type == StoredType::Int) {
            sqlite3_bind_int(upsert, 3, 1);
        } else if (type == StoredType::Float) {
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

struct Opened {
    std::unique_ptr<SqlitePrefStore> store;
    OpenFailure failure;
};

Opened TryOpen(const std::string& path) {
    sqlite3* raw = nullptr;
    const int openCode = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqlitePrefStore::Database db(raw);
    if (openCode != SQLITE_OK) {
        return {nullptr, Failure(db.get(), openCode, path)};
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    SqlitePrefStore::Statement check;
    // The full check, not the quick one: only it sees keys out of order, which make a save
    // write a second row beside the one that loading reads. The store is small enough.
    int code = Prepare(db.get(), "PRAGMA integrity_check", check);
    if (code == SQLITE_OK) {
        code = sqlite3_step(check.get());
    }
    if (code != SQLITE_ROW) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::string_view(verdict) != "ok") {
        return {nullptr, {"integrity check failed: " + OneLine(verdict ? verdict : "no verdict"), true}};
    }
    check.reset();

    code = Exec(db.get(), (std::string("CREATE TABLE IF NOT EXISTS ") + kTableDefinition).c_str());
    if (code != SQLITE_OK) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    std::optional<std::string> fault = SchemaFault(db.get(), code);
    if (code != SQLITE_OK) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    if (fault) {
        return {nullptr, {std::move(*fault), true}};
    }

    PrefMap saved;
    SqlitePrefStore::Statement load;
    code = Prepare(db.get(), "SELECT key, type, value FROM prefs", load);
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
            Report("Can't read preference '" + key + "' from '" + path + "': unknown value type " +
                   std::to_string(sqlite3_column_int(load.get(), 1)));
        }
    }
    if (code != SQLITE_DONE) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    load.reset();

    // WAL makes each Save one commit that a kill or power cut keeps or drops whole; FULL syncs
    // the log at every commit so that a Save which returned true also survives a power cut.
    for (const char* setup : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (const int setupCode = Exec(db.get(), setup); setupCode != SQLITE_OK) {
            return {nullptr, Failure(db.get(), setupCode, path)};
        }
    }

    SqlitePrefStore::Statement upsert;
    SqlitePrefStore::Statement remove;
    SqlitePrefStore::Statement removeAll;
    code = Prepare(db.get(), "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", upsert);
    if (code == SQLITE_OK) {
        code = Prepare(db.get(), "DELETE FROM prefs WHERE key = ?1", remove);
    }
    if (code == SQLITE_OK) {
        code = Prepare(db.get(), "DELETE FROM prefs", removeAll);
    }
    if (code != SQLITE_OK) {
        return {nullptr, Failure(db.get(), code, path)};
    }
    code = TryWrite(db.get(), upsert.get(), remove.get());
    std::optional<OpenFailure> writeFailure;
    if (code != SQLITE_OK) {
        writeFailure = Failure(db.get(), code, path);
        writeFailure->reason = "a test save failed: " + writeFailure->reason;
    }
    if (!sqlite3_get_autocommit(db.get()) && Exec(db.get(), "ROLLBACK") != SQLITE_OK && !writeFailure) {
        writeFailure = Failure(db.get(), SQLITE_IOERR, path);
    }
    if (writeFailure) {
        return {nullptr, std::move(*writeFailure)};
    }
    return {std::make_unique<SqlitePrefStore>(path, std::move(db), std::move(saved), std::move(upsert),
                                              std::move(remove), std::move(removeAll)),
            {}};
}

// Moves the damaged store and its log files to the first free "<path>.corrupt[-N]" name, so that
// a stale log can never be replayed into the new, empty store. Gives the name used, or sets
// `error`.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
    constexpr int kMaxAsideNames = 100;
    std::string aside;
    for (int attempt = 1; attempt <= kMaxAsideNames && aside.empty(); ++attempt) {
        std::string candidate = path + SqlitePrefStore::kAsideSuffix;
        if (attempt > 1) {
            candidate += "-" + std::to_string(attempt);
        }
        if (!PathExists(candidate) && !PathExists(candidate + "-wal") && !PathExists(candidate + "-journal")) {
            aside = std::move(candidate);
        }
    }
    if (aside.empty()) {
        error = "no free name to move it aside to";
        return std::nullopt;
    }

    std::error_code failure;
    fs::rename(path, aside, failure);
    if (failure) {
        error = "can't move it aside to '" + aside + "': " + failure.message();
        return std::nullopt;
    }
    for (const char* companion : {"-wal", "-journal"}) {
        const std::string from = path + companion;
        if (!PathExists(from)) {
            continue;
        }
        fs::rename(from, aside + companion, failure);
        if (failure) {
            fs::remove(from, failure);
        }
        if (PathExists(from)) {
            error = "can't move '" + from + "' aside: " + failure.message();
            return std::nullopt;
        }
    }
    fs::remove(path + "-shm", failure);
    return aside;
}

std::unique_ptr<IPrefStore> KeepInMemory(const std::string& path, const std::string& reason) {
    Report("Can't open preference store '" + path + "': " + reason + "; keeping preferences in memory for this run");
    return std::make_unique<MemoryPrefStore>();
}

} // namespace

void SqlitePrefStore::CloseDatabase::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void SqlitePrefStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqlitePrefStore::SqlitePrefStore(std::string path, Database db, PrefMap saved, Statement upsert, Statement remove,
                                 Statement removeAll)
    : MemoryPrefStore(std::move(saved)), path_(std::move(path)), db_(std::move(db)), upsert_(std::move(upsert)),
      remove_(std::move(remove)), removeAll_(std::move(removeAll)) {}

std::unique_ptr<IPrefStore> SqlitePrefStore::Open(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) {
            return KeepInMemory(path, "can't create folder '" + parent.string() + "': " + error.message());
        }
    }

    Opened first = TryOpen(path);
    if (first.store) {
        return std::move(first.store);
    }
    if (!first.failure.damagedFile || !PathExists(path)) {
        return KeepInMemory(path, first.failure.reason);
    }

    std::string moveError;
    std::optional<std::string> aside = MoveAside(path, moveError);
    if (!aside) {
        return KeepInMemory(path, first.failure.reason + "; " + moveError);
    }
    Opened fresh = TryOpen(path);
    if (!fresh.store) {
        return KeepInMemory(path, first.failure.reason + "; moved aside to '" + *aside +
                                      "', but the new store failed too: " + fresh.failure.reason);
    }
    Report("Can't open preference store '" + path + "': " + first.failure.reason + "; moved aside to '" + *aside +
           "'");
    return std::move(fresh.store);
}

bool SqlitePrefStore::Write(bool cleared, const PrefKeySet& changedKeys) {
    sqlite3* db = db_.get();
    auto run = [](sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return code == SQLITE_DONE;
    };

    bool written = Exec(db, "BEGIN IMMEDIATE") == SQLITE_OK;
    if (written && cleared) {
        written = run(removeAll_.get());
    }
    for (auto key = changedKeys.begin(); written && key != changedKeys.end(); ++key) {
        const auto keySize = static_cast<int>(key->size());
        const PrefValue* value = Find(*key);
        if (!value) {
            sqlite3_bind_text(remove_.get(), 1, key->data(), keySize, SQLITE_STATIC);
            written = run(remove_.get());
            continue;
        }
        sqlite3_stmt* upsert = upsert_.get();
        sqlite3_bind_text(upsert, 1, key->data(), keySize, SQLITE_STATIC);
        if (const int* number = std::get_if<int>(value)) {
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Int));
            sqlite3_bind_int(upsert, 3, *number);
        } else if (const float* real = std::get_if<float>(value)) {
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Float));
            sqlite3_bind_double(upsert, 3, static_cast<double>(*real));
        } else {
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Text));
            sqlite3_bind_text(upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        written = run(upsert);
    }
    if (written) {
        written = Exec(db, "COMMIT") == SQLITE_OK;
    }
    if (written) {
        return true;
    }

    const std::string reason = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) {
        Exec(db, "ROLLBACK");
    }
    Report("Can't save preference store '" + path_ + "': " + reason);
    return false;
}

} // namespace engine
