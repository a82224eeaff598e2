// The command line as the game reads it before anything starts.
#include "app/CommandLine.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Puts a program name in front, as argv[0] is when a process starts. It goes in before the
// pointers are gathered, because inserting moves the strings; args is a copy, so the pointers stay
// good until the parser returns.
std::optional<app::CommandLine> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "plexa");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
}

// The two numbers count for accepted cases; a refused case returns before they are compared.
struct PrefCase {
    const char* pref;
    bool accepted;
    int intValue;
    float floatValue;
};

// GoogleTest finds this by its signature and names a failing case by its text instead of printing
// its bytes.
void PrintTo(const PrefCase& c, std::ostream* out) { *out << c.pref; }

class PrefValues : public ::testing::TestWithParam<PrefCase> {};

// What --pref stores is parsed once, here: main only copies the number into the store.
TEST_P(PrefValues, ANumberAFloatOrIntCantHoldIsRefusedWithItsKeyNamed) {
    const PrefCase& c = GetParam();
    std::string error;
    const std::optional<app::CommandLine> cl = Parse({"--pref", c.pref}, error);
    ASSERT_EQ(cl.has_value(), c.accepted) << error;
    if (!c.accepted) {
        EXPECT_NE(error.find("--pref LEVEL_SPEED="), std::string::npos) << error;
        return;
    }
    // An f: value leaves intValue at 0 and an i: value leaves floatValue at 0, so both fields are
    // checked in every accepted case.
    ASSERT_EQ(cl->prefs.size(), 1u);
    EXPECT_EQ(cl->prefs[0].intValue, c.intValue);
    EXPECT_EQ(cl->prefs[0].floatValue, c.floatValue);
}

// The cases sit on both sides of the limits. The largest float is about 3.403e38, so 3.4e38 fits
// and 1e39 doesn't; the smallest normal one is about 1.175e-38, so 1.2e-38 fits and 1e-39 is
// refused instead of losing digits. 1e400 and 1e-400 are beyond a double too. The lowest int is
// written as a subtraction because 2147483648 isn't an int literal.
INSTANTIATE_TEST_SUITE_P(CommandLine, PrefValues,
                         ::testing::Values(PrefCase{"LEVEL_SPEED=f:5.3", true, 0, 5.3f},
                                           PrefCase{"LEVEL_SPEED=f:-0", true, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:3.4e38", true, 0, 3.4e38f},
                                           PrefCase{"LEVEL_SPEED=f:1.2e-38", true, 0, 1.2e-38f},
                                           PrefCase{"LEVEL_SPEED=f:1e39", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:-1e39", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:1e-39", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:1e-50", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:1e-400", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:1e400", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:nan", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=f:inf", false, 0, 0.0f},
                                           PrefCase{"LEVEL_SPEED=i:-2147483648", true, -2147483647 - 1, 0.0f},
                                           PrefCase{"LEVEL_SPEED=i:2147483648", false, 0, 0.0f}));

} // namespace
