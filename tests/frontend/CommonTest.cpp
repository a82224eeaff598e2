/*
 * Checks that a progress value turns into 0 to 3 stars at the right thresholds, including values
 * outside 0 to 1 and one that is not a number.
 */
#include "frontend/Utils/Common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

struct StarCase {
    float progress;
    int stars;
};

void PrintTo(const StarCase& c, std::ostream* os) { *os << c.progress << " -> " << c.stars; }

class StarCount : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarCount, FollowsTheThresholds) {
    EXPECT_EQ(Utils::Common::GetStarCount(GetParam().progress), GetParam().stars) << GetParam().progress;
}

// Each threshold is tried just below and exactly on it: 0.2099 gives 0 and 0.21 gives 1.
INSTANTIATE_TEST_SUITE_P(Thresholds, StarCount,
                         ::testing::Values(StarCase{-0.5f, 0}, StarCase{0.0f, 0}, StarCase{0.2099f, 0},
                                           StarCase{0.21f, 1}, StarCase{0.5999f, 1}, StarCase{0.6f, 2},
                                           StarCase{0.9799f, 2}, StarCase{0.98f, 3}, StarCase{1.0f, 3},
                                           StarCase{1.5f, 3}, StarCase{NAN, 0}));

} // namespace
