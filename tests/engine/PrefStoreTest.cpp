/*
 * Checks that preference stores keep typed values under string keys, hold changes back until a
 * save, and survive damaged files. Shared helpers open a store while capturing its log, write one
 * table of typed cases and read it back, so the memory and SQLite stores answer to the same
 * expectations. The SQLite tests mostly write, close or open a second store on the same path, then
 * read what reached the disk. Damage and schema cases each put a bad file at the path and expect
 * it beside the original name, with a working store in its place. The last tests go through the
 * static facade, whose installed store is shared by the whole process and is put back after use.
 */
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::NanSensitiveFloatEq;
using testing::StartsWith;

// The store comes with the text logged while it opened, so a test can check the outcome and the
// reported reason together.
struct OpenedStore {
    std::unique_ptr<IPrefStore> store;
    std::string log;
};

// What the store logged, without the tag, one line per entry.
std::string LoggedText() {
    // Only the text up to the first ": " is cut, so a message with its own colons stays whole:
    // "tag: Can't open 'x': why" becomes "Can't open 'x': why". A line without ": " is kept as it
    // is. With nothing logged the result is the empty string, which the tests compare against to
    // prove a quiet open.
    std::string text;
    for (const std::string& line : LogCapture::Take()) {
        const auto colon = line.find(": ");
        text += (colon == std::string::npos ? line : line.substr(colon + 2)) + "\n";
    }
    return text;
}

// The first Take drops lines left by earlier steps, so the log holds only what this open wrote.
// The store is opened in its own statement before the log is read.
OpenedStore OpenLogged(const std::string& path) {
    LogCapture::Take();
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    return {std::move(store), LoggedText()};
}

using testfiles::ReadFile;
using testfiles::WriteFile;

// ---------------------------------------------------------------------------------------------
// Typed values: what each read gives after one kind of write.

struct TypedCase {
    // The name doubles as the preference key, so two cases with the same name would overwrite each
    // other. An optional left empty means that a read of that type must give the caller's default,
    // not a converted value.
    const char* name;
    std::function<void(IPrefStore&, const std::string& key)> write;
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<std::string> asText;
};

// Built once and shared, so the writer and the checker go through the same cases, even when a
// store is closed and reopened between them.
const std::vector<TypedCase>& TypedCases() {
    static const std::vector<TypedCase> cases = {
        {"int", [](IPrefStore& s, const std::string& k) { s.SetInt(k, 42); }, 42, {}, {}},
        {"int min", [](IPrefStore& s, const std::string& k) { s.SetInt(k, INT_MIN); }, INT_MIN, {}, {}},
        {"int max", [](IPrefStore& s, const std::string& k) { s.SetInt(k, INT_MAX); }, INT_MAX, {}, {}},
        {"int zero", [](IPrefStore& s, const std::string& k) { s.SetInt(k, 0); }, 0, {}, {}},
        {"float", [](IPrefStore& s, const std::string& k) { s.SetFloat(k, 1.3f); }, {}, 1.3f, {}},
        {"float smallest", [](IPrefStore& s, const std::string& k) {
             // The smallest positive float turns to zero if a store rounds or flushes it on the
             // way, which the comparison would catch.
             s.SetFloat(k, std::numeric_limits<float>::denorm_min());
         },
         {},
         std::numeric_limits<float>::denorm_min(),
         {}},
        {"float infinity", [](IPrefStore& s, const std::string& k) {
             s.SetFloat(k, -std::numeric_limits<float>::infinity());
         },
         {},
         -std::numeric_limits<float>::infinity(),
         {}},
        {"float nan", [](IPrefStore& s, const std::string& k) {
             // SQLite turns a NaN bound as a floating-point value into NULL, so the SQLite store
             // must still report this key as a float holding NaN, not fall back to the default.
             s.SetFloat(k, std::numeric_limits<float>::quiet_NaN());
         },
         {},
         std::numeric_limits<float>::quiet_NaN(),
         {}},
        {"text", [](IPrefStore& s, const std::string& k) { s.SetString(k, "2024067"); }, {}, {}, "2024067"},
        {"empty text", [](IPrefStore& s, const std::string& k) { s.SetString(k, ""); }, {}, {}, ""},
        {"text with nul and utf-8", [](IPrefStore& s, const std::string& k) {
             // The length 7 is needed because a plain C string would end at the NUL after three
             // bytes. It counts W, /, a quote, the NUL, the two bytes of one UTF-8 letter and the
             // closing quote.
             s.SetString(k, std::string("W/\"\0\xD0\xAF\"", 7));
         },
         {},
         {},
         std::string("W/\"\0\xD0\xAF\"", 7)},
        {"int then text", [](IPrefStore& s, const std::string& k) {
             // A second write replaces the type as well as the value: after it GetInt must give
             // its default, not the old 7.
             s.SetInt(k, 7);
             s.SetString(k, "seven");
         },
         {},
         {},
         "seven"},
        {"text then float", [](IPrefStore& s, const std::string& k) {
             s.SetString(k, "seven");
             s.SetFloat(k, 7.0f);
         },
         {},
         7.0f,
         {}},
    };
    return cases;
}

// Writes each case under its own key.
void WriteTypedCases(IPrefStore& store) {
    for (const TypedCase& typed : TypedCases()) {
        typed.write(store, typed.name);
    }
}

// The defaults differ from every value in the table, so a fallback can't pass for a stored value.
// For the case "float", GetInt must give -12345, GetFloat 1.3 and GetString "(default)".
void ExpectTypedCases(const IPrefStore& store) {
    constexpr int kIntDefault = -12345;
    constexpr float kFloatDefault = -0.5f;
    const std::string kTextDefault = "(default)";
    for (const TypedCase& typed : TypedCases()) {
        SCOPED_TRACE(typed.name);
        EXPECT_TRUE(store.HasKey(typed.name));
        EXPECT_EQ(store.GetInt(typed.name, kIntDefault), typed.asInt.value_or(kIntDefault));
        // NaN is unequal to itself, so an ordinary float comparison would fail the NaN case even
        // when the store is right.
        EXPECT_THAT(store.GetFloat(typed.name, kFloatDefault), NanSensitiveFloatEq(typed.asFloat.value_or(kFloatDefault)));
        EXPECT_EQ(store.GetString(typed.name, kTextDefault), typed.asText.value_or(kTextDefault));
    }
}

// The in-session behaviour both kinds of store share.
struct StoreKind {
    // A kind is a name and a way to open it. The opener gets the test's folder, which the memory
    // kind ignores.
    const char* name;
    std::function<std::unique_ptr<IPrefStore>(const TestFolder&)> open;
};

// gtest finds this overload by the parameter's type and prints the name; otherwise a failure would
// show the struct as raw bytes.
void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

// The order of the members matters: the folder is built before the store that opens a file in it,
// and it outlives the store, which is destroyed first. GetParam already works in a member
// initializer because gtest sets the parameter before it constructs the fixture.
class PrefStoreKinds : public testing::TestWithParam<StoreKind> {
protected:
    TestFolder folder_;
    std::unique_ptr<IPrefStore> store_ = GetParam().open(folder_);
};

// The last lambda turns each name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, PrefStoreKinds,
    testing::Values(StoreKind{"Memory", [](const TestFolder&) { return MakeMemoryPrefStore(); }},
                    StoreKind{"Sqlite", [](const TestFolder& f) { return OpenSqlitePrefStore((f / "prefs.db").string()); }}),
    [](const testing::TestParamInfo<StoreKind>& kind) { return kind.param.name; });

TEST_P(PrefStoreKinds, ReadGivesTheValueOnlyForTheTypeItWasWrittenWith) {
    WriteTypedCases(*store_);
    ExpectTypedCases(*store_);
    EXPECT_FALSE(store_->HasKey("NEVER_WRITTEN"));
    EXPECT_EQ(store_->GetInt("NEVER_WRITTEN", 5), 5);
    EXPECT_EQ(store_->GetString("NEVER_WRITTEN", "none"), "none");
}

// Walks one store through write, save, delete and save again, checking the pending flag at each
// turn. Reads see a delete at once, though it is still pending.
TEST_P(PrefStoreKinds, WritesAndDeletesArePendingUntilSave) {
    EXPECT_FALSE(store_->HasPendingChanges());
    store_->SetInt("GEMS_COUNT", 100);
    store_->SetString("FREE_GEMS_TOKEN", "2024067");
    EXPECT_TRUE(store_->HasPendingChanges());
    ASSERT_TRUE(store_->Save());
    EXPECT_FALSE(store_->HasPendingChanges());

    // Deleting a key that isn't there changes nothing, so it must not mark the store as needing a
    // save.
    store_->DeleteKey("NEVER_WRITTEN");
    EXPECT_FALSE(store_->HasPendingChanges());
    store_->DeleteKey("GEMS_COUNT");
    EXPECT_FALSE(store_->HasKey("GEMS_COUNT"));
    EXPECT_TRUE(store_->HasKey("FREE_GEMS_TOKEN"));
    EXPECT_TRUE(store_->HasPendingChanges());
    ASSERT_TRUE(store_->Save());

    // One key is left at this point, so clearing the store is a real change and has to be pending.
    store_->DeleteAll();
    EXPECT_FALSE(store_->HasKey("FREE_GEMS_TOKEN"));
    EXPECT_TRUE(store_->HasPendingChanges());
    ASSERT_TRUE(store_->Save());
    EXPECT_FALSE(store_->HasPendingChanges());
}

// ---------------------------------------------------------------------------------------------
// The SQLite file: what a later run sees.

class SqlitePrefStoreTest : public testing::Test {
protected:
    // The path lies in a subfolder that the tests don't create themselves, so opening the store
    // has to cope with a missing folder.
    TestFolder folder_;
    std::string path_ = (folder_ / "data/prefs.db").string();
};

TEST_F(SqlitePrefStoreTest, TypedValuesSurviveSaveAndReopen) {
    {
        // The inner block closes the first store before the second opens, so the values can only
        // come from the file.
        std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path_);
        WriteTypedCases(*store);
        ASSERT_TRUE(store->Save());
    }
    OpenedStore reopened = OpenLogged(path_);
    // A healthy file opens without a log line, and loading its rows doesn't count as a change to
    // save.
    EXPECT_EQ(reopened.log, "");
    EXPECT_FALSE(reopened.store->HasPendingChanges());
    ExpectTypedCases(*reopened.store);
}

// The game's store stays open throughout while other stores open on the same file to see what it
// holds. Of the three changes made after the first save, none may show before the second save and
// all must show after it.
TEST_F(SqlitePrefStoreTest, ChangesReachTheFileOnlyWithSaveAndAllAtOnce) {
    std::unique_ptr<IPrefStore> game = OpenSqlitePrefStore(path_);
    game->SetInt("LEVEL_ID", 1);
    game->SetInt("BLADE_ID", 4);
    ASSERT_TRUE(game->Save());

    game->SetInt("LEVEL_ID", 2);
    game->SetFloat("LEVEL_PROGRESS_2", 0.75f);
    game->DeleteKey("BLADE_ID");

    // This store is still open when the game saves again, so an idle open store must not hold a
    // lock that blocks another one's save.
    std::unique_ptr<IPrefStore> before = OpenSqlitePrefStore(path_);
    EXPECT_EQ(before->GetInt("LEVEL_ID", 0), 1);
    EXPECT_EQ(before->GetInt("BLADE_ID", 0), 4);
    EXPECT_FALSE(before->HasKey("LEVEL_PROGRESS_2"));

    ASSERT_TRUE(game->Save());
    std::unique_ptr<IPrefStore> after = OpenSqlitePrefStore(path_);
    EXPECT_EQ(after->GetInt("LEVEL_ID", 0), 2);
    EXPECT_FALSE(after->HasKey("BLADE_ID"));
    EXPECT_FLOAT_EQ(after->GetFloat("LEVEL_PROGRESS_2", 0.0f), 0.75f);
}

TEST_F(SqlitePrefStoreTest, DeletesSurviveSaveAndReopen) {
    // The expected map is the whole content after reopening: a key that is missing from it must be
    // gone from the file. Each change runs on a saved store holding A=1, B=2 and C=3.
    struct DeleteCase {
        const char* name;
        std::function<void(IPrefStore&)> change;
        std::map<std::string, int> expected;
    };
    const std::vector<DeleteCase> cases = {
        {"delete one key", [](IPrefStore& s) { s.DeleteKey("B"); }, {{"A", 1}, {"C", 3}}},
        {"delete all", [](IPrefStore& s) { s.DeleteAll(); }, {}},
        {"delete all, then write", [](IPrefStore& s) {
             // The order of pending changes counts: the clearing must remove A, B and C but leave
             // the X written after it.
             s.DeleteAll();
             s.SetInt("X", 9);
         },
         {{"X", 9}}},
        {"write, then delete all", [](IPrefStore& s) {
             // Here the clearing comes last, so the pending X must be dropped along with the saved
             // rows.
             s.SetInt("X", 9);
             s.DeleteAll();
         },
         {}},
        {"write a new key, then delete it", [](IPrefStore& s) {
             // X was never saved, so the delete has only a pending write to cancel, and the saved
             // rows stay.
             s.SetInt("X", 9);
             s.DeleteKey("X");
         },
         {{"A", 1}, {"B", 2}, {"C", 3}}},
        {"delete, then write again", [](IPrefStore& s) {
             // The later write must win over the pending delete, leaving 10 instead of no row or
             // the old 1.
             s.DeleteKey("A");
             s.SetInt("A", 10);
         },
         {{"A", 10}, {"B", 2}, {"C", 3}}},
    };
    for (const DeleteCase& deletion : cases) {
        SCOPED_TRACE(deletion.name);
        // The case name becomes the file name, which gives each case its own database and keeps
        // rows from leaking into the next one.
        const std::string path = (folder_ / (std::string(deletion.name) + ".db")).string();
        {
            std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
            store->SetInt("A", 1);
            store->SetInt("B", 2);
            store->SetInt("C", 3);
            ASSERT_TRUE(store->Save());
            deletion.change(*store);
            ASSERT_TRUE(store->Save());
        }
        std::unique_ptr<IPrefStore> reopened = OpenSqlitePrefStore(path);
        // X is looked up in every case, also where it must be absent, to catch a write that
        // outlives its delete. No case stores -1, so as a default it shows that the key is
        // missing.
        for (const char* key : {"A", "B", "C", "X"}) {
            auto found = deletion.expected.find(key);
            EXPECT_EQ(reopened->HasKey(key), found != deletion.expected.end()) << key;
            EXPECT_EQ(reopened->GetInt(key, -1), found != deletion.expected.end() ? found->second : -1) << key;
        }
    }
}

TEST_F(SqlitePrefStoreTest, FailedSaveIsReportedAndKeepsTheChangesForTheNextSave) {
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path_);
    store->SetInt("GEMS_COUNT", 250);

    // Another connection holding the write lock makes the save time out.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &blocker), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the save
    // below is sure to meet it.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Drops what opening the store may have logged, so the text checked below comes from the save
    // alone.
    LogCapture::Take();
    const bool saved = store->Save();
    const std::string log = LoggedText();
    // The lock is released before any check runs, because the retry further down needs the file
    // free.
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);

    EXPECT_FALSE(saved);
    EXPECT_THAT(log, StartsWith("Can't save preference store '" + path_ + "': "));
    // A failed save must neither clear the pending flag nor lose the value; the retry then writes
    // it without a new SetInt.
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("GEMS_COUNT", 0), 250);

    ASSERT_TRUE(store->Save());
    EXPECT_EQ(OpenSqlitePrefStore(path_)->GetInt("GEMS_COUNT", 0), 250);
}

// ---------------------------------------------------------------------------------------------
// Damaged stores: moved aside, reported, and replaced by an empty store that works.

// Makes a real store file with enough rows to span many pages, closed cleanly.
void MakeRealStore(const std::string& path) {
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    // The values alone take 60,000 bytes, about 15 pages of 4096 bytes, so cutting the file in
    // half removes pages with rows. The letter repeats after 26 levels: level 27 is filled with
    // 'b' like level 1.
    for (int level = 0; level < 300; ++level) {
        store->SetString("LEVEL_NOTE_" + std::to_string(level), std::string(200, static_cast<char>('a' + level % 26)));
    }
    store->SetInt("GEMS_COUNT", 100);
    // A failed ASSERT leaves only this helper, not the test that called it, and it requires a
    // function returning void.
    ASSERT_TRUE(store->Save());
}

// The damage function receives a path where nothing exists yet and must leave a file or a folder
// there for the store to trip over.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

class DamagedPrefStore : public testing::TestWithParam<DamageCase> {
protected:
    TestFolder folder_;
    std::string path_ = (folder_ / "prefs.db").string();
};

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPrefStore,
    testing::Values(
        DamageCase{"GarbageBytes",
                   [](const std::string& path) {
                       // The fixed seed gives the same garbage on each run, so a failure can be
                       // repeated.
                       std::mt19937 random(7);
                       std::string bytes(8192, '\0');
                       for (char& byte : bytes) {
                           byte = static_cast<char>(random());
                       }
                       WriteFile(path, bytes);
                   }},
        DamageCase{"TruncatedDatabase",
                   [](const std::string& path) {
                       MakeRealStore(path);
                       // The header at the front survives, so the file still looks like a
                       // database, but the pages in its second half are gone.
                       fs::resize_file(path, fs::file_size(path) / 2);
                   }},
        // Every row still reads back; only the integrity check sees that the next save would
        // overwrite the table with a "free" page.
        DamageCase{"FreePageListIntoTheTable",
                   [](const std::string& path) {
                       MakeRealStore(path);
                       std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
                       // Offset 32 of the SQLite header holds the first free page's number and
                       // offset 36 the count of free pages, both as four big-endian bytes. The
                       // eight bytes written therefore say that page 2 is free and that it is the
                       // only one.
                       file.seekp(32);
                       const char firstFreePageIsTheTableRoot[8] = {0, 0, 0, 2, 0, 0, 0, 1};
                       file.write(firstFreePageIsTheTableRoot, sizeof firstFreePageIsTheTableRoot);
                   }},
        // Reads back whole, but a save adds a second row for a key instead of replacing it.
        DamageCase{"KeysOutOfOrder",
                   [](const std::string& path) {
                       {
                           // The block closes the store before its file is edited, so no open
                           // connection works on the bytes being changed.
                           std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
                           store->SetInt("GEMS_COUNT", 100);
                           store->SetInt("LEVEL_A", 1);
                           store->SetInt("LEVEL_B", 2);
                           ASSERT_TRUE(store->Save());
                       }
                       std::string bytes = ReadFile(path);
                       const std::size_t at = bytes.find("LEVEL_A");
                       ASSERT_NE(at, std::string::npos);
                       // Changing the last letter in place keeps the length, so nothing else in
                       // the page moves. The keys now stand as GEMS_COUNT, LEVEL_C, LEVEL_B: a
                       // search for LEVEL_B that meets LEVEL_C turns left and misses the row.
                       bytes[at + 6] = 'C';
                       WriteFile(path, bytes);
                   }},
        DamageCase{"DatabaseOfAnotherLayout",
                   [](const std::string& path) {
                       sqlite3* db = nullptr;
                       sqlite3_open(path.c_str(), &db);
                       // This is a sound database whose table has the expected name but other
                       // columns, so only a look at the layout can reject it.
                       sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB)", nullptr, nullptr, nullptr);
                       sqlite3_close(db);
                   }},
        DamageCase{"FolderInItsPlace",
                   [](const std::string& path) {
                       fs::create_directories(path);
                       // The stray file makes the folder non-empty, so a plain remove would fail
                       // on it; it has to be renamed as a whole.
                       WriteFile(path + "/stray.txt", "stray");
                   }}),
    [](const testing::TestParamInfo<DamageCase>& damage) { return damage.param.name; });

// A store the game made leaves its last good copy beside it: that comes back; the others
// start empty, and the player is told.
TEST_P(DamagedPrefStore, IsMovedAsideAndReplacedByItsLastGoodCopyOrAnEmptyWorkingStore) {
    // The state is recorded before the store opens, since opening moves the damaged file away. A
    // copy exists only in the cases that built their file through the store itself, and those all
    // saved GEMS_COUNT as 100, the value expected back below.
    GetParam().damage(path_);
    const std::string aside = path_ + ".corrupt";
    const bool damagedIsFolder = fs::is_directory(path_);
    const std::string damagedBytes = damagedIsFolder ? "" : ReadFile(path_);
    const bool hasCopy = fs::exists(path_ + ".backup");

    OpenedStore opened = OpenLogged(path_);
    EXPECT_THAT(opened.log, StartsWith("Can't open preference store '" + path_ + "': "));
    EXPECT_THAT(opened.log, HasSubstr("; moved aside to '" + aside + "'"));
    ASSERT_TRUE(fs::exists(aside));
    if (!damagedIsFolder) {
        // The comparison sits inside EXPECT_TRUE so that a failure prints the message instead of
        // kilobytes of binary data.
        EXPECT_TRUE(ReadFile(aside) == damagedBytes) << "the file moved aside differs from the damaged one";
    }

    EXPECT_EQ(opened.store->HasKey("GEMS_COUNT"), hasCopy);
    EXPECT_EQ(opened.store->GetInt("GEMS_COUNT", 0), hasCopy ? 100 : 0);
    EXPECT_EQ(opened.store->Notice().notRestored, !hasCopy);
    opened.store->SetInt("GEMS_COUNT", 5);
    EXPECT_TRUE(opened.store->Save());
    // Closes the store so that the next open reads what was saved to disk.
    opened.store.reset();

    OpenedStore reopened = OpenLogged(path_);
    // The replacement must be an ordinary store: the second open logs nothing and no longer
    // carries the notice about lost settings.
    EXPECT_EQ(reopened.log, "");
    EXPECT_EQ(reopened.store->GetInt("GEMS_COUNT", 0), 5);
    EXPECT_FALSE(reopened.store->Notice().notRestored);
}

// ---------------------------------------------------------------------------------------------
// Stores that open but would refuse or change a save are moved aside like damaged ones; a store
// holding more than the game makes is kept while its saves still work.

constexpr const char* kGameTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
// Type 0 marks an integer: the case that keeps its store reads this row back with GetInt as 3.
constexpr const char* kLevelRow = "INSERT INTO prefs VALUES('LEVEL_ID', 0, 3);";

// The patch defaults to nothing, so most cases can leave it out. The reason is only the fixed part
// of the message, which lets the detail after it vary.
struct SchemaCase {
    const char* name;
    std::string sql;
    // A part of the reason logged for moving it aside; nothing when the store is kept.
    std::optional<std::string> reason;
    // Bytes written over the file once the database is closed, at an offset.
    std::optional<std::pair<int, std::string>> patch = {};
};

void PrintTo(const SchemaCase& schema, std::ostream* out) { *out << schema.name; }

class PrefStoreSchema : public testing::TestWithParam<SchemaCase> {
protected:
    TestFolder folder_;
    std::string path_ = (folder_ / "prefs.db").string();
};

// The rejected tables could each refuse or merge ordinary saves: a strict integer column refuses
// text, NOCASE makes "level_id" and "LEVEL_ID" one key, and a unique index allows a value only
// once. The last case has a trigger too, but on a table of its own, where it can't touch
// preferences, so that store is kept.
INSTANTIATE_TEST_SUITE_P(
    Schemas, PrefStoreSchema,
    testing::Values(
        SchemaCase{"CheckRefusingText",
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, CHECK(type <> 2))"
                   " WITHOUT ROWID;" +
                       std::string(kLevelRow),
                   "the preferences table is not the game's own: "},
        SchemaCase{"StrictNumberColumn",
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value INTEGER) STRICT,"
                   " WITHOUT ROWID;" +
                       std::string(kLevelRow),
                   "the preferences table is not the game's own: "},
        SchemaCase{"CaseBlindKeys",
                   "CREATE TABLE prefs(key TEXT COLLATE NOCASE PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
                   " WITHOUT ROWID;" +
                       std::string(kLevelRow),
                   "the preferences table is not the game's own: "},
        SchemaCase{"MissingValueColumn",
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL) WITHOUT ROWID;"
                   "INSERT INTO prefs VALUES('LEVEL_ID', 0);",
                   "the preferences table is not the game's own: "},
        // Only the game's own keys trip it, so no test save could see it.
        SchemaCase{"TriggerAbortingOneKey",
                   std::string(kGameTable) + kLevelRow +
                       "CREATE TRIGGER keep_gems BEFORE INSERT ON prefs WHEN NEW.key = 'GEMS_COUNT'"
                       " BEGIN SELECT RAISE(ABORT, 'gems are kept'); END;",
                   "the preferences table has a trigger 'keep_gems': "},
        SchemaCase{"UniqueIndexOnValues",
                   std::string(kGameTable) + kLevelRow + "CREATE UNIQUE INDEX one_of_each ON prefs(value);",
                   "the preferences table has an index 'one_of_each': "},
        // A file format write version above 2 opens the file read-only.
        SchemaCase{"HeaderForbiddingWrites", std::string(kGameTable) + kLevelRow, "(the file marks itself read-only)",
                   std::pair<int, std::string>{18, "\x03"}},
        SchemaCase{"ExtraTableOfALaterVersion",
                   std::string(kGameTable) + kLevelRow +
                       "CREATE TABLE blade_stats(id INTEGER PRIMARY KEY, kills INTEGER NOT NULL CHECK(kills >= 0));"
                       "INSERT INTO blade_stats VALUES(4, 7);"
                       "CREATE TRIGGER no_negative BEFORE UPDATE ON blade_stats BEGIN SELECT RAISE(IGNORE); END;",
                   std::nullopt}),
    [](const testing::TestParamInfo<SchemaCase>& schema) { return schema.param.name; });

// Builds the database with plain SQLite, so no backup lies beside it, and opens it as the game
// would. Whether it was kept or replaced, the same four writes must then save and read back.
TEST_P(PrefStoreSchema, ReopenedStoreSeesWhatTheLastSaveWrote) {
    const SchemaCase& schema = GetParam();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, schema.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    // The patch goes in after the database is closed, because SQLite could otherwise write its own
    // header over it.
    if (schema.patch) {
        std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(schema.patch->first);
        file.write(schema.patch->second.data(), static_cast<std::streamsize>(schema.patch->second.size()));
    }
    const std::string original = ReadFile(path_);

    OpenedStore opened = OpenLogged(path_);
    const std::string aside = path_ + ".corrupt";
    if (schema.reason) {
        EXPECT_THAT(opened.log, StartsWith("Can't open preference store '" + path_ + "': "));
        EXPECT_THAT(opened.log, HasSubstr(*schema.reason));
        EXPECT_THAT(opened.log, HasSubstr("; moved aside to '" + aside + "'"));
        EXPECT_TRUE(ReadFile(aside) == original) << "the file moved aside differs from the one found";
        // With no good copy to restore, the replacement starts empty and the old row must not show
        // up.
        EXPECT_FALSE(opened.store->HasKey("LEVEL_ID"));
    } else {
        EXPECT_EQ(opened.log, "");
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_EQ(opened.store->GetInt("LEVEL_ID", 0), 3);
    }
    // These writes aim at the traps in the cases: GEMS_COUNT fires the aborting trigger,
    // "level_id" differs from LEVEL_ID only in case, and the text and the fraction don't fit a
    // strict integer column.
    opened.store->SetInt("GEMS_COUNT", 5);
    opened.store->SetString("level_id", "another key");
    opened.store->SetString("FREE_GEMS_TOKEN", "2024067");
    opened.store->SetFloat("BLOCK_SCALE", 1.3f);
    ASSERT_TRUE(opened.store->Save());
    opened.store.reset();

    OpenedStore reopened = OpenLogged(path_);
    EXPECT_EQ(reopened.log, "");
    EXPECT_EQ(reopened.store->GetInt("GEMS_COUNT", 0), 5);
    EXPECT_EQ(reopened.store->GetString("level_id", ""), "another key");
    EXPECT_EQ(reopened.store->GetString("FREE_GEMS_TOKEN", ""), "2024067");
    EXPECT_FLOAT_EQ(reopened.store->GetFloat("BLOCK_SCALE", 0.0f), 1.3f);
    // A replaced store gives the default 0. A kept one must still have 3, untouched by the write
    // to "level_id".
    EXPECT_EQ(reopened.store->GetInt("LEVEL_ID", 0), schema.reason ? 0 : 3);
    reopened.store.reset();
    if (!schema.reason) {
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // Stays -1 if the query fails or finds no row, since the callback runs only for rows
        // returned; a lost table then fails the check for 7.
        int kills = -1;
        sqlite3_exec(
            db, "SELECT kills FROM blade_stats WHERE id = 4", [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &kills, nullptr);
        sqlite3_close(db);
        EXPECT_EQ(kills, 7) << "the later version's table was lost";
    }
}

// Damages the same path twice with different filler, so the two files moved aside can be told
// apart. The second must take a new name, not overwrite the first.
TEST(DamagedPrefStoreAgain, KeepsTheFileMovedAsideBefore) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    WriteFile(path, std::string(4096, 'x'));
    // The returned store is dropped at the end of this statement, which closes it before the file
    // is overwritten.
    OpenLogged(path);
    WriteFile(path, std::string(4096, 'y'));

    OpenedStore opened = OpenLogged(path);
    EXPECT_THAT(opened.log, HasSubstr("moved aside to '" + path + ".corrupt-2'"));
    EXPECT_TRUE(ReadFile(path + ".corrupt") == std::string(4096, 'x'));
    EXPECT_TRUE(ReadFile(path + ".corrupt-2") == std::string(4096, 'y'));
}

// A plain file named data blocks the folder the path needs, so no database can be created there.
// The player still gets a store that reads back its writes, and its Save reports success although
// nothing reaches the disk.
TEST(UnusablePrefStorePath, GivesAWorkingMemoryStoreAndALogLine) {
    TestFolder folder;
    WriteFile((folder / "data").string(), "a file where the data folder should be");
    const std::string path = (folder / "data/prefs.db").string();

    OpenedStore opened = OpenLogged(path);
    EXPECT_THAT(opened.log, StartsWith("Can't open preference store '" + path + "': "));
    ASSERT_NE(opened.store, nullptr);
    opened.store->SetInt("LEVEL_ID", 3);
    EXPECT_EQ(opened.store->GetInt("LEVEL_ID", 0), 3);
    EXPECT_TRUE(opened.store->Save());
}

// ---------------------------------------------------------------------------------------------
// The facade.

TEST(PlayerPrefsFacade, UsesAMemoryStoreUntilOneIsInstalled) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    // The installed store is static and may be left from another test, so this one starts by
    // putting the facade back on a memory store.
    PlayerPrefs::Install(nullptr);
    PlayerPrefs::SetInt("LEVEL_ID", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("LEVEL_ID"), 3);

    PlayerPrefs::Install(OpenSqlitePrefStore(path));
    // Installing a store replaces the old one without copying: the LEVEL_ID set in memory is not
    // carried over.
    EXPECT_FALSE(PlayerPrefs::HasKey("LEVEL_ID"));
    PlayerPrefs::SetString("CONFIG_ETAG_V1", "W/\"abc\"");
    EXPECT_TRUE(PlayerPrefs::Save());
    // Going back to memory comes before the checks, so the file is read by a new store and the
    // facade must no longer see the key.
    PlayerPrefs::Install(nullptr);

    EXPECT_EQ(OpenSqlitePrefStore(path)->GetString("CONFIG_ETAG_V1", ""), "W/\"abc\"");
    EXPECT_EQ(PlayerPrefs::GetString("CONFIG_ETAG_V1", "none"), "none");
}

// What is still pending when the game quits reaches the file: the next start reads it.
TEST(PlayerPrefsFacade, QuittingSavesWhatIsPending) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    {
        Engine engine;
        PlayerPrefs::Install(OpenSqlitePrefStore(path));
        PlayerPrefs::SetFloat("LEVEL_SPEED", 6.5f);
        // One frame of a sixtieth of a second must not save by itself; the check after it opens a
        // second store on the file to prove that.
        engine.Step(1.0f / 60.0f);
        EXPECT_FALSE(OpenSqlitePrefStore(path)->HasKey("LEVEL_SPEED")) << "pending until the quit";
        engine.Quit();
        // Checked while the engine still exists, so it is Quit that saved, not the engine's
        // destructor.
        EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());
    }
    PlayerPrefs::Install(nullptr);
    EXPECT_FLOAT_EQ(OpenSqlitePrefStore(path)->GetFloat("LEVEL_SPEED", 0.0f), 6.5f);
}

} // namespace
} // namespace engine
