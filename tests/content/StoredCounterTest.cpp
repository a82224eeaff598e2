// The counts the game keeps in the store, read and counted up.
#include "content/StoredCounter.h"

#include <gtest/gtest.h>

#include "engine/PlayerPrefs.h"

namespace {

// Each row gives what the store holds, what Read must return and what Increment must leave behind.
// A stored -1 reads as 0, so counting up gives 1; at kMax both stay at kMax.
TEST(StoredCounter, AStoredCountOutsideItsRangeReadsAsItsNearerEndAndCountsUpWithoutWrapping) {
    constexpr std::int32_t kMax = StoredCounter::kMax;
    const struct {
        std::int32_t stored;
        std::int32_t read;
        std::int32_t counted;
    } cases[] = {
        {0, 0, 1},
        {41, 41, 42},
        {-1, 0, 1},
        {-2147483647 - 1, 0, 1},
        {kMax - 1, kMax - 1, kMax},
        {kMax, kMax, kMax},
    };
    for (const auto& c : cases) {
        // A fresh store for each row, since Increment writes its result back under the same key.
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        engine::PlayerPrefs::SetInt("TOTAL_OPEN", c.stored);
        EXPECT_EQ(StoredCounter::Read("TOTAL_OPEN"), c.read) << c.stored;
        EXPECT_EQ(StoredCounter::Increment("TOTAL_OPEN"), c.counted) << c.stored;
        // The fallback of -1 matches no expected count, so a key that was never written fails
        // here.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("TOTAL_OPEN", -1), c.counted) << c.stored;
    }
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    EXPECT_EQ(StoredCounter::Read("TOTAL_OPEN", 1), 1) << "nothing stored";
    EXPECT_EQ(StoredCounter::Increment("TOTAL_OPEN", 1), 2);
}

} // namespace
