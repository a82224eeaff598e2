// Every hostile store the fuzzer has kept as a seed opens to a store on disk that takes a save
// and reads it back: a damaged file is moved aside, never left to lose the player's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TestFolder.h"
#include "engine/SqlitePrefStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(PrefStoreSeeds, EverySeedOpensToAStoreThatKeepsASave) {
    const fs::path seeds = fs::path(PLEXA_FUZZ_CORPUS) / "prefs";
    int tried = 0;
    for (const fs::directory_entry& seed : fs::directory_iterator(seeds)) {
        SCOPED_TRACE(seed.path().filename().string());
        const TestFolder scratch; // fresh for each seed
        const std::string path = (scratch / "prefs.db").string();
        fs::copy_file(seed.path(), path);
        {
            std::unique_ptr<IPrefStore> store = OpenSqlitePrefStore(path);
            ASSERT_NE(dynamic_cast<SqlitePrefStore*>(store.get()), nullptr) << "kept in memory: the next run loses it";
            store->SetInt("GEMS_COUNT", 250);
            ASSERT_TRUE(store->Save());
        }
        std::unique_ptr<IPrefStore> reopened = OpenSqlitePrefStore(path);
        EXPECT_EQ(reopened->GetInt("GEMS_COUNT", 0), 250);
        ++tried;
    }
    EXPECT_GE(tried, 4);
}

} // namespace
} // namespace engine
