// File names as the songs index and the charts cache keep them, and as the cards show them:
// any byte string reads back as it was, and what is shown is text the font can draw.
#include <string>

#include <gtest/gtest.h>

#include "frontend/MySongsFiles.h"

namespace {

using namespace std::string_literals;
namespace files = Frontend::MySongsFiles;

TEST(MySongsFilesTest, EveryNameReadsBackAsItWasKeptAndUTF8NamesAreKeptAsTheyAre) {
    struct Case {
        std::string name;
        bool asItIs;
    };
    const Case cases[] = {
        {"plain.ogg", true},
        {"caf\xc3\xa9 \xe2\x99\xab.ogg", true},
        {"100%.ogg", true},
        {"literal \xef\xbf\xbd.ogg", true}, // a real U+FFFD
        {"\xe9t\xe9.wav", false}, // Latin-1
        {"%E9t%E9.wav", true}, // what the Latin-1 name's escapes look like, as a name of its own
        {"\x80 lone continuation.ogg", false},
        {"\xc0\xaf overlong.ogg", false},
        {"\xed\xa0\x80 surrogate.ogg", false},
        {"\xf4\x90\x80\x80 past U+10FFFF.ogg", false},
        {"cut \xe2\x99", false},
        {"100% \xe9.ogg", false},
        {"nul\0inside.ogg"s, false},
        {""s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = files::StoredName(c.name);
        EXPECT_EQ(stored == c.name, c.asItIs);
        EXPECT_EQ(files::NameFromStored(stored), c.name);
    }
    EXPECT_NE(files::StoredName("\xe9t\xe9.wav"), files::StoredName("%E9t%E9.wav"));
    for (const std::string& bad : {"\0%"s, "\0%E"s, "\0%G0.ogg"s, "\0%e9.ogg"s})
        EXPECT_EQ(files::NameFromStored(bad), std::nullopt) << bad.substr(1);
}

TEST(MySongsFilesTest, ShownNamesAreValidForTheFont) {
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"}, // Latin-1 read as Latin-1
        {"\xff\xa0", "\xc3\xbf\xc2\xa0"},
        {"\x85 C1", "\xef\xbf\xbd C1"},
        {"tab\there\x01", "tab\xef\xbf\xbdhere\xef\xbf\xbd"},
        {"cut \xe2\x99", "cut \xc3\xa2\xef\xbf\xbd"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(files::ShownName(name), shown) << name;
}

} // namespace
