// What the player keeps when the preference store meets a hostile or damaged file, or a full
// disk: the wallet, a best score and a setting come back, or the player is told.
#include "FullDisk.h"
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/SqlitePrefStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace engine {
namespace {

namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;
using testing::HasSubstr;
using testing::StartsWith;

// The store's table written by hand, without the mark. One test expects a database with just this
// to be taken over, another that the same table under a foreign application id is turned away.
constexpr const char* kGameTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";

// Taking the lines also empties the capture, so a bare LogCapture::Take() before a step leaves
// just that step's lines for this to return.
std::string Logged() {
    std::string text;
    for (const std::string& line : LogCapture::Take()) {
        // Drops the prefix up to the first ": " so that tests can compare how a message starts.
        // Each captured line has to contain one.
        text += line.substr(line.find(": ") + 2) + "\n";
    }
    return text;
}

void Exec(sqlite3* db, const std::string& sql) {
    // A failed ASSERT here leaves Exec alone: the failure is recorded, but the caller goes on with
    // its next statement.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// A database the test writes by hand, closed when the callback returns.
void WithDatabase(const std::string& path, const std::function<void(sqlite3*)>& use) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    use(db);
    sqlite3_close(db);
}

std::int64_t ApplicationId(const std::string& path) {
    // Stays -1 if the query gives no row, which differs from the 0 SQLite reports for a database
    // without a mark.
    std::int64_t id = -1;
    WithDatabase(path, [&id](sqlite3* db) {
        sqlite3_exec(
            db, "PRAGMA application_id", [](void* out, int, char** values, char**) {
                *static_cast<std::int64_t*>(out) = std::stoll(values[0]);
                return 0;
            },
            &id, nullptr);
    });
    return id;
}

std::string Garbage() {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string bytes(8192, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// The player's progress, saved twice: the last good copy must follow every save, not only the
// opening.
void SaveProgress(const std::string& path) {
    // The store closes when this returns, so the damage done next meets files that nobody has
    // open.
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    // A last good copy made at the first save and not renewed would bring back 40, and
    // HoldsProgress wants 100.
    store->SetInt("GEMS_COUNT", 40);
    ASSERT_TRUE(store->Save());
    store->SetInt("GEMS_COUNT", 100);
    store->SetInt("LEVEL_SCORE_3", 290);
    store->SetFloat("BLOCK_SCALE", 1.3f);
    ASSERT_TRUE(store->Save());
}

testing::AssertionResult HoldsProgress(const IPrefStore& store) {
    // None of the fallbacks equals an expected value, so a missing key counts as lost. The message
    // uses -1 instead, to tell a missing key from a stored 0.
    if (store.GetInt("GEMS_COUNT", 0) != 100 || store.GetInt("LEVEL_SCORE_3", 0) != 290 ||
        store.GetFloat("BLOCK_SCALE", 0.0f) != 1.3f) {
        return testing::AssertionFailure() << "wallet " << store.GetInt("GEMS_COUNT", -1) << ", best score "
                                           << store.GetInt("LEVEL_SCORE_3", -1) << ", block scale "
                                           << store.GetFloat("BLOCK_SCALE", -1.0f);
    }
    return testing::AssertionSuccess();
}

// Another database's log, copied while that database still has it open: a write-ahead log
// holding all of it, or a hot rollback journal of a change it was making to every page.
std::string OtherDatabasesLog(const TestFolder& folder, std::string_view suffix) {
    const std::string other = (folder / "other.db").string();
    const bool wal = suffix == "-wal";
    std::string log;
    WithDatabase(other, [&](sqlite3* db) {
        Exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        // 500 rows of 200 digits are about 100,000 bytes, some 25 pages of 4096. That is far more
        // than a cache of one page holds, and well below the 1000 pages at which SQLite by default
        // moves a write-ahead log into its database.
        Exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                 " INSERT INTO notes SELECT i, printf('%0200d', i) FROM n;");
        if (!wal) {
            // The schema changes first, so the journal holds page 1; a cache too small for the
            // change makes the journal reach the disk, synced and hot.
            Exec(db, "PRAGMA cache_size=1; BEGIN; CREATE TABLE extra(x); UPDATE notes SET text = 'x' || text;");
        }
        // Has to be read inside the callback: the rollback removes the journal, and closing the
        // last connection removes the write-ahead log.
        log = ReadFile(other + std::string(suffix));
        if (!wal) {
            Exec(db, "ROLLBACK");
        }
    });
    fs::remove(other);
    return log;
}

struct RecoveryCase {
    const char* name;
    // Runs once SaveProgress has written and closed the store at path; the folder is there for
    // scratch files.
    std::function<void(const TestFolder& folder, const std::string& path)> damage;
    // A part of the log line; where the damaged file or log is kept.
    const char* logged;
    const char* keptAs;
};

// GoogleTest finds this by the argument's type and shows the name where it would otherwise print
// the raw bytes of the struct.
void PrintTo(const RecoveryCase& recovery, std::ostream* out) { *out << recovery.name; }

class PrefStoreRecovery : public testing::TestWithParam<RecoveryCase> {
protected:
    // Must be declared before path_, which is built from it: members are initialised in the order
    // of their declaration.
    TestFolder folder_;
    std::string path_ = (folder_ / "prefs.db").string();
};

// In the first two rows the store is whole and the log beside it is foreign, so the log is what
// gets put aside, as prefs.db-wal.corrupt or prefs.db-journal.corrupt. In the others it is the
// store file itself, as prefs.db.corrupt, and the progress has to come from the copy.
INSTANTIATE_TEST_SUITE_P(
    Damages, PrefStoreRecovery,
    testing::Values(
        RecoveryCase{"AnotherDatabasesWriteAheadLog",
                     [](const TestFolder& folder, const std::string& path) {
                         WriteFile(path + "-wal", OtherDatabasesLog(folder, "-wal"));
                     },
                     "Can't replay the log beside preference store", "-wal.corrupt"},
        RecoveryCase{"AnotherDatabasesHotJournal",
                     [](const TestFolder& folder, const std::string& path) {
                         WriteFile(path + "-journal", OtherDatabasesLog(folder, "-journal"));
                     },
                     "Can't replay the log beside preference store", "-journal.corrupt"},
        RecoveryCase{"GarbageInItsPlace", [](const TestFolder&, const std::string& path) { WriteFile(path, Garbage()); },
                     "; restored the last good copy", ".corrupt"},
        RecoveryCase{"TruncatedInHalf",
                     [](const TestFolder&, const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); },
                     "; restored the last good copy", ".corrupt"},
        // Our table, even our keys, but not our file.
        RecoveryCase{"AnotherProgramsDatabaseInItsPlace",
                     [](const TestFolder&, const std::string& path) {
                         // Without this the statements would run on the player's own store, where
                         // the table already exists.
                         fs::remove(path);
                         WithDatabase(path, [](sqlite3* db) {
                             // The 999999 gems must not reach the wallet: the test accepts 100 and
                             // nothing else.
                             Exec(db, std::string("PRAGMA application_id = 42;") + kGameTable +
                                          "INSERT INTO prefs VALUES('GEMS_COUNT', 0, 999999);");
                         });
                     },
                     "it is another program's database (application id 42)", ".corrupt"},
        RecoveryCase{"MarkedStoreWithoutItsTable",
                     [](const TestFolder&, const std::string& path) {
                         // Dropping the table leaves the application id in the file's header, so
                         // the store still looks like the game's own.
                         WithDatabase(path, [](sqlite3* db) { Exec(db, "DROP TABLE prefs"); });
                     },
                     "it carries the game's mark but no preferences table", ".corrupt"}),
    [](const testing::TestParamInfo<RecoveryCase>& recovery) { return recovery.param.name; });

TEST_P(PrefStoreRecovery, ThePlayersProgressComesBackWithALogLineAndNoMessage) {
    SaveProgress(path_);
    GetParam().damage(folder_, path_);
    const std::string kept = path_ + GetParam().keptAs;

    LogCapture::Take();
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path_);
    const std::string log = Logged();
    EXPECT_THAT(log, StartsWith("Can't "));
    EXPECT_THAT(log, HasSubstr(GetParam().logged));
    EXPECT_TRUE(HoldsProgress(*store));
    // Nothing was lost, so the log has a line but the player gets no message.
    EXPECT_FALSE(store->Notice().notRestored);
    EXPECT_TRUE(fs::exists(kept)) << "what was found is kept as " << kept;

    // The restored store must also be usable. It is changed, saved and closed, and the second
    // opening has to be silent, which shows that the damage was dealt with once and for all. The
    // 290 beside the new 150 shows that the restored values are in the file and not just in
    // memory.
    store->SetInt("GEMS_COUNT", 150);
    ASSERT_TRUE(store->Save());
    store.reset();
    LogCapture::Take();
    std::unique_ptr<IPrefStore> reopened = OpenSqlitePrefStore(path_);
    EXPECT_EQ(Logged(), "");
    EXPECT_EQ(reopened->GetInt("GEMS_COUNT", 0), 150);
    EXPECT_EQ(reopened->GetInt("LEVEL_SCORE_3", 0), 290);
}

// When the copy is gone too, the store starts empty and the player hears of it once.
TEST(PrefStoreRecoveryWithoutACopy, StartsEmptyAndTellsThePlayer) {
    struct CopyCase {
        const char* name;
        std::function<void(const std::string& copy)> spoil;
        const char* logged;
    };
    const CopyCase cases[] = {
        {"no copy", [](const std::string& copy) { fs::remove(copy); }, "no good copy to restore: there is none"},
        {"a garbage copy", [](const std::string& copy) { WriteFile(copy, Garbage()); }, "no good copy to restore: '"},
    };
    for (const CopyCase& copyCase : cases) {
        SCOPED_TRACE(copyCase.name);
        TestFolder folder;
        const std::string path = (folder / "prefs.db").string();
        SaveProgress(path);
        WriteFile(path, Garbage());
        // Comes after SaveProgress, since a save renews the copy and would undo this.
        copyCase.spoil(path + SqlitePrefStore::kBackupSuffix);

        LogCapture::Take();
        std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
        EXPECT_THAT(Logged(), HasSubstr(copyCase.logged));
        // Asks for the key and not its value, because a wallet of 0 could also be a stored one.
        EXPECT_FALSE(store->HasKey("GEMS_COUNT"));
        EXPECT_TRUE(store->Notice().notRestored);
        store->SetInt("GEMS_COUNT", 5);
        ASSERT_TRUE(store->Save());
        // Closes the store before it is opened again; the notice must be gone then, and the 5 gems
        // must be there.
        store.reset();
        std::unique_ptr<IPrefStore> reopened = OpenSqlitePrefStore(path);
        EXPECT_FALSE(reopened->Notice().notRestored);
        EXPECT_EQ(reopened->GetInt("GEMS_COUNT", 0), 5);
    }
}

TEST(PrefStoreMark, TheStoreAndItsCopyCarryTheGamesMarkAndAnEarlierUnmarkedStoreIsKept) {
    TestFolder folder;
    const std::string fresh = (folder / "fresh.db").string();
    SaveProgress(fresh);
    EXPECT_EQ(ApplicationId(fresh), SqlitePrefStore::kApplicationId);
    EXPECT_EQ(ApplicationId(fresh + SqlitePrefStore::kBackupSuffix), SqlitePrefStore::kApplicationId);

    const std::string earlier = (folder / "earlier.db").string();
    // Sets no application id, so the file carries SQLite's default of 0 and is told from a foreign
    // database by that.
    WithDatabase(earlier, [](sqlite3* db) { Exec(db, std::string(kGameTable) + "INSERT INTO prefs VALUES('GEMS_COUNT', 0, 100);"); });
    LogCapture::Take();
    // The temporary store is closed at the end of this statement. The mark checked below was
    // therefore written by opening the file, as the test itself saves nothing.
    EXPECT_EQ(OpenSqlitePrefStore(earlier)->GetInt("GEMS_COUNT", 0), 100);
    EXPECT_EQ(Logged(), "");
    EXPECT_EQ(ApplicationId(earlier), SqlitePrefStore::kApplicationId);
}

// ---------------------------------------------------------------------------------------------
// A full disk: nothing in memory goes until it is saved, and the player is told meanwhile.

struct RetryCase {
    const char* name;
    // The one step that must get the waiting change to disk once there is space. The first case
    // calls Save itself; the other two leave that to the engine.
    std::function<void(Engine&)> retry;
};

void PrintTo(const RetryCase& retry, std::ostream* out) { *out << retry.name; }

class FullDiskSave : public testing::TestWithParam<RetryCase> {
protected:
    // PlayerPrefs is global and would keep a store on this test's files. This runs before the
    // members are destroyed, and also when an ASSERT ends the test early.
    void TearDown() override { PlayerPrefs::Install(nullptr); }

    TestFolder folder_;
    std::string path_ = (folder_ / "prefs.db").string();
    // In place before the test body opens its store, as a database opened earlier would go around
    // it.
    FullDisk disk_;
};

INSTANTIATE_TEST_SUITE_P(RetryPoints, FullDiskSave,
                         testing::Values(RetryCase{"NextChange",
                                                   [](Engine&) {
                                                       PlayerPrefs::SetInt("LEVEL_ID", 2);
                                                       EXPECT_TRUE(PlayerPrefs::Save());
                                                   }},
                                         RetryCase{"NextSceneChange", [](Engine& engine) { engine.LoadScene("Next", LoadSceneMode::Single); }},
                                         RetryCase{"Quit", [](Engine& engine) { engine.Quit(); }}),
                         [](const testing::TestParamInfo<RetryCase>& retry) { return retry.param.name; });

TEST_P(FullDiskSave, AFailedSaveStaysPendingIsShownAndIsTriedAgain) {
    Engine engine;
    // The scene can be empty, as it is the change of scene that sets off a save.
    engine.RegisterScene("Next", [](Scene&) {});
    PlayerPrefs::Install(OpenSqlitePrefStore(path_));
    PlayerPrefs::SetInt("GEMS_COUNT", 100);
    // Puts 100 on disk while there is space, so a lost retry shows up as 100 instead of 200 at the
    // end.
    ASSERT_TRUE(PlayerPrefs::Save());

    disk_.SetFull(true);
    PlayerPrefs::SetInt("GEMS_COUNT", 200); // a run's +100 gems
    LogCapture::Take();
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_THAT(Logged(), StartsWith("Can't save preference store '" + path_ + "': "));
    EXPECT_TRUE(PlayerPrefs::Notice().storageFull);
    // Still full: a scene change tries, fails and drops nothing.
    engine.LoadScene("Next", LoadSceneMode::Single);
    // Shows that the save failed on refused writes and not for some other reason.
    EXPECT_GT(disk_.refusedWrites(), 0);
    EXPECT_TRUE(PlayerPrefs::Notice().storageFull);
    EXPECT_TRUE(PlayerPrefs::Store().HasPendingChanges());
    EXPECT_EQ(PlayerPrefs::GetInt("GEMS_COUNT"), 200);

    disk_.SetFull(false);
    // NextSceneChange loads the same scene a second time, so the save may not depend on the scene
    // being a new one.
    GetParam().retry(engine);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());
    EXPECT_FALSE(PlayerPrefs::Notice().storageFull);
    // Gives up the installed store, so that the last check reads the 200 from the file and not
    // from memory.
    PlayerPrefs::Install(nullptr);
    EXPECT_EQ(OpenSqlitePrefStore(path_)->GetInt("GEMS_COUNT", 0), 200);
}

TEST(FullDiskOpen, TheStoreOpensWithWhatIsSavedAndItsCopyCatchesUpOnceSpaceIsBack) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    SaveProgress(path);
    // Made after SaveProgress, whose writes must succeed, and before the store, so that it is
    // destroyed after it.
    FullDisk disk;
    disk.SetFull(true);

    LogCapture::Take();
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    // Opening tries to renew the copy and can't. That costs a log line but not the values, which
    // can still be read.
    EXPECT_THAT(Logged(), StartsWith("Can't keep a last good copy of preference store '" + path + "'"));
    EXPECT_TRUE(HoldsProgress(*store));
    store->SetInt("GEMS_COUNT", 200);
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->Notice().storageFull);

    disk.SetFull(false);
    // No new change is made here: the 200 left over from the failed save has to go out by itself.
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(store->Notice().storageFull);
    store.reset();
    // With the store ruined the value can come from the copy alone. One last renewed before the
    // disk filled up would give 100.
    WriteFile(path, Garbage());
    std::unique_ptr<IPrefStore> restored = OpenSqlitePrefStore(path);
    EXPECT_EQ(restored->GetInt("GEMS_COUNT", 0), 200) << "the copy missed the save made once space was back";
}

} // namespace
} // namespace engine
