/*
 * Checks the lookup from event names to attribution tokens: names with a token in the shipped
 * settings, names with none, and settings whose tokens are missing or of the wrong length. The
 * last case builds its own table with TokensFrom, so the shipped values don't affect it.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AttributionEvents.h"
#include "common/LogCapture.h"
#include "platform/Settings.h"

namespace {

using Analytics::AttributionEvents;
using ::testing::Contains;

TEST(AttributionEventsTest, EveryNamedEventHasItsSixCharacterTokenFromTheShippedSettings) {
    const auto& tokens = AttributionEvents::Tokens();
    // Unusable tokens are left out of the table, so equal sizes show that no name was skipped.
    ASSERT_EQ(tokens.size(), AttributionEvents::EVENT_NAMES.size());
    for (const std::string_view name : AttributionEvents::EVENT_NAMES) {
        const std::string expected = platform::Settings::Shipped().AttributionEventToken(name);
        EXPECT_EQ(expected.size(), 6u) << name;
        EXPECT_EQ(AttributionEvents::FromEventName(name), expected) << name;
    }
}

TEST(AttributionEventsTest, AnEventWithoutATokenKeepsItsName) {
    for (const char* name : {"new_session", "rate_us", "video_ads_available", "level_start", ""}) {
        EXPECT_EQ(AttributionEvents::FromEventName(name), name);
    }
}

TEST(AttributionEventsTest, MissingAndMisshapenTokensAreLeftOutAndLogged) {
    // Takes what was logged earlier, so the failures counted below come from this table alone.
    LogCapture::Take();
    const auto settings = platform::Settings::Parse("analytics.attribution.token.skin_unlock = k3v9qa\n"
                                                    "analytics.attribution.token.LevelFail = toolong7\n",
                                                    "test.ini");
    const auto tokens = AttributionEvents::TokensFrom(settings);

    EXPECT_EQ(tokens, (AttributionEvents::TokenMap{{"skin_unlock", "k3v9qa"}}));
    const auto failures = LogCapture::TakeFailures();
    // Only skin_unlock is usable. LevelFail has 8 characters and the other names have no entry,
    // which makes one failure for each name but one.
    EXPECT_EQ(failures.size(), AttributionEvents::EVENT_NAMES.size() - 1);
    EXPECT_THAT(failures, Contains("AttributionEvents: Can't use 'toolong7' as the attribution token of 'LevelFail': "
                                   "it is not 6 characters"));
    EXPECT_THAT(failures, Contains("AttributionEvents: Can't find the attribution token of 'LevelStart' in the settings"));
}

} // namespace
