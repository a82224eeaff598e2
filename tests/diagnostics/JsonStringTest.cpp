/*
 * Checks how AppendJsonString writes text as a quoted JSON string: quotes, backslashes and control
 * characters are escaped, valid UTF-8 passes unchanged and broken UTF-8 turns into U+FFFD. A table
 * fixes the exact output, a second test shows that it is appended, and the last one gives the
 * output to simdjson as an independent reader. The table and the reader test go through Json,
 * which starts from an empty string.
 */
#include "diagnostics/JsonString.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <string>
#include <string_view>

namespace {

using Logging::AppendJsonString;

std::string Json(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsTheRest) {
    using namespace std::string_literals;
    // The bytes EF BF BD are U+FFFD in UTF-8. Each byte that belongs to no valid sequence gets its
    // own: E2 82 before a z gives two, F4 90 80 80 gives four.
    const struct {
        const char* name;
        // A std::string and not a char pointer, so that the row with a zero byte keeps all three
        // of its characters.
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "Neon Drive", R"("Neon Drive")"},
        {"empty", "", R"("")"},
        {"quote and backslash", R"(say "hi" C:\levels)", R"("say \"hi\" C:\\levels")"},
        {"short escapes", "two\nlines\ttab\r", R"("two\nlines\ttab\r")"},
        {"other controls", "\b\f\x01\x1f", R"("\u0008\u000c\u0001\u001f")"},
        {"nul inside", "a\0b"s, R"("a\u0000b")"},
        {"delete passes", "\x7f", "\"\x7f\""},
        {"two, three and four bytes", "Éclair ★ 🎵", "\"Éclair ★ 🎵\""},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"lone continuation", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"cut short at the end", "a\xC3", "\"a\xEF\xBF\xBD\""},
        {"broken continuation", "\xE2\x82z", "\"\xEF\xBF\xBD\xEF\xBF\xBDz\""},
        {"overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong three bytes", "\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"never a lead byte", "\xF5\xFF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Json(c.text), c.json) << c.name;
}

TEST(JsonString, AppendsAfterWhatIsAlreadyWritten) {
    std::string out = R"({"name":)";
    AppendJsonString(out, "Kat\"ana");
    EXPECT_EQ(out, R"({"name":"Kat\"ana")");
}

// Every pair of bytes, alone and between letters: a JSON reader takes what is written, and
// reads back the very text whenever that text was UTF-8.
TEST(JsonString, EveryPairOfBytesWritesJsonThatReadsBack) {
    simdjson::dom::parser parser;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // The letters around the pair make a lead byte meet a byte that can't continue it. C3
            // A9 is a valid character and must read back as it is.
            const std::string text{'x', static_cast<char>(first), static_cast<char>(second), 'y'};
            const std::string json = Json(text);
            // Points into the parser's own buffer, so it is good until the next parse and must be
            // compared within this turn.
            std::string_view read;
            ASSERT_EQ(parser.parse(json).get(read), simdjson::SUCCESS) << json;
            // Broken text comes back with replacements and can't equal the input, so for it
            // parsing is all that is asked.
            if (simdjson::validate_utf8(text)) {
                ASSERT_EQ(read, text) << first << " " << second;
            }
        }
    }
}

} // namespace
