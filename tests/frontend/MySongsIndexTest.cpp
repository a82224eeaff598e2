// The songs index on its own: numbers kept across starts whatever the names hold, a taken number
// passed over, and a broken index set aside with the songs numbered again from their names.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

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
    const std::string names[] = {"plain.ogg", "say \"hi\".ogg", "back\\slash.ogg", "tab\there\x01.ogg", "caf\xc3\xa9.ogg"};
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

} // namespace
} // namespace frontendtest
