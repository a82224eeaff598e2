/*
 * Checks how event parameters are built and then converted for the services. ParamsBuilder
 * collects named values in order, and ParamsExt turns a pointer to them into readable text, a list
 * of text pairs or an attribution event. A null pointer stands for an event without parameters. A
 * null value is treated differently by each conversion: the readable text leaves it blank, the
 * pairs keep it, and the attribution event refuses it with an exception.
 */
#include <optional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsManager.h"
#include "analytics/AttributionEvents.h"
#include "analytics/ParamsExt.h"
#include "common/LogCapture.h"

namespace {

using Analytics::Params;
using Analytics::ParamsExt;
using platform::analytics::ProductAnalyticsParameter;
using ::testing::ElementsAre;
using Builder = AnalyticsManager::ParamsBuilder;

struct PrettyCase {
    const char* name;
    std::optional<Params> params;
    std::string text;
};

// GoogleTest finds this through the namespace of PrettyCase and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const PrettyCase& c, std::ostream* os) { *os << c.name; }

class PrettyStringTest : public ::testing::TestWithParam<PrettyCase> {};

TEST_P(PrettyStringTest, ShowsEachEntryBetweenBraces) {
    const PrettyCase& c = GetParam();
    // An absent optional becomes a null pointer, so "null" and the "{}" of empty parameters are
    // separate cases.
    EXPECT_EQ(ParamsExt::ToPrettyString(c.params ? &*c.params : nullptr), c.text);
}

// Entries are parted by two spaces, and a null leaves nothing after its equals sign. The lambda
// names each test after its case, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, PrettyStringTest,
    ::testing::Values(PrettyCase{"Null", std::nullopt, "null"}, PrettyCase{"Empty", Params(), "{}"},
                      PrettyCase{"OneEntry", Builder().WithParam("track_id", 5).Build(), "{ track_id=5 }"},
                      PrettyCase{"EachKind",
                                 Builder()
                                     .WithParam("result", "win")
                                     .WithParam("connection", false)
                                     .WithParam("progress", -3)
                                     .WithParam("placement", nullptr)
                                     .Build(),
                                 "{ result=win  connection=False  progress=-3  placement= }"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ParamsExtTest, AnalyticsParamsAreTextPairsInOrderWithNullKept) {
    EXPECT_EQ(ParamsExt::ToAnalyticsParams(nullptr), std::nullopt);
    const Params empty;
    // Empty parameters give the same result as none, not an empty list.
    EXPECT_EQ(ParamsExt::ToAnalyticsParams(&empty), std::nullopt);

    const Params params =
        Builder().WithParam("total", 12).WithParam("connection", true).WithParam("skin_name", nullptr).Build();
    EXPECT_THAT(ParamsExt::ToAnalyticsParams(&params).value(),
                ElementsAre(ProductAnalyticsParameter{"total", "12"}, ProductAnalyticsParameter{"connection", "True"},
                            ProductAnalyticsParameter{"skin_name", std::nullopt}));
}

TEST(ParamsExtTest, AttributionEventCarriesTheTokenAndTextPartnerParameters) {
    const Params params = Builder().WithParam("track_id", 5).WithParam("connection", true).Build();
    const auto tokened = ParamsExt::ToAttributionEvent(&params, "main_track_selected");
    ASSERT_TRUE(tokened);
    // A name with an entry in Tokens() is replaced by its token; "new_session" below is passed on
    // as its own token.
    EXPECT_EQ(tokened->token(), Analytics::AttributionEvents::Tokens().at("main_track_selected"));
    EXPECT_THAT(tokened->partnerParameters(),
                ElementsAre(std::pair<std::string, std::string>{"track_id", "5"},
                            std::pair<std::string, std::string>{"connection", "True"}));

    const auto untokened = ParamsExt::ToAttributionEvent(nullptr, "new_session");
    ASSERT_TRUE(untokened);
    EXPECT_EQ(untokened->token(), "new_session");
    EXPECT_TRUE(untokened->partnerParameters().empty());

    // An empty event name gives no event at all, even with valid parameters.
    EXPECT_EQ(ParamsExt::ToAttributionEvent(&params, ""), std::nullopt);

    const Params withNull = Builder().WithParam("placement", nullptr).Build();
    EXPECT_THROW(static_cast<void>(ParamsExt::ToAttributionEvent(&withNull, "video_ads_watch")), std::invalid_argument);
}

// track_id is given as 3 and then as 4: two entries remain, track_id is still first with 3, and
// the repeat is logged without throwing.
TEST(ParamsBuilderTest, KeepsTheOrderGivenAndTheFirstValueOfANameGivenTwice) {
    LogCapture::Take();
    const Params params = Builder().WithParam("track_id", 3).WithParam("direction", 1).WithParam("track_id", 4).Build();

    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params.begin()->name, "track_id");
    EXPECT_EQ(*params.Find("track_id"), platform::analytics::Value(3));
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("Dictionary: Can't add parameter 'track_id' twice to one event; the first value stays"));
}

// A literal decays to a pointer, which converts to bool more readily than to std::string, so
// "weapon" could end up as true if the builder did not treat literals as text.
TEST(ParamsBuilderTest, TextLiteralsStayText) {
    const Params params = Builder().WithParam("skin_type", "weapon").Build();
    EXPECT_EQ(*params.Find("skin_type"), platform::analytics::Value(std::string("weapon")));
}

} // namespace
