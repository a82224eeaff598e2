/*
 * Checks the once-a-day gift of gems with dates passed in by hand, so the result does not depend
 * on the real clock.
 */
#include "shop/FreeGems.h"

#include <gtest/gtest.h>

#include "engine/PlayerPrefs.h"
#include "shop/Gems.h"

namespace {

using UI::FreeGems;

// The day is not padded: 7 March 2024 is 31 + 29 + 7 = 67, and one less in 2023, which has no leap
// day.
TEST(FreeGems, DayStampIsYearThenDayOfYear) {
    EXPECT_EQ(FreeGems::DayStamp({2024, 3, 7}), "202467");
    EXPECT_EQ(FreeGems::DayStamp({2023, 3, 7}), "202366");
    EXPECT_EQ(FreeGems::DayStamp({2024, 1, 1}), "20241");
    EXPECT_EQ(FreeGems::DayStamp({2024, 12, 31}), "2024366");
}

// A refused claim leaves the balance alone; a new day's stamp allows the next 100.
TEST(FreeGems, OneClaimPerDay) {
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    UI::Gems::ResetCache();
    const std::string today = FreeGems::DayStamp({2024, 3, 7});
    EXPECT_FALSE(FreeGems::ClaimedOn(today)) << "never claimed";
    EXPECT_TRUE(FreeGems::Claim(today));
    EXPECT_EQ(UI::Gems::Count(), 100);
    EXPECT_TRUE(FreeGems::ClaimedOn(today));
    EXPECT_FALSE(FreeGems::Claim(today));
    EXPECT_EQ(UI::Gems::Count(), 100);
    EXPECT_TRUE(FreeGems::Claim(FreeGems::DayStamp({2024, 3, 8})));
    EXPECT_EQ(UI::Gems::Count(), 200);
}

} // namespace
