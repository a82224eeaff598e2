#include "shop/FreeGems.h"

#include <gtest/gtest.h>

#include "content/Prefs.h"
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

// The clock moved back and forth between starts: only a day later than the last gift gives one.
TEST(FreeGems, AClockMovedBackGivesNothingUntilTheDayAfterTheLastGift) {
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    UI::Gems::ResetCache();
    const platform::Device::CalendarDate starts[] = {{2024, 3, 7}, {2024, 3, 6}, {2024, 3, 7}, {2024, 3, 6}, {2024, 3, 8}, {2024, 3, 5}, {2024, 3, 8}, {2024, 3, 9}};
    int gifts = 0;
    for (const auto& date : starts) gifts += FreeGems::Claim(FreeGems::DayStamp(date)) ? 1 : 0;
    EXPECT_EQ(gifts, 3) << "7, 8 and 9 March";
    EXPECT_EQ(UI::Gems::Count(), 300);
    EXPECT_EQ(engine::PlayerPrefs::GetString(Prefs::FREE_GEMS_TOKEN_S, ""), "202469");
}

TEST(FreeGems, DaysCompareAsDatesNotAsText) {
    const struct {
        const char* stored; // the last gift's stamp; empty: none
        const char* today;
        bool claimed;
    } cases[] = {
        {"", "202467", false},
        {"202467", "202467", true},
        {"2024100", "20249", true}, // as text "20249" comes later
        {"20249", "2024100", false},
        {"2024366", "20251", false}, // a new year
        {"20251", "2024366", true}, // back across the new year
        {"not a day", "202467", false}, // an unreadable last gift counts as none
        {"2024400", "202467", false},
        {"202467", "", true}, // an unreadable today gives nothing
        {"202467", "-2024", true},
    };
    for (const auto& c : cases) {
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        if (*c.stored) engine::PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, c.stored);
        EXPECT_EQ(FreeGems::ClaimedOn(c.today), c.claimed) << c.stored << " then " << c.today;
    }
}

} // namespace
