#include "frontend/Utils/Extensions.h"

#include <gtest/gtest.h>

namespace {

TEST(Extensions, FormatWithBuildsKeysAndFileNames) {
    EXPECT_EQ(Utils::Extensions::FormatWith("LEVEL_UNLOCKED_{0}", 7), "LEVEL_UNLOCKED_7");
    EXPECT_EQ(Utils::Extensions::FormatWith("presets_v{0}.json", 1), "presets_v1.json");
    EXPECT_EQ(Utils::Extensions::FormatWith("{0}{1}", 2024, 67), "202467");
    EXPECT_EQ(Utils::Extensions::FormatWith("FR_{0}_{1}_{2}", 2024, 3, 7), "FR_2024_3_7");
    EXPECT_EQ(Utils::Extensions::FormatWith("LEVEL_SPEED: {0}", 5.3f), "LEVEL_SPEED: 5.3");
}

} // namespace
