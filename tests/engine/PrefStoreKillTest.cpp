// The preference store under kills: a writer killed at random moments never costs a later run
// its last whole save.
#include "common/LogCapture.h"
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

struct OpenedStore {
    std::unique_ptr<IPrefStore> store;
    std::string log;
};

OpenedStore OpenLogged(const std::string& path) {
    LogCapture::Take();
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    std::string text;
    for (const std::string& line : LogCapture::Take()) text += line + "\n";
    return {std::move(store), text};
}

// ---------------------------------------------------------------------------------------------
// Kills: a writer process saves whole generations and is killed at random moments; every later
// run must see one whole generation, at least the last one whose Save returned.

constexpr int kGenerationKeys = 50;

std::string ScoreKey(int index) { return "LEVEL_SCORE_" + std::to_string(index); }

std::string NoteKey(int index) { return "LEVEL_NOTE_" + std::to_string(index); }

std::string GenerationName(int generation) { return "generation " + std::to_string(generation); }

// Long enough that one generation spans several database pages, so that a kill can land
// between the writes of two of them.
std::string GenerationNote(int generation) {
    std::string note = GenerationName(generation);
    note.resize(400, '.');
    return note;
}

// Runs in the forked writer: no test macros here, and it leaves with _exit only.
[[noreturn]] void WriteGenerationsUntilKilled(const std::string& path, int reportFd) {
    std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
    int generation = store->GetInt("GENERATION", 0);
    // A writer whose test died must not run on forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        ++generation;
        for (int index = 0; index < kGenerationKeys; ++index) {
            store->SetInt(ScoreKey(index), generation);
            store->SetString(NoteKey(index), GenerationNote(generation));
        }
        store->SetInt("GENERATION", generation);
        store->SetFloat("GENERATION_F", static_cast<float>(generation));
        store->SetString("GENERATION_NAME", GenerationName(generation));
        if (generation % 2 == 1) {
            store->SetInt("ODD_GENERATION", 1);
        } else {
            store->DeleteKey("ODD_GENERATION");
        }
        if (!store->Save()) {
            _exit(3);
        }
        if (write(reportFd, &generation, sizeof generation) != static_cast<ssize_t>(sizeof generation)) {
            _exit(4);
        }
    }
    _exit(0);
}

testing::AssertionResult IsWholeGeneration(const IPrefStore& store, int generation) {
    const bool saved = generation > 0;
    for (int index = 0; index < kGenerationKeys; ++index) {
        if (store.HasKey(ScoreKey(index)) != saved || store.GetInt(ScoreKey(index), 0) != generation) {
            return testing::AssertionFailure() << ScoreKey(index) << " = " << store.GetInt(ScoreKey(index), -1)
                                               << " in generation " << generation;
        }
        if (store.GetString(NoteKey(index), "") != (saved ? GenerationNote(generation) : "")) {
            return testing::AssertionFailure() << NoteKey(index) << " = '" << store.GetString(NoteKey(index), "")
                                               << "' in generation " << generation;
        }
    }
    if (saved && store.GetString("GENERATION_NAME", "") != GenerationName(generation)) {
        return testing::AssertionFailure() << "GENERATION_NAME = '" << store.GetString("GENERATION_NAME", "")
                                           << "' in generation " << generation;
    }
    if (store.GetFloat("GENERATION_F", 0.0f) != static_cast<float>(generation)) {
        return testing::AssertionFailure() << "GENERATION_F = " << store.GetFloat("GENERATION_F", 0.0f)
                                           << " in generation " << generation;
    }
    if (store.HasKey("ODD_GENERATION") != (generation % 2 == 1)) {
        return testing::AssertionFailure() << "ODD_GENERATION wrong in generation " << generation;
    }
    return testing::AssertionSuccess();
}

TEST(SqlitePrefStoreKill, EveryRunAfterAKillSeesTheLastWholeSaveOrTheOneBeingWritten) {
    constexpr int kKills = 200;
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> killAfterUs(0, 25000);

    int seen = 0;
    int killsAfterASave = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t writer = fork();
        ASSERT_NE(writer, -1);
        if (writer == 0) {
            close(report[0]);
            WriteGenerationsUntilKilled(path, report[1]);
        }
        close(report[1]);
        int lastSaved = seen;
        int reported = 0;
        // Every other kill waits for the writer's first save, so that a slow machine (a
        // sanitizer build, a busy CI runner) still kills mostly in the middle of saves; the
        // others may land anywhere, the opening included.
        if (round % 2 == 0 && read(report[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported))
            lastSaved = reported;
        usleep(static_cast<useconds_t>(killAfterUs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);

        while (read(report[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported)) {
            lastSaved = reported;
        }
        close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);

        OpenedStore reopened = OpenLogged(path);
        ASSERT_EQ(reopened.log, "");
        ASSERT_FALSE(fs::exists(path + ".corrupt"));
        const int generation = reopened.store->GetInt("GENERATION", 0);
        ASSERT_TRUE(IsWholeGeneration(*reopened.store, generation));
        ASSERT_TRUE(generation == lastSaved || generation == lastSaved + 1)
            << "saw generation " << generation << " after generation " << lastSaved << " was saved";
        killsAfterASave += generation > seen ? 1 : 0;
        seen = generation;
    }
    // Most writers must get to save before their kill, or the test shows little.
    EXPECT_GE(killsAfterASave, kKills / 2);
}

} // namespace
} // namespace engine
