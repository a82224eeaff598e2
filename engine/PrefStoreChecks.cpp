#include "engine/PrefStoreChecks.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace engine::prefstore {

namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 200;

bool IsRegularFile(const std::string& path) {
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

// The table as the game makes it. SQLite keeps the statement as written, less "IF NOT EXISTS"
// and the schema's name, so any other definition (a CHECK, STRICT, another column or
// collation) shows in its text.
constexpr const char* kTableDefinition =
    "prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

std::string Column(sqlite3_stmt* row, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
    return std::string(text ? text : "");
}

// Why the schema could refuse or change a save, or nothing when it is the game's own. Other
// tables are kept: they cannot touch the preferences without a trigger or an index on them.
std::optional<std::string> SchemaFault(sqlite3* db, const std::string& schema, bool& hasTable, int& code) {
    const std::string expected = std::string("CREATE TABLE ") + kTableDefinition;
    Statement rows;
    code = Prepare(db, "SELECT type, name, sql FROM \"" + schema + "\".sqlite_master WHERE tbl_name = 'prefs' COLLATE NOCASE",
                   rows);
    std::optional<std::string> fault;
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(rows.get());
        if (code != SQLITE_ROW) {
            continue;
        }
        const std::string type = Column(rows.get(), 0);
        hasTable = hasTable || type == "table";
        if (fault) {
            continue;
        }
        if (type == "table" && Column(rows.get(), 2) != expected) {
            fault = "the preferences table is not the game's own: " + OneLine(Column(rows.get(), 2));
        } else if (type != "table") {
            fault = "the preferences table has " + std::string(type == "index" ? "an " : "a ") + type + " '" +
                    Column(rows.get(), 1) + "': " + OneLine(Column(rows.get(), 2));
        }
    }
    if (code == SQLITE_DONE) {
        code = SQLITE_OK;
    }
    return fault;
}

// One number a pragma or a query gives, or the failing code.
int Number(sqlite3* db, const std::string& sql, std::int64_t& value) {
    Statement statement;
    int code = Prepare(db, sql, statement);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement.get());
    }
    if (code != SQLITE_ROW) {
        return code;
    }
    value = sqlite3_column_int64(statement.get(), 0);
    return SQLITE_OK;
}

enum class Kind {
    Marked, // the game's store
    Fresh, // an empty database: nothing saved yet
    Unmarked, // the game's table in a file from before the mark
    Rejected
};

struct Verdict {
    Kind kind = Kind::Rejected;
    OpenFailure failure;
};

Verdict Inspect(sqlite3* db, const std::string& schema, const std::string& path) {
    auto failed = [&](int code) { return Verdict{Kind::Rejected, Failure(db, code, path)}; };
    auto rejected = [](std::string reason) { return Verdict{Kind::Rejected, {std::move(reason), true}}; };

    // The full check, not the quick one: only it sees keys out of order, which make a save
    // write a second row beside the one that loading reads. The store is small enough.
    Statement check;
    int code = Prepare(db, "PRAGMA \"" + schema + "\".integrity_check", check);
    if (code == SQLITE_OK) {
        code = sqlite3_step(check.get());
    }
    if (code != SQLITE_ROW) {
        return failed(code);
    }
    const std::string verdict = Column(check.get(), 0);
    if (verdict != "ok") {
        return rejected("integrity check failed: " + OneLine(verdict.empty() ? "no verdict" : verdict));
    }
    check.reset();

    std::int64_t applicationId = 0;
    std::int64_t objects = 0;
    if ((code = Number(db, "PRAGMA \"" + schema + "\".application_id", applicationId)) != SQLITE_OK ||
        (code = Number(db, "SELECT count(*) FROM \"" + schema + "\".sqlite_master", objects)) != SQLITE_OK) {
        return failed(code);
    }
    bool hasTable = false;
    std::optional<std::string> fault = SchemaFault(db, schema, hasTable, code);
    if (code != SQLITE_OK) {
        return failed(code);
    }
    if (applicationId != 0 && applicationId != kApplicationId) {
        return rejected("it is another program's database (application id " + std::to_string(applicationId) + ")");
    }
    if (fault) {
        return rejected(std::move(*fault));
    }
    if (applicationId == kApplicationId) {
        return hasTable ? Verdict{Kind::Marked, {}} : rejected("it carries the game's mark but no preferences table");
    }
    if (hasTable) {
        return {Kind::Unmarked, {}};
    }
    if (objects == 0) {
        return {Kind::Fresh, {}};
    }
    return rejected("it is another database: no preferences table among its " + std::to_string(objects) + " objects");
}

// What a store file (with whatever lies beside it) gives when opened, on a file nobody else has.
Verdict InspectFile(const std::string& path) {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (code != SQLITE_OK) {
        return {Kind::Rejected, Failure(db.get(), code, path)};
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return Inspect(db.get(), "main", path);
}

void RemoveWithCompanions(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : {"", kWalSuffix, kJournalSuffix, kShmSuffix}) {
        fs::remove(path + suffix, ignored);
    }
}

bool NonEmptyFile(const std::string& path) {
    std::error_code error;
    return IsRegularFile(path) && fs::file_size(path, error) > 0 && !error;
}

} // namespace

void CloseDatabase::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void FinalizeStatement::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

bool PathExists(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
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
    return {std::move(reason), damaged, primary == SQLITE_FULL};
}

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

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

int Prepare(sqlite3* db, const std::string& sql, Statement& statement) {
    sqlite3_stmt* raw = nullptr;
    const int code = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    statement.reset(raw);
    return code;
}

std::optional<OpenFailure> CheckAndPrepare(sqlite3* db, const std::string& schema, const std::string& path) {
    Verdict verdict = Inspect(db, schema, path);
    if (verdict.kind == Kind::Rejected) {
        return std::move(verdict.failure);
    }
    if (verdict.kind == Kind::Marked) {
        return std::nullopt;
    }
    // The table and the mark arrive together, so a kill leaves no unmarked table behind.
    const std::string table = "CREATE TABLE IF NOT EXISTS \"" + schema + "\"." + kTableDefinition;
    const std::string mark = "PRAGMA \"" + schema + "\".application_id = " + std::to_string(kApplicationId);
    int code = Exec(db, "BEGIN IMMEDIATE");
    for (const std::string* step : {&table, &mark}) {
        if (code == SQLITE_OK) {
            code = Exec(db, *step);
        }
    }
    if (code == SQLITE_OK) {
        code = Exec(db, "COMMIT");
    }
    if (code == SQLITE_OK) {
        return std::nullopt;
    }
    OpenFailure failure = Failure(db, code, path);
    if (!sqlite3_get_autocommit(db)) {
        Exec(db, "ROLLBACK");
    }
    return failure;
}

std::optional<std::string> ForeignLogs(const std::string& path, std::string& error) {
    const bool wal = NonEmptyFile(path + kWalSuffix);
    const bool journal = NonEmptyFile(path + kJournalSuffix);
    if (!wal && !journal) {
        return std::nullopt;
    }
    if (!PathExists(path)) {
        return "there is no store beside it";
    }
    const std::string scratch = path + ".check";
    auto copy = [&error](const std::string& from, const std::string& to) {
        std::error_code failure;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
        if (failure) {
            error = "can't copy '" + from + "' to check it: " + failure.message();
        }
        return !failure;
    };
    RemoveWithCompanions(scratch);
    if (!copy(path, scratch) || (wal && !copy(path + kWalSuffix, scratch + kWalSuffix)) ||
        (journal && !copy(path + kJournalSuffix, scratch + kJournalSuffix))) {
        RemoveWithCompanions(scratch);
        return std::nullopt;
    }
    const Verdict replayed = InspectFile(scratch);
    RemoveWithCompanions(scratch);
    if (replayed.kind == Kind::Marked) {
        return std::nullopt;
    }
    if (!copy(path, scratch)) {
        RemoveWithCompanions(scratch);
        return std::nullopt;
    }
    const Verdict alone = InspectFile(scratch);
    RemoveWithCompanions(scratch);
    // A damaged store goes aside with its logs, whoever they belong to; an unmarked store (from
    // before the mark, or killed while it was first made) replays its own log into another.
    if (alone.kind == Kind::Rejected) {
        return std::nullopt;
    }
    if (replayed.kind == Kind::Rejected) {
        return "replayed, it gives no store of the game's: " + replayed.failure.reason;
    }
    if (alone.kind == Kind::Marked) {
        return "replayed, it takes the game's mark off the store";
    }
    return std::nullopt;
}

} // namespace engine::prefstore
