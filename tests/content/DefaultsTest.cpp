/*
 * Checks that the tuning table is consistent in itself and that a lookup by key finds its rows and
 * nothing else.
 */
#include "content/Defaults.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Defaults, EveryTuningRowIsDistinctAndItsDefaultLiesInItsRange) {
    std::set<std::string_view> keys;
    for (const Defaults::TuningValue& row : Defaults::Tuning) {
        // insert reports false for a key already in the set, which exposes a duplicate row.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " twice";
        // The range can't be empty, though a default may sit on either bound.
        EXPECT_LT(row.min, row.max) << row.key;
        EXPECT_GE(row.defaultValue, row.min) << row.key;
        EXPECT_LE(row.defaultValue, row.max) << row.key;
    }
}

TEST(Defaults, FindTuningGivesTheRowOfATuningKeyOnly) {
    const Defaults::TuningValue* depth = Defaults::FindTuning("LEVEL_RENDER_DEPTH");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->max, 500.0f);
    EXPECT_EQ(depth->defaultValue, Defaults::LEVEL_RENDER_DEPTH);
    // A stored preference that isn't a tuning value must give null.
    EXPECT_EQ(Defaults::FindTuning(Prefs::GEMS_COUNT_I), nullptr);
}

} // namespace
