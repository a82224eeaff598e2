/*
 * Pins down the text Logging::Format gives for kinds of argument, placeholder layouts, broken
 * templates and number formats. Most tests build rows of actual and expected text and hand them to
 * ExpectAll; the Format calls have run by then, so the check is a plain string comparison. Two
 * local types try arguments the formatter can't know beforehand: an enum with no text form of its
 * own and a struct that brings an AppendText overload. The last test uses FormatTo, which adds to
 * a string the caller owns.
 */
#include "diagnostics/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using Logging::Format;

// Has no AppendText, so it prints as its number: Lane::Right gives "2".
enum class Lane {
    Left = 0,
    Middle = 1,
    Right = 2
};

struct Blade {
    int id;
};
// Must stay in the same namespace as Blade: the formatter's header comes before it, so a template
// there can find it through argument-dependent lookup alone.
void AppendText(std::string& out, const Blade& blade) { out.append("Blade#").append(std::to_string(blade.id)); }

struct Case {
    std::string actual;
    std::string expected;
};

// EXPECT_EQ doesn't stop the loop, so one run shows all the wrong rows; the row number in the
// message counts from 0.
void ExpectAll(std::initializer_list<Case> cases) {
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << "row " << row;
        ++row;
    }
}

TEST(Format, TextFormsOfIntegersBoolsAndText) {
    const char* noText = nullptr;
    const std::string title = "Neon Drive";
    // The two 64-bit limits would break a formatter that negates the value or goes through a
    // signed type. An unsigned char is a number here while a char is a letter, and a null text
    // pointer prints as nothing.
    ExpectAll({
        {Format("LEVEL_SCORE_{0}", 12), "LEVEL_SCORE_12"},
        {Format("{0}", -7), "-7"},
        {Format("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Format("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Format("{0}", static_cast<unsigned char>(200)), "200"},
        {Format("{0}/{1}", true, false), "True/False"},
        {Format("{0}", 'x'), "x"},
        {Format("[{0}]", noText), "[]"},
        {Format("{0}: {1}", title, std::string_view("hard")), "Neon Drive: hard"},
        {Format("{0}", Lane::Right), "2"},
        {Format("{0}", Blade{7}), "Blade#7"},
    });
}

TEST(Format, RealsUseTheShortestRoundTripText) {
    // The text is the shortest that reads back as the same value in its own type: 0.3f needs one
    // digit, the double 0.1 + 0.2 needs seventeen. Size alone doesn't decide on the exponent form:
    // 1e7f has one significant digit and becomes 1E+07, while the larger 16777216.0f needs all its
    // eight digits and stays plain.
    ExpectAll({
        {Format("{0}", 0.3f), "0.3"},
        {Format("{0}", 5.0f), "5"},
        {Format("{0}", 35.5f), "35.5"},
        {Format("{0}", 1.6f), "1.6"},
        {Format("{0}", 0.1 + 0.2), "0.30000000000000004"},
        {Format("{0}", -2.5), "-2.5"},
        {Format("{0}", 0.0), "0"},
        {Format("{0}", -0.0), "-0"},
        {Format("{0}", 1e14), "100000000000000"},
        {Format("{0}", 1e15), "1E+15"},
        {Format("{0}", 1e300), "1E+300"},
        {Format("{0}", 16777216.0f), "16777216"},
        {Format("{0}", 1e7f), "1E+07"},
        {Format("{0}", 0.0001), "0.0001"},
        {Format("{0}", 0.00001), "1E-05"},
        {Format("{0}", 1.5e-7f), "1.5E-07"},
        {Format("{0}", std::nan("")), "NaN"},
        {Format("{0}/{1}", INFINITY, -INFINITY), "Infinity/-Infinity"},
    });
}

TEST(Format, PlaceholderLayout) {
    // The number after the comma is a minimum width, and its sign picks the side: 5 puts the
    // padding before 42, -5 after it. A longer text is never cut, so 12345 in width 2 stays whole.
    ExpectAll({
        {Format("{1} {0}", "a", "b"), "b a"},
        {Format("{0}{0}", "ab"), "abab"},
        {Format("Attemp {0}, skip now", 3), "Attemp 3, skip now"},
        {Format("{{0}} is {0}", 5), "{0} is 5"},
        {Format("[{0,5}]", 42), "[   42]"},
        {Format("[{0,-5}]", 42), "[42   ]"},
        {Format("[{0,2}]", 12345), "[12345]"},
        {Format("no placeholders"), "no placeholders"},
    });
}

// A template with a mistake in it still gives a line: what can't be filled stays as written.
TEST(Format, MalformedTemplatesAreCopiedUnchanged) {
    // One bad placeholder doesn't spoil the others: with two arguments "{0} and {2}" still fills
    // the first. In "{0}}" the first brace closes the placeholder and the second is left over,
    // giving "1}".
    ExpectAll({
        {Format("{1}", "only one"), "{1}"},
        {Format("{0} and {2}", "x", "y"), "x and {2}"},
        {Format("{0}"), "{0}"},
        {Format("{", 1), "{"},
        {Format("}", 1), "}"},
        {Format("a}b{c", 1), "a}b{c"},
        {Format("{x} {0}", 1), "{x} 1"},
        {Format("{ 0}", 1), "{ 0}"},
        {Format("{0", 1), "{0"},
        {Format("{0:0.0", 1.0), "{0:0.0"},
        {Format("{0,}", 1), "{0,}"},
        {Format("{0}}", 1), "1}"},
    });
}

TEST(Format, NumberFormats) {
    // A 0 in the pattern forces a digit and a # shows one if there is one, so 0.5 under #.## is
    // ".5" and 2.0 under 0.## loses its point as well. A value that rounds to zero loses its minus
    // sign. Under D3 the sign isn't counted among the three digits. Padding comes last: 1.25
    // becomes "1.3", then gets three spaces to reach width 6.
    ExpectAll({
        {Format("{0:0.0} ms ({1:0.} fps)", 16.66667, 59.7), "16.7 ms (60 fps)"},
        {Format("{0:0.0} afps", 24.96f), "25.0 afps"},
        {Format("{0:0.0}", 0.25), "0.3"}, // halves round away from zero
        {Format("{0:0.0}", -0.25), "-0.3"},
        {Format("{0:0.0}", 0.15), "0.2"}, // 0.1499999... in binary, 0.15 to the eye
        {Format("{0:0.0}", -0.04), "0.0"},
        {Format("{0:0.00}", 0.0096), "0.01"},
        {Format("{0:0.}", 9.5), "10"},
        {Format("{0:F2}", 3.14159), "3.14"},
        {Format("{0:F}", 2.0), "2.00"},
        {Format("{0:F0}", 2.5f), "3"},
        {Format("{0:F2}", 1e20), "100000000000000000000.00"},
        {Format("{0:#.##}", 0.5), ".5"},
        {Format("{0:0.##}", 2.0), "2"},
        {Format("{0:0.0#}", 1.25), "1.25"},
        {Format("{0:000}", 7), "007"},
        {Format("{0:D3}", -7), "-007"},
        {Format("{0:F1}", 4), "4.0"},
        {Format("{0:0.0}", std::nan("")), "NaN"},
        {Format("{0:D3}", 2.5), "2.5"}, // D is for integers only
        {Format("{0:X}", 255), "255"}, // unknown formats give the plain text form
        {Format("{0:0.0}", true), "True"},
        {Format("{0,6:0.0}|", 1.25), "   1.3|"},
    });
}

TEST(Format, FormatToAppendsToWhatIsThere) {
    std::string line = "Task ";
    Logging::FormatTo(line, "{0} executed in {1}ms", "DownloadFileTask", 12);
    EXPECT_EQ(line, "Task DownloadFileTask executed in 12ms");
}

} // namespace
