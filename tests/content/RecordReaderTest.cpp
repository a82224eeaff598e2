/*
 * Feeds RecordReader JSON texts and checks what it fills in, what it refuses and what it logs. Two
 * kinds of trouble are kept apart: a malformed document gives no result and a reason, while a
 * value of the wrong type costs that value and is reported in the log. Level documents mostly go
 * through the ReadLevels helper, which names them "test.json", the name the log test looks for.
 * The log recorder is shared by the whole process, so the tests that count lines clear it first.
 */
#include "content/RecordReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ContentTestSupport.h"

namespace {

using contenttest::ClearLog;
using contenttest::CountLogged;
using ::testing::HasSubstr;

// The UTF-8 byte-order mark, three bytes long. Byte positions in the reader's reasons count it, so
// the same fault lies 3 higher in a marked text.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Covers escaped quotes, an unknown key with nested values, an unknown key inside a note, and a
// level with nothing but an id. It must end at its closing brace: with a newline after it, the
// longest cut in EveryCutOffCopyOfACatalogueIsRefused would be a whole document and that test
// would fail.
constexpr std::string_view kCatalogue = R"({
  "version": 3,
  "levels": [
    {
      "id": 7, "name": "Dawn Run", "source": "dawn_run", "cover": "https://cdn.example/c/dawn.png?v=2",
      "author": "The \"Night\" Owls", "ads": 2, "gems": 150, "complexity": 3, "bpm": 128,
      "orderBy": 5, "genre": "synthwave", "unknown": {"nested": [1, 2, {"x": null}]},
      "notes": [
        {"name": "C4", "ticks": 480, "durationTicks": 240, "velocity": 0.5, "midi": 4},
        {"name": "D#4", "ticks": 960, "durationTicks": 120, "velocity": 0.7086614173228346, "midi": 6, "extra": true}
      ]
    },
    {"id": -3}
  ]
})";

// Uses the calling thread's reader, so the tests here share one reader and would notice anything
// it carried over from an earlier document. Pass `reason` to learn why a text was refused.
std::optional<Levels> ReadLevels(std::string_view text, std::string* reason = nullptr) {
    return RecordReader::ForThisThread().ReadLevels(text, "test.json", reason);
}

TEST(RecordReader, FillsEveryLevelAndNoteFieldByItsKeyAndSkipsUnknownKeys) {
    std::optional<Levels> read = ReadLevels(kCatalogue);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->levels.size(), 2u);

    const LevelData& level = read->levels[0];
    EXPECT_EQ(level.id, 7);
    EXPECT_EQ(level.name, "Dawn Run");
    EXPECT_EQ(level.source, "dawn_run");
    EXPECT_EQ(level.cover, "https://cdn.example/c/dawn.png?v=2");
    EXPECT_EQ(level.author, "The \"Night\" Owls");
    EXPECT_EQ(level.ads, 2);
    EXPECT_EQ(level.gems, 150);
    EXPECT_EQ(level.complexity, 3);
    EXPECT_EQ(level.bpm, 128);
    EXPECT_EQ(level.orderBy, 5);
    EXPECT_EQ(level.genre, "synthwave");
    ASSERT_EQ(level.notes.size(), 2u);
    EXPECT_EQ(level.notes[0].name, "C4");
    EXPECT_EQ(level.notes[0].ticks, 480);
    EXPECT_EQ(level.notes[0].durationTicks, 240);
    EXPECT_EQ(level.notes[0].velocity, 0.5f); // exactly: at 0.5 the note is a bomb
    EXPECT_EQ(level.notes[0].midi, 4);
    EXPECT_EQ(level.notes[1].name, "D#4");
    // The expected value is narrowed to float first. Compared as a double it would differ, since a
    // float can't hold all those digits.
    EXPECT_EQ(level.notes[1].velocity, static_cast<float>(0.7086614173228346));
    EXPECT_EQ(level.notes[1].midi, 6);

    // a level that gives only its id keeps the constructor's values
    const LevelData& bare = read->levels[1];
    EXPECT_EQ(bare.id, -3);
    EXPECT_TRUE(bare.name.empty());
    EXPECT_TRUE(bare.source.empty());
    EXPECT_EQ(bare.gems, 0);
    EXPECT_EQ(bare.ads, 0);
    EXPECT_TRUE(bare.notes.empty());
}

TEST(RecordReader, FillsEveryBladeFieldAndOffsetYDefaultsOnlyWhenMissing) {
    std::optional<Bundles> read = RecordReader::ForThisThread().ReadBundles(R"({"info": [
        {"id": 2, "name": "katana_v2", "target": "Katana", "label": "Classic", "version": 4, "enabled": true,
         "icon": "https://cdn.example/i/katana.png", "bonus": 15, "scale": 3.5, "ads": 3, "gems": 500,
         "offset_y": 0},
        {"id": 3, "enabled": false}
    ]})",
                                                                            "bundles.json");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->info.size(), 2u);
    const BundleInfo& blade = read->info[0];
    EXPECT_EQ(blade.id, 2);
    EXPECT_EQ(blade.name, "katana_v2");
    EXPECT_EQ(blade.target, "Katana");
    EXPECT_EQ(blade.label, "Classic");
    EXPECT_EQ(blade.version, 4);
    EXPECT_TRUE(blade.enabled);
    EXPECT_EQ(blade.icon, "https://cdn.example/i/katana.png");
    EXPECT_EQ(blade.bonus, 15);
    EXPECT_EQ(blade.scale, 3.5f);
    EXPECT_EQ(blade.ads, 3);
    EXPECT_EQ(blade.gems, 500);
    // A 0 that is written in the document must stay 0. A reader that took 0 for "not given" would
    // put 1.8 here, as the next record gets for its missing key.
    EXPECT_EQ(blade.offset_y, 0.0f);
    EXPECT_EQ(read->info[1].offset_y, 1.8f);
    EXPECT_FALSE(read->info[1].enabled);
}

TEST(RecordReader, AnEmptyOrMissingArrayIsAnEmptyCatalogueNotAFailure) {
    for (std::string_view text : {R"({"levels": []})", R"({})", R"({"levels": null})", R"( {"other": 1} )"}) {
        SCOPED_TRACE(text);
        std::optional<Levels> read = ReadLevels(text);
        // The optional is set although the list is empty: this is how a caller tells a readable
        // document without levels from a refused one.
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->levels.empty());
    }
}

// `reason` is a fragment to be found in the reader's message, not the whole message, so the
// wording around it may change without breaking a case.
struct MalformedCase {
    std::string_view text;
    std::string_view reason;
};

TEST(RecordReader, MalformedDocumentsGiveNothingAndTheirReason) {
    // Byte positions count from 0. In {"levels": []] the array opens at 11 and closes at 12, so
    // the second ] at 13 meets the open brace: "mismatched bracket at byte 13". Trailing bytes are
    // reported at the first one that is not a blank: after {"levels": []} and a space that is 15.
    // A text that ends early is reported at its length, so {"levels": [{"id": 1} gives 21. When
    // editing a text, count its position again.
    const MalformedCase cases[] = {
        {"", "no JSON found"},
        {"   ", "no JSON found"},
        {"not json", "not a JSON object"},
        {"[]", "not a JSON object"},
        {R"("levels")", "not a JSON object"},
        {R"({"levels": {}})", "'levels' is not an array"},
        {R"({"levels": "many"})", "'levels' is not an array"},
        {R"({"levels": [{"id": 1,}]})", "improper structure"},
        {R"({"levels": [{"id": }]})", "improper structure"},
        {R"({"levels": [{"id": 12abc}]})", "number"},
        {R"({"levels": [{"name": "bad \q escape"}]})", "string"},
        {R"({"levels": [{"name": tru}]})", "improper structure"},
        {R"({"levels": [{"id": nul}]})", "improper structure"},
        // junk under keys that are skipped
        {R"({"wn": 12\"Night\})", "number"},
        {R"({"levels": [], "extra": nul})", "not a valid JSON document"},
        {R"({"levels": [], "extra": tru})", "not a valid JSON document"},
        {"{\"levels\": [{\"name\": \"\xC3\x28\"}]}", "not valid UTF-8"},
        {"\xEF\xBB\xBF", "no JSON found"},
        // what follows the document, counted in the text as given
        {R"({"levels": []} {"levels": []})", "trailing bytes after the document at byte 15"},
        {R"({"levels": []} trailing)", "trailing bytes after the document at byte 15"},
        {R"({"levels": []}])", "trailing bytes after the document at byte 14"},
        {R"({"levels": []}})", "trailing bytes after the document at byte 14"},
        {"\xEF\xBB\xBF{\"levels\": []} 5", "trailing bytes after the document at byte 18"},
        // a closing bracket of the other kind, under keys that are read and keys that are skipped
        {R"({"levels": []])", "mismatched bracket at byte 13"},
        {R"({"levels": [})", "mismatched bracket at byte 12"},
        {R"({"levels": [{"id": 1]]})", "mismatched bracket at byte 20"},
        {R"({"levels": [{"notes": [{"ticks": 1}}]}]})", "mismatched bracket at byte 35"},
        {R"({"levels": [], "extra": [1, 2}})", "mismatched bracket at byte 29"},
        {R"({"extra": {"a": [1}}, "levels": []})", "mismatched bracket at byte 18"},
        {R"({"levels": [{"unknown": {"a": 1]}]})", "mismatched bracket at byte 31"},
        {R"({"levels": [{"source": ["a"}}]})", "mismatched bracket at byte 27"},
        {R"({"levels": [[1}, {"id": 2}]})", "mismatched bracket at byte 14"},
        {R"({"levels": {"a": 1]})", "mismatched bracket at byte 18"},
        // a skipped string followed by a colon, as if it were a key
        {R"({"levels": [{"id": 1, "unknown": "a": 1]}]})", "mismatched bracket at byte 39"},
        {R"({"levels": ["a": 1}]})", "mismatched bracket at byte 18"},
        // a backslash outside a string escapes the quote after it: no string starts there
        {R"({"levels": [], "extra": [a\"}})", "mismatched bracket at byte 28"},
        {"\xEF\xBB\xBF{\"levels\": [}", "mismatched bracket at byte 15"},
        // cut short
        {R"({"levels": [{"id": 1})", "ends early at byte 21"},
        {R"({"levels": [{"id": 1}])", "ends early at byte 22"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string reason;
        EXPECT_FALSE(ReadLevels(c.text, &reason));
        EXPECT_THAT(reason, HasSubstr(std::string(c.reason)));
    }
    // the blade catalogue is read by the same rules
    std::string reason;
    EXPECT_FALSE(RecordReader::ForThisThread().ReadBundles(R"({"info": [{"id": 1, "extra": [}]})", "b", &reason));
    // The array under the skipped key "extra" opens at byte 29, so the brace at byte 30 closes the
    // wrong kind of bracket.
    EXPECT_THAT(reason, HasSubstr("mismatched bracket at byte 30"));
}

TEST(RecordReader, EveryCutOffCopyOfACatalogueIsRefused) {
    // a download cut at any byte must never pass for a smaller catalogue
    for (std::size_t length = 0; length < kCatalogue.size(); ++length) {
        SCOPED_TRACE(length);
        // The cut is a view into the whole catalogue, so the missing bytes still follow it in
        // memory. A reader that looked past the given length would find them and accept the text.
        EXPECT_FALSE(ReadLevels(kCatalogue.substr(0, length)));
    }
}

// One faulty or unusual value and what must become of it. `logged` tells whether the document must
// give its one "Can't read" line or none.
struct WrongTypeCase {
    std::string_view level; // the members of one level object
    std::function<void(const LevelData&)> check;
    bool logged;
};

TEST(RecordReader, AValueOfTheWrongTypeLosesAsLittleAsItCan) {
    // Halves round away from zero, so -7.5 gives -8. A number that does not fit its field counts
    // as a wrong type rather than being clamped: 3000000000 is above the int limit of 2147483647,
    // and 1e300 is far above the largest float, about 3.4e38. Such fields keep their default, 0.
    const WrongTypeCase cases[] = {
        // the other numeric kind converts, rounded to the nearest int
        {R"("id": 7.6)", [](const LevelData& l) { EXPECT_EQ(l.id, 8); }, false},
        {R"("id": -7.5)", [](const LevelData& l) { EXPECT_EQ(l.id, -8); }, false},
        {R"("bpm": 1.2e2)", [](const LevelData& l) { EXPECT_EQ(l.bpm, 120); }, false},
        {R"("notes": [{"velocity": 1}])", [](const LevelData& l) { EXPECT_EQ(l.notes.at(0).velocity, 1.0f); }, false},
        // null reads as a missing key
        {R"("id": null, "name": null, "notes": null)", [](const LevelData& l) {
             EXPECT_EQ(l.id, 0);
             EXPECT_TRUE(l.name.empty());
         },
         false},
        // anything else keeps the default, and one line says so
        {R"("id": "7")", [](const LevelData& l) { EXPECT_EQ(l.id, 0); }, true},
        {R"("gems": true)", [](const LevelData& l) { EXPECT_EQ(l.gems, 0); }, true},
        {R"("id": 3000000000)", [](const LevelData& l) { EXPECT_EQ(l.id, 0); }, true},
        {R"("bpm": 1e40)", [](const LevelData& l) { EXPECT_EQ(l.bpm, 0); }, true},
        {R"("notes": [{"velocity": 1e300}])", [](const LevelData& l) { EXPECT_EQ(l.notes.at(0).velocity, 0.0f); }, true},
        {R"("name": 5)", [](const LevelData& l) { EXPECT_TRUE(l.name.empty()); }, true},
        {R"("source": ["a"])", [](const LevelData& l) { EXPECT_TRUE(l.source.empty()); }, true},
        {R"("notes": "none")", [](const LevelData& l) { EXPECT_TRUE(l.notes.empty()); }, true},
        // an element that is not a note is passed over, its neighbours are kept
        {R"("notes": [1, {"ticks": 5}, null])", [](const LevelData& l) {
             ASSERT_EQ(l.notes.size(), 1u);
             EXPECT_EQ(l.notes[0].ticks, 5);
         },
         true},
    };
    for (const WrongTypeCase& c : cases) {
        SCOPED_TRACE(c.level);
        // Without this, the lines of the cases before would be counted for this one.
        ClearLog();
        // The first case becomes {"levels": [{"complexity": 2, "id": 7.6}]}. The leading
        // complexity shows that the level around the odd value survives, so a case must not set
        // that key itself.
        const std::string text = std::string(R"({"levels": [{"complexity": 2, )") + std::string(c.level) + "}]}";
        std::optional<Levels> read = ReadLevels(text);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->levels.size(), 1u);
        EXPECT_EQ(read->levels[0].complexity, 2); // the rest of the level is read
        c.check(read->levels[0]);
        EXPECT_EQ(CountLogged("Can't read"), c.logged ? 1 : 0);
    }
}

TEST(RecordReader, WrongTypesAreLoggedOncePerDocumentNamingTheFirst) {
    ClearLog();
    std::optional<Levels> read =
        ReadLevels(R"({"levels": [1, {"id": "a", "bpm": "b"}, {"gems": [], "notes": [{"midi": "x"}]}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->levels.size(), 2u);
    const std::vector<std::string> lines = contenttest::LoggedMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("Can't read 5 value(s) of 'test.json'"));
    EXPECT_THAT(lines[0], HasSubstr("first under 'levels'"));
}

TEST(RecordReader, DropsTheByteOrderMarkOnlyWhenItIsThere) {
    const std::string withMark = std::string(kBom) + std::string(kCatalogue);
    std::optional<Levels> marked = ReadLevels(withMark);
    std::optional<Levels> plain = ReadLevels(kCatalogue);
    ASSERT_TRUE(marked);
    ASSERT_TRUE(plain);
    EXPECT_EQ(marked->levels.size(), 2u);
    EXPECT_EQ(marked->levels[0].name, plain->levels[0].name);

    // three bytes are not dropped blindly: a short document without the mark still reads,
    // and a broken mark is not taken for one
    std::optional<Levels> tiny = ReadLevels(R"({"levels":[{"id":4}]})");
    ASSERT_TRUE(tiny);
    // Cutting three bytes off this text would take away {"l and leave nothing that reads as an
    // object.
    EXPECT_EQ(tiny->levels.at(0).id, 4);
    EXPECT_FALSE(ReadLevels("\xEF\xBB{\"levels\": []}"));
}

TEST(RecordReader, ReadsInPlaceOrFromACopyAlikeAndKeepsNothingBetweenDocuments) {
    RecordReader& reader = RecordReader::ForThisThread();
    std::string padded = std::string(kBom) + std::string(kCatalogue);
    // Reading in place needs spare room behind the text. The reserve provides at least Padding
    // bytes, and the capacity passed below tells the reader so; the other two calls pass no
    // capacity.
    padded.reserve(padded.size() + RecordReader::Padding);
    std::optional<Levels> inPlace = reader.ReadLevels(padded, "padded", nullptr, padded.capacity());
    // A small document between two large ones: levels or notes left over from the first would
    // raise the counts checked below, which must be one and one.
    std::optional<Levels> small = reader.ReadLevels(R"({"levels": [{"id": 1, "notes": [{"ticks": 9}]}]})", "small");
    std::optional<Levels> copied = reader.ReadLevels(kCatalogue, "copied");
    ASSERT_TRUE(inPlace && small && copied);
    EXPECT_EQ(small->levels.size(), 1u);
    EXPECT_EQ(small->levels[0].notes.size(), 1u);
    ASSERT_EQ(copied->levels.size(), 2u);
    // The first result is compared after two more reads by the same reader, so it must not depend
    // on memory that the reader uses again.
    EXPECT_EQ(copied->levels[0].notes[1].ticks, inPlace->levels[0].notes[1].ticks);
    EXPECT_EQ(copied->levels[0].author, inPlace->levels[0].author);
}

TEST(RecordReader, KeysAreMatchedExactlyEvenWhenEscaped) {
    // The escaped key decodes to "id" and gives 5. The others differ in case or by a trailing
    // space and must count as unknown: if "ID" or "id " matched, the later value would replace the
    // 5 with 6 or 9.
    std::optional<Levels> read = ReadLevels(R"({"levels": [{"\u0069d": 5, "ID": 6, "Name": "x", "orderby": 1, "id ": 9}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->levels.at(0).id, 5);
    EXPECT_TRUE(read->levels[0].name.empty());
    EXPECT_EQ(read->levels[0].orderBy, 0);
}

} // namespace
