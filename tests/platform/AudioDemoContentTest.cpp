/*
 * The demo content is checked twice: as levels in memory, for prices, tempos, song lengths and
 * fair charts, and as the files WriteDemoContent puts on disk. The folder fixture writes those
 * files once for its suite and shares the result through static members. Its tests read the
 * catalogue, songs and covers back and compare them with a new MakeDemoLevels call, so that
 * function must give the same levels each time. A small JSON reader that keeps key order lets the
 * catalogue's layout be compared exactly.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestFiles.h"
#include "platform/audio/AudioClip.h"
#include "tools/demo/Catalogue.h"
#include "tools/demo/DemoContent.h"
#include "tools/demo/DemoLevel.h"

namespace {

// Just enough JSON to read the catalogue back: objects, arrays, strings without escapes
// beyond \" and \\, numbers. Keys keep their document order.
struct Json {
    // Null is only the state before a value is read. The literals null, true and false are
    // refused, because the reader tries them as numbers and fails.
    enum Kind {
        Null,
        Number,
        String,
        Array,
        Object
    } kind = Null;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    // An object's fields in document order (two lists: a pair of an incomplete type is
    // refused by clang).
    std::vector<std::string> keys;
    // values[i] belongs to keys[i], so the two lists must grow together.
    std::vector<Json> values;

    // Gives null for an absent key, so callers that dereference the result need to have checked
    // the keys first. With duplicate keys the first one wins.
    const Json* Field(const std::string& key) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
};

// A recursive descent reader: Value calls itself for nested items, and pos_ only moves forward. A
// failed read leaves the output partly filled.
class JsonReader {
public:
    // Only a reference is kept, so the text must outlive the reader; a temporary string would not
    // do.
    explicit JsonReader(const std::string& text) : s_(text) {}
    // Only whitespace may follow the value: a complete object with stray characters behind it is
    // refused.
    bool Read(Json& out) {
        if (!Value(out)) return false;
        Skip();
        return pos_ == s_.size();
    }

private:
    // The cast matters because isspace is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    void Skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // On a mismatch only whitespace has been passed, so the caller can go on to try another
    // character.
    bool Eat(char c) {
        Skip();
        if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
        return false;
    }
    bool Str(std::string& out) {
        if (!Eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            // Steps over the backslash so that the next character is copied as it stands, which
            // keeps an escaped quote from ending the string. A backslash at the very end of the
            // text is an error.
            if (s_[pos_] == '\\' && ++pos_ == s_.size()) return false;
            out += s_[pos_++];
        }
        // Running out of text also ends the loop, and then this fails, so an unterminated string
        // is refused.
        return Eat('"');
    }
    bool Value(Json& out) {
        Skip();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '"') return out.kind = Json::String, Str(out.text);
        if (c == '[') {
            out.kind = Json::Array;
            ++pos_;
            // The empty array needs its own exit because the loop below demands a value first. For
            // the same reason a comma before the closing bracket is refused.
            if (Eat(']')) return true;
            do {
                // The item is added first and then filled in place. The reference stays valid
                // because the nested call grows only the item's own lists, not this one.
                out.items.emplace_back();
                if (!Value(out.items.back())) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '{') {
            out.kind = Json::Object;
            ++pos_;
            if (Eat('}')) return true;
            do {
                std::string key;
                if (!Str(key) || !Eat(':')) return false;
                out.keys.push_back(key);
                out.values.emplace_back();
                if (!Value(out.values.back())) return false;
            } while (Eat(','));
            return Eat('}');
        }
        std::size_t used = 0;
        try {
            // stod stops at the first character that is not part of the number and reports the
            // length in used: from "96, " it takes 96 and moves on by 2. The 32 character limit
            // avoids copying the rest of the catalogue for each number. Text that starts no number
            // throws, which becomes a plain failure.
            out.number = std::stod(s_.substr(pos_, 32), &used);
        } catch (const std::exception&) {
            return false;
        }
        out.kind = Json::Number;
        pos_ += used;
        return true;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

// Compared as whole lists, so a renamed, missing, extra or reordered key fails.
const std::vector<std::string> kLevelKeys{"id", "name", "source", "cover", "author", "ads",
                                          "gems", "complexity", "bpm", "orderBy", "genre", "notes"};
const std::vector<std::string> kNoteKeys{"name", "ticks", "durationTicks", "velocity", "midi"};

std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const std::string& k : object.keys) keys.push_back(k);
    return keys;
}

TEST(DemoLevels, ThreeTemposFromFreeToPaid) {
    const auto levels = demo::MakeDemoLevels();
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(levels[0].gems, 0);
    EXPECT_EQ(levels[0].ads, 0);
    std::set<int> tempos;
    bool gemsPriced = false, adsPriced = false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto& level = levels[i];
        SCOPED_TRACE(level.name);
        tempos.insert(level.bpm);
        gemsPriced = gemsPriced || level.gems > 0;
        adsPriced = adsPriced || level.ads > 0;
        // Later levels are measured against the first one only; they need not rise in order among
        // themselves.
        if (i > 0) {
            EXPECT_GT(level.complexity, levels[0].complexity);
        }
        EXPECT_GE(demo::SongSeconds(level), 30.0);
        EXPECT_LE(demo::SongSeconds(level), 60.0);
        // Comparing with an empty list, instead of asking whether it is empty, prints the problems
        // found when this fails.
        EXPECT_EQ(demo::CheckChart(level), std::vector<std::string>{});
        const auto bombs = std::count_if(level.notes.begin(), level.notes.end(), [](auto& n) { return !demo::IsCube(n); });
        EXPECT_GT(bombs, 0);
    }
    // The set drops repeats, so the sizes agree only when no two levels share a tempo.
    EXPECT_EQ(tempos.size(), levels.size());
    EXPECT_TRUE(gemsPriced);
    EXPECT_TRUE(adsPriced);
}

// The chart check must catch what would trip a bot steering to the next cube row.
TEST(DemoLevels, ChartCheckFindsUnfairBombs) {
    // Lanes count from the centre and are stored shifted by 2: -2 becomes 0 and 2 becomes 4. Lane
    // 3 becomes 5, the value the off-track case wants refused.
    auto note = [](int ticks, int lane, float velocity) { return demo::DemoNote{"n", ticks, 24, velocity, lane + 2}; };
    struct Case {
        const char* label;
        std::vector<demo::DemoNote> notes;
        bool fair;
    };
    // Picture a straight path between the 0.9 notes. In the first case it is at lane -1.5 by tick
    // 96, 2.5 lanes from the bomb at 1. In "bomb on the way" it goes from -2 to 2 over 480 ticks
    // and crosses lane 0 at tick 240, exactly where the bomb is.
    const std::vector<Case> cases{
        {"far bomb", {note(0, -2, 0.9f), note(96, 1, 0.5f), note(192, -1, 0.9f)}, true},
        {"bomb beside a cube", {note(0, 0, 0.9f), note(96, 1, 0.3f), note(400, 1, 0.9f)}, false},
        {"bomb on the way", {note(0, -2, 0.9f), note(240, 0, 0.3f), note(480, 2, 0.9f)}, false},
        {"bomb last", {note(0, -2, 0.9f), note(96, 2, 0.3f)}, false},
        {"off the track", {note(0, 3, 0.9f)}, false},
        {"row too wide", {note(0, -2, 0.9f), note(0, 2, 0.9f)}, false},
    };
    for (const Case& c : cases) {
        demo::DemoLevel level;
        level.notes = c.notes;
        EXPECT_EQ(demo::CheckChart(level).empty(), c.fair) << c.label;
    }
}

class DemoContentFolder : public ::testing::Test {
protected:
    // Each test runs in a process of its own, side by side: one folder per process.
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<TestFolder>("DemoContent");
        folder_ = scratch_->Path();
        std::string error;
        // The outcome is stored and asserted in SetUp, so each test of the suite stops with the
        // writer's own message if the content could not be written.
        ok_ = demo::WriteDemoContent(folder_, &error);
        error_ = error;
    }
    static void TearDownTestSuite() { scratch_.reset(); }
    void SetUp() override { ASSERT_TRUE(ok_) << error_; }

    static inline std::unique_ptr<TestFolder> scratch_;
    static inline std::filesystem::path folder_;
    static inline bool ok_ = false;
    static inline std::string error_;
};

TEST_F(DemoContentFolder, CatalogueHoldsEveryFieldUnderItsKey) {
    const std::string text = testfiles::ReadFile(folder_ / "Preset" / "Preset.json");
    Json root;
    ASSERT_TRUE(JsonReader(text).Read(root)) << "not JSON";
    // This must stop the test on failure, since the next line dereferences the field without a
    // check.
    ASSERT_EQ(Keys(root), std::vector<std::string>{"levels"});
    const Json& levels = *root.Field("levels");
    const auto expected = demo::MakeDemoLevels();
    ASSERT_EQ(levels.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& level = levels.items[i];
        EXPECT_EQ(Keys(level), kLevelKeys);
        EXPECT_EQ(level.Field("source")->text, expected[i].source);
        EXPECT_EQ(level.Field("bpm")->number, expected[i].bpm);
        const Json& notes = *level.Field("notes");
        ASSERT_EQ(notes.items.size(), expected[i].notes.size());
        for (std::size_t k = 0; k < notes.items.size(); ++k) {
            const Json& n = notes.items[k];
            ASSERT_EQ(Keys(n), kNoteKeys);
            EXPECT_EQ(n.Field("ticks")->number, expected[i].notes[k].ticks);
            // The number was read as a double, and 0.9 as a double is not 0.9 as a float.
            // Narrowing it first makes an exact comparison possible.
            EXPECT_EQ(static_cast<float>(n.Field("velocity")->number), expected[i].notes[k].velocity);
            EXPECT_EQ(n.Field("midi")->number, expected[i].notes[k].midi);
        }
    }
}

TEST_F(DemoContentFolder, EverySongDecodesAndOutlastsItsLastNote) {
    for (const auto& level : demo::MakeDemoLevels()) {
        SCOPED_TRACE(level.source);
        const auto clip = platform::LoadAudioClip((folder_ / "Audio" / (level.source + ".ogg")).string());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->frequency(), 44100);
        // A millisecond is about 44 frames at this rate.
        EXPECT_NEAR(clip->lengthAsDouble(), demo::SongSeconds(level), 1e-3);
        // The song must run more than a second past the start of its last note. Using back()
        // relies on the notes being in tick order.
        EXPECT_GT(clip->lengthAsDouble(), demo::NoteSeconds(level.notes.back().ticks, level.bpm) + 1.0);

        const std::string png = testfiles::ReadFile(folder_ / "Cover" / demo::CoverFileName(level.cover));
        // These eight bytes are the PNG signature; the image itself is not decoded.
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

// The query and fragment are cut off, percent escapes stay as written, and an address with only a
// host gives an empty name, not the host.
TEST(DemoContent, CoverFileNameIsTheLastPathComponent) {
    EXPECT_EQ(demo::CoverFileName("http://127.0.0.1:8089/shared/files/ashenvolt/covers/level0.png"), "level0.png");
    EXPECT_EQ(demo::CoverFileName("https://cdn.example/covers/a%20b.png?v=3#top"), "a%20b.png");
    EXPECT_EQ(demo::CoverFileName("https://cdn.example"), "");
}

} // namespace
