// The songs index on its own: numbers kept across starts whatever bytes the names hold, a taken number
// passed over, and a broken index set aside with the songs numbered again from their names.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FrontendTestSupport.h"
#include "common/LogCapture.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsIndex.h"

namespace frontendtest {
namespace {

namespace fs = std::filesystem;
using Frontend::MySongs;
using Frontend::MySongsIndex;

class MySongsIndexTest : public FrontendTest {
protected:
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The number a name gets from an index that knows no other.
    std::uint32_t FreshNumber(const std::string& name) {
        fs::remove(MySongsIndex::Path());
        MySongsIndex fresh;
        fresh.Load();
        const std::uint32_t number = fresh.NumberFor(name);
        fs::remove(MySongsIndex::Path());
        return number;
    }
};

TEST_F(MySongsIndexTest, NumbersAreKeptAcrossStartsForNamesWithQuotesAndControlBytes) {
    const std::string names[] = {"plain.ogg", "say \"hi\".ogg", "back\\slash.ogg", "tab\there\x01.ogg", "caf\xc3\xa9.ogg",
                                 "\xe9t\xe9.wav", "%E9t%E9.wav", "100%.ogg", "\x80\xc0\xaf.ogg"};
    std::uint32_t numbers[std::size(names)];
    {
        MySongsIndex index;
        index.Load();
        for (std::size_t i = 0; i < std::size(names); ++i) numbers[i] = index.NumberFor(names[i]);
    }
    const std::string written = ReadFile(MySongsIndex::Path());
    LogCapture::Take();
    MySongsIndex again;
    again.Load();
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(again.NumberFor(names[i]), numbers[i]) << names[i];
    // Every name was read back as it was written: none was taken for new and written again.
    EXPECT_EQ(ReadFile(MySongsIndex::Path()), written);
}

TEST_F(MySongsIndexTest, ANumberAnotherNameHoldsIsPassedOver) {
    const std::uint32_t own = FreshNumber("keep.ogg");
    const std::uint32_t next = (own + 1) % MySongs::kNumbers;
    WriteFile(MySongsIndex::Path(), "{\"songs\":{\"squatter.ogg\":" + std::to_string(own) + "}}");
    MySongsIndex index;
    index.Load();
    EXPECT_EQ(index.NumberFor("keep.ogg"), next);
    EXPECT_EQ(index.NumberFor("squatter.ogg"), own);
}

TEST_F(MySongsIndexTest, ABrokenIndexIsSetAsideAndTheNamesNumberedAgain) {
    const std::uint32_t own = FreshNumber("keep.ogg");
    for (const std::string broken : {"{\"songs\":", "\x01\xff garbage", "{\"songs\":[1,2]}", "{}"}) {
        WriteFile(MySongsIndex::Path(), broken);
        LogCapture::Take();
        MySongsIndex index;
        index.Load();
        EXPECT_EQ(LoggedWith(LogCapture::Take(), "Can't read the songs index").size(), 1u) << broken;
        EXPECT_TRUE(fs::exists(MySongsIndex::Path() + ".bad")) << broken;
        EXPECT_EQ(index.NumberFor("keep.ogg"), own) << broken;
        fs::remove(MySongsIndex::Path() + ".bad");
    }
}

TEST_F(MySongsIndexTest, EntriesThatAreNoNumberOfASongAreSkipped) {
    const std::uint32_t own = FreshNumber("keep.ogg");
    const std::pair<std::string, std::string> entries[] = {
        {"a.ogg", "\"" + std::to_string(own) + "\""}, {"b.ogg", "-1"}, {"c.ogg", std::to_string(MySongs::kNumbers + own)}, {"d.ogg", "1.5"}};
    std::string text;
    std::map<std::string, std::uint32_t> fresh;
    for (const auto& [name, value] : entries) {
        fresh[name] = FreshNumber(name);
        text += (text.empty() ? "" : ",") + ("\"" + name + "\":" + value);
    }
    WriteFile(MySongsIndex::Path(), "{\"songs\":{" + text + "}}");
    LogCapture::Take();
    MySongsIndex index;
    index.Load();
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
    EXPECT_FALSE(fs::exists(MySongsIndex::Path() + ".bad"));
    // None of them holds a number, so each name, and the one they name, gets its own.
    EXPECT_EQ(index.NumberFor("keep.ogg"), own);
    for (const auto& [name, number] : fresh) EXPECT_EQ(index.NumberFor(name), number) << name;
}

// Two names on one number would play as the same levels: the first in the file keeps it, the
// other is numbered again, and the index is mended at once.
TEST_F(MySongsIndexTest, ANumberTwoNamesHoldStaysWithTheFirst) {
    const std::uint32_t own = FreshNumber("b.ogg");
    const std::uint32_t shared = (own + 7) % MySongs::kNumbers;
    WriteFile(MySongsIndex::Path(), "{\"songs\":{\"a.ogg\":" + std::to_string(shared) + ",\"b.ogg\":" + std::to_string(shared) +
                                        ",\"c.ogg\":" + std::to_string(shared) + "}}");
    LogCapture::Take();
    MySongsIndex index;
    index.Load();
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Can't keep number " + std::to_string(shared)), ::testing::SizeIs(2));
    EXPECT_EQ(index.NumberFor("a.ogg"), shared);
    EXPECT_EQ(index.NumberFor("b.ogg"), own);
    EXPECT_NE(index.NumberFor("c.ogg"), shared);
    EXPECT_NE(index.NumberFor("c.ogg"), own);
    MySongsIndex again;
    again.Load();
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
    EXPECT_EQ(again.NumberFor("b.ogg"), own);
}

// A song gone from the folder keeps its number while it may come back, then is forgotten; one
// that returns in time starts its wait afresh when it goes again.
TEST_F(MySongsIndexTest, ANameGoneTooLongIsForgotten) {
    constexpr std::int64_t kDay = 20000;
    constexpr std::int64_t kWait = MySongsIndex::kForgetAfterDays;
    MySongsIndex index;
    index.Load();
    const std::uint32_t gone = index.NumberFor("gone.ogg");
    const std::uint32_t back = index.NumberFor("back.ogg");
    struct Step {
        std::vector<std::string> present;
        std::int64_t day;
        std::vector<std::string> known; // after the step
    };
    const Step steps[] = {
        {{"gone.ogg", "back.ogg"}, kDay, {"back.ogg", "gone.ogg"}},
        {{}, kDay + 1, {"back.ogg", "gone.ogg"}}, // both gone from here
        {{"back.ogg"}, kDay + 1 + kWait, {"back.ogg", "gone.ogg"}},
        {{}, kDay + 2 + kWait, {"back.ogg"}}, // back.ogg's wait begins again
        {{}, kDay + 2 + 2 * kWait, {"back.ogg"}},
        {{}, kDay + 3 + 2 * kWait, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.day - kDay);
        const std::size_t before = index.size();
        EXPECT_EQ(index.Seen(step.present, step.day), before - step.known.size());
        std::vector<std::string> known;
        for (const char* name : {"back.ogg", "gone.ogg"})
            if (index.Knows(name)) known.push_back(name);
        EXPECT_EQ(known, step.known);
        // what is kept on the way reads back the same
        MySongsIndex reread;
        reread.Load();
        EXPECT_EQ(reread.size(), index.size());
        index = reread;
    }
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.NumberFor("gone.ogg"), gone);
    EXPECT_EQ(index.NumberFor("back.ogg"), back);
}

// An index of many names gone from the folder (a card of songs swapped every day for years)
// keeps the most recently gone kMostMissing after one look at the folder, so the next start
// reads a small file. How long a million take is the songs index bench's figure.
TEST_F(MySongsIndexTest, ManyNamesGoneAreCutToTheMostThatWait) {
    constexpr std::size_t kStale = MySongsIndex::kMostMissing + 5000;
    const std::uint32_t own = FreshNumber("keep.ogg");
    std::string text = "{\"songs\":{\"keep.ogg\":" + std::to_string(own);
    for (std::size_t i = 0; i < kStale; ++i)
        text += ",\"old " + std::to_string(i) + ".ogg\":" + std::to_string((own + 1 + i) % MySongs::kNumbers);
    text += "},\"missing\":{\"old 0.ogg\":19999,\"old 1.ogg\":19000}}";
    WriteFile(MySongsIndex::Path(), text);
    MySongsIndex index;
    index.Load();
    ASSERT_EQ(index.size(), kStale + 1);
    EXPECT_EQ(index.Seen({"keep.ogg"}, 20000), kStale - MySongsIndex::kMostMissing);
    EXPECT_EQ(index.size(), MySongsIndex::kMostMissing + 1);
    EXPECT_FALSE(index.Knows("old 0.ogg")); // gone longest
    EXPECT_FALSE(index.Knows("old 1.ogg")); // gone too long
    EXPECT_TRUE(index.Knows("old 9999.ogg"));
    EXPECT_EQ(index.NumberFor("keep.ogg"), own);
    MySongsIndex reread;
    reread.Load();
    EXPECT_EQ(reread.size(), MySongsIndex::kMostMissing + 1);
}

} // namespace
} // namespace frontendtest
