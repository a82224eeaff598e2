#include "content/RecordReader.h"

#include <simdjson.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "diagnostics/Log.h"
#include "diagnostics/Format.h"

namespace od = simdjson::ondemand;
using simdjson::error_code;

const std::size_t RecordReader::Padding = simdjson::SIMDJSON_PADDING;

namespace {

constexpr error_code OK = simdjson::SUCCESS;

// What one document read has met so far besides its records.
struct Reading {
    int wrongTypes = 0;
    const char* firstWrongKey = nullptr;
    std::string open; // the brackets open while a skipped value is checked

    void Wrong(const char* key) {
        if (wrongTypes++ == 0) firstWrongKey = key;
    }
};

// ---- brackets ----------------------------------------------------------------------------

// What a walk over the brackets of a text found; `at` is the byte it stopped at.
struct Brackets {
    enum Verdict {
        Matched,
        Mismatched,
        Trailing,
        Open,
        Unreadable
    } verdict;
    std::size_t at;
};

inline bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks `text`, one value and the white space after it, matching each closing bracket with
// its opening one; `open` is the reader's stack, kept between walks.
Brackets WalkBrackets(std::string_view text, std::string& open) {
    open.clear();
    bool begun = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsJsonSpace(c)) continue;
        if (begun && open.empty()) return {Brackets::Trailing, i};
        switch (c) {
        case '"': {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2u : 1u;
            if (j >= text.size()) return {Brackets::Unreadable, i};
            i = j;
            break;
        }
        // the parser takes a backslash for an escape outside strings too: no string starts there
        case '\\': ++i; break;
        case '[':
        case '{':
            open.push_back(c);
            begun = true;
            break;
        case ']':
        case '}':
            if (open.empty() || open.back() != (c == ']' ? '[' : '{')) return {Brackets::Mismatched, i};
            open.pop_back();
            break;
        default: break;
        }
    }
    return {open.empty() ? Brackets::Matched : Brackets::Open, text.size()};
}

// Skips the value under a key the records don't have, or of a type they don't take. The
// iterator alone would skip it by counting brackets of either kind, so a container's are
// matched here and a string is read past here.
error_code SkipChecked(od::value& value, Reading& reading) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return e;
    std::string_view raw;
    if (type == od::json_type::array) {
        od::array array;
        if (error_code e = value.get_array().get(array)) return e;
        if (error_code e = array.raw_json().get(raw)) return e;
    } else if (type == od::json_type::object) {
        od::object object;
        if (error_code e = value.get_object().get(object)) return e;
        if (error_code e = object.raw_json().get(raw)) return e;
    } else if (type == od::json_type::string) {
        // the iterator would take a string followed by a colon for a key, and skip on to the
        // end of the object around it by counting
        od::raw_json_string text;
        return value.get_raw_json_string().get(text);
    } else if (type == od::json_type::number) {
        // read, so that junk starting with a digit ("12\"x") is not passed over as a number
        double number = 0.0;
        return value.get_double().get(number); // any JSON number reads as a double, big integers too
    } else if (type == od::json_type::boolean) {
        bool flag = false;
        return value.get_bool().get(flag);
    } else {
        bool isNull = false;
        if (error_code e = value.is_null().get(isNull)) return e;
        return isNull ? OK : simdjson::N_ATOM_ERROR;
    }
    return WalkBrackets(raw, reading.open).verdict == Brackets::Matched ? OK : simdjson::TAPE_ERROR;
}

// ---- keys ----------------------------------------------------------------------------------

// `raw` points at a key's bytes as written, closed by its quote. The bytes read past a short
// key stay inside the document's padding, so the comparison needs no length.
template <std::size_t N>
inline bool Is(const char* raw, const char (&name)[N]) {
    return std::memcmp(raw, name, N - 1) == 0 && raw[N - 1] == '"';
}

inline bool HasEscape(const char* raw) {
    for (; *raw != '"'; ++raw) {
        if (*raw == '\\') return true;
    }
    return false;
}

enum class NoteKey : std::uint8_t {
    Other,
    Name,
    Ticks,
    DurationTicks,
    Velocity,
    Midi
};
enum class LevelKey : std::uint8_t {
    Other,
    Id,
    Name,
    Source,
    Cover,
    Author,
    Ads,
    Gems,
    Complexity,
    Bpm,
    OrderBy,
    Genre,
    Notes
};
enum class BundleKey : std::uint8_t {
    Other,
    Id,
    Name,
    Target,
    Label,
    Version,
    Enabled,
    Icon,
    Bonus,
    Scale,
    Ads,
    Gems,
    OffsetY
};

inline NoteKey ClassifyNote(const char* k) {
    switch (k[0]) {
    case 'n': return Is(k, "name") ? NoteKey::Name : NoteKey::Other;
    case 't': return Is(k, "ticks") ? NoteKey::Ticks : NoteKey::Other;
    case 'd': return Is(k, "durationTicks") ? NoteKey::DurationTicks : NoteKey::Other;
    case 'v': return Is(k, "velocity") ? NoteKey::Velocity : NoteKey::Other;
    case 'm': return Is(k, "midi") ? NoteKey::Midi : NoteKey::Other;
    default: return NoteKey::Other;
    }
}

inline LevelKey ClassifyLevel(const char* k) {
    switch (k[0]) {
    case 'i': return Is(k, "id") ? LevelKey::Id : LevelKey::Other;
    case 'n':
        if (Is(k, "name")) return LevelKey::Name;
        return Is(k, "notes") ? LevelKey::Notes : LevelKey::Other;
    case 's': return Is(k, "source") ? LevelKey::Source : LevelKey::Other;
    case 'c':
        if (Is(k, "cover")) return LevelKey::Cover;
        return Is(k, "complexity") ? LevelKey::Complexity : LevelKey::Other;
    case 'a':
        if (Is(k, "ads")) return LevelKey::Ads;
        return Is(k, "author") ? LevelKey::Author : LevelKey::Other;
    case 'g':
        if (Is(k, "gems")) return LevelKey::Gems;
        return Is(k, "genre") ? LevelKey::Genre : LevelKey::Other;
    case 'b': return Is(k, "bpm") ? LevelKey::Bpm : LevelKey::Other;
    case 'o': return Is(k, "orderBy") ? LevelKey::OrderBy : LevelKey::Other;
    default: return LevelKey::Other;
    }
}

inline BundleKey ClassifyBundle(const char* k) {
    switch (k[0]) {
    case 'i':
        if (Is(k, "id")) return BundleKey::Id;
        return Is(k, "icon") ? BundleKey::Icon : BundleKey::Other;
    case 'n': return Is(k, "name") ? BundleKey::Name : BundleKey::Other;
    case 't': return Is(k, "target") ? BundleKey::Target : BundleKey::Other;
    case 'l': return Is(k, "label") ? BundleKey::Label : BundleKey::Other;
    case 'v': return Is(k, "version") ? BundleKey::Version : BundleKey::Other;
    case 'e': return Is(k, "enabled") ? BundleKey::Enabled : BundleKey::Other;
    case 'b': return Is(k, "bonus") ? BundleKey::Bonus : BundleKey::Other;
    case 's': return Is(k, "scale") ? BundleKey::Scale : BundleKey::Other;
    case 'a': return Is(k, "ads") ? BundleKey::Ads : BundleKey::Other;
    case 'g': return Is(k, "gems") ? BundleKey::Gems : BundleKey::Other;
    case 'o': return Is(k, "offset_y") ? BundleKey::OffsetY : BundleKey::Other;
    default: return BundleKey::Other;
    }
}

// The key of `field` by `classify`. Keys are matched as written; only a key that matched
// nothing and holds an escape is unescaped and tried again.
template <class Key, class Classify>
inline error_code KeyOf(od::field& field, Classify classify, Key& key) {
    const char* raw = field.key().raw();
    key = classify(raw);
    if (key != Key::Other || !HasEscape(raw)) [[likely]]
        return OK;
    std::string_view unescaped;
    if (error_code e = field.unescaped_key().get(unescaped)) return e;
    char quoted[32];
    if (unescaped.size() >= sizeof(quoted) - 1) return OK;
    std::memcpy(quoted, unescaped.data(), unescaped.size());
    quoted[unescaped.size()] = '"';
    std::memset(quoted + unescaped.size() + 1, 0, sizeof(quoted) - unescaped.size() - 1);
    key = classify(quoted);
    return OK;
}

// ---- values --------------------------------------------------------------------------------

// The typed read of `key` failed with `failure`. A value of the expected type is malformed
// (the document fails); null counts as missing; any other type keeps the default.
error_code NotRead(od::value& value, Reading& reading, const char* key, error_code failure, od::json_type expected) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return e;
    if (type == expected) return failure;
    // type() looks at one byte only: a true, false or null of the wrong type is still checked
    if (type == od::json_type::boolean || type == od::json_type::null) {
        std::string_view token = value.raw_json_token();
        token = token.substr(0, token.find_first_of(" \t\r\n"));
        if (token != "true" && token != "false" && token != "null") return simdjson::TAPE_ERROR;
    }
    if (type == od::json_type::null) return OK;
    reading.Wrong(key);
    return SkipChecked(value, reading);
}

error_code ReadIntSlowly(od::value& value, int& out, Reading& reading, const char* key, error_code failure) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return e;
    if (type != od::json_type::number) return NotRead(value, reading, key, failure, od::json_type::number);
    double real;
    if (error_code e = value.get_double().get(real)) return e;
    const double rounded = std::round(real);
    if (rounded >= static_cast<double>(INT32_MIN) && rounded <= static_cast<double>(INT32_MAX)) {
        out = static_cast<int>(rounded);
    } else {
        reading.Wrong(key);
    }
    return OK;
}

inline error_code ReadInt(od::value& value, int& out, Reading& reading, const char* key) {
    std::int64_t number;
    const error_code e = value.get_int64().get(number);
    if (e == OK) [[likely]] {
        if (number >= INT32_MIN && number <= INT32_MAX) [[likely]] {
            out = static_cast<int>(number);
        } else {
            reading.Wrong(key);
        }
        return OK;
    }
    return ReadIntSlowly(value, out, reading, key, e);
}

inline error_code ReadFloat(od::value& value, float& out, Reading& reading, const char* key) {
    double number;
    const error_code e = value.get_double().get(number);
    if (e == OK) [[likely]] {
        if (std::fabs(number) <= static_cast<double>(FLT_MAX)) [[likely]] {
            out = static_cast<float>(number);
        } else {
            reading.Wrong(key);
        }
        return OK;
    }
    return NotRead(value, reading, key, e, od::json_type::number);
}

inline error_code ReadText(od::value& value, std::string& out, Reading& reading, const char* key) {
    std::string_view text;
    const error_code e = value.get_string().get(text);
    if (e == OK) [[likely]] {
        out.assign(text.data(), text.size());
        return OK;
    }
    return NotRead(value, reading, key, e, od::json_type::string);
}

inline error_code ReadBool(od::value& value, bool& out, Reading& reading, const char* key) {
    bool flag;
    const error_code e = value.get_bool().get(flag);
    if (e == OK) [[likely]] {
        out = flag;
        return OK;
    }
    return NotRead(value, reading, key, e, od::json_type::boolean);
}

// Runs `readItem(object)` for each object of the array in `value`; other elements are
// skipped as wrong. `value` not an array: the field keeps its default.
template <class ReadItem>
error_code ForEachObject(od::value& value, Reading& reading, const char* key, bool& wasArray, ReadItem readItem) {
    wasArray = false;
    od::array array;
    if (error_code e = value.get_array().get(array)) return NotRead(value, reading, key, e, od::json_type::array);
    wasArray = true;
    for (auto element : array) {
        if (error_code e = element.error()) return e;
        od::value& item = element.value_unsafe();
        od::object object;
        if (error_code e = item.get_object().get(object)) {
            if (e != simdjson::INCORRECT_TYPE) return e;
            reading.Wrong(key);
            if (error_code skipped = SkipChecked(item, reading)) return skipped;
            continue;
        }
        if (error_code e = readItem(object)) return e;
    }
    return OK;
}

// ---- records -------------------------------------------------------------------------------

// The loops below use each field where the iterator made it: copying it out first costs a
// stalled store-to-load forward per field, a third of the reading time.
error_code ReadNote(od::object& object, NoteData& note, Reading& reading) {
    for (auto entry : object) {
        if (error_code e = entry.error()) return e;
        od::field& field = entry.value_unsafe();
        NoteKey key;
        if (error_code e = KeyOf(field, ClassifyNote, key)) return e;
        od::value& value = field.value();
        error_code e = OK;
        switch (key) {
        case NoteKey::Name: e = ReadText(value, note.name, reading, "name"); break;
        case NoteKey::Ticks: e = ReadInt(value, note.ticks, reading, "ticks"); break;
        case NoteKey::DurationTicks: e = ReadInt(value, note.durationTicks, reading, "durationTicks"); break;
        case NoteKey::Velocity: e = ReadFloat(value, note.velocity, reading, "velocity"); break;
        case NoteKey::Midi: e = ReadInt(value, note.midi, reading, "midi"); break;
        case NoteKey::Other: e = SkipChecked(value, reading); break;
        }
        if (e) return e;
    }
    return OK;
}

error_code ReadNotes(od::value& value, std::vector<NoteData>& notes, Reading& reading) {
    // The count is known only at the end of the array: notes gather in a list that keeps its
    // room from level to level, then move to one allocation of the exact size.
    thread_local std::vector<NoteData> gathered;
    gathered.clear();
    bool wasArray = false;
    const error_code e = ForEachObject(value, reading, "notes", wasArray,
                                       [&](od::object& object) { return ReadNote(object, gathered.emplace_back(), reading); });
    if (e || !wasArray) return e;
    // a repeated key replaces what an earlier one gave, as for every other field
    notes.clear();
    notes.reserve(gathered.size());
    notes.insert(notes.end(), std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    return OK;
}

error_code ReadLevel(od::object& object, LevelData& level, Reading& reading) {
    for (auto entry : object) {
        if (error_code e = entry.error()) return e;
        od::field& field = entry.value_unsafe();
        LevelKey key;
        if (error_code e = KeyOf(field, ClassifyLevel, key)) return e;
        od::value& value = field.value();
        error_code e = OK;
        switch (key) {
        case LevelKey::Id: e = ReadInt(value, level.id, reading, "id"); break;
        case LevelKey::Name: e = ReadText(value, level.name, reading, "name"); break;
        case LevelKey::Source: e = ReadText(value, level.source, reading, "source"); break;
        case LevelKey::Cover: e = ReadText(value, level.cover, reading, "cover"); break;
        case LevelKey::Author: e = ReadText(value, level.author, reading, "author"); break;
        case LevelKey::Ads: e = ReadInt(value, level.ads, reading, "ads"); break;
        case LevelKey::Gems: e = ReadInt(value, level.gems, reading, "gems"); break;
        case LevelKey::Complexity: e = ReadInt(value, level.complexity, reading, "complexity"); break;
        case LevelKey::Bpm: e = ReadInt(value, level.bpm, reading, "bpm"); break;
        case LevelKey::OrderBy: e = ReadInt(value, level.orderBy, reading, "orderBy"); break;
        case LevelKey::Genre: e = ReadText(value, level.genre, reading, "genre"); break;
        case LevelKey::Notes: e = ReadNotes(value, level.notes, reading); break;
        case LevelKey::Other: e = SkipChecked(value, reading); break;
        }
        if (e) return e;
    }
    return OK;
}

error_code ReadBundle(od::object& object, BundleInfo& bundle, Reading& reading) {
    for (auto entry : object) {
        if (error_code e = entry.error()) return e;
        od::field& field = entry.value_unsafe();
        BundleKey key;
        if (error_code e = KeyOf(field, ClassifyBundle, key)) return e;
        od::value& value = field.value();
        error_code e = OK;
        switch (key) {
        case BundleKey::Id: e = ReadInt(value, bundle.id, reading, "id"); break;
        case BundleKey::Name: e = ReadText(value, bundle.name, reading, "name"); break;
        case BundleKey::Target: e = ReadText(value, bundle.target, reading, "target"); break;
        case BundleKey::Label: e = ReadText(value, bundle.label, reading, "label"); break;
        case BundleKey::Version: e = ReadInt(value, bundle.version, reading, "version"); break;
        case BundleKey::Enabled: e = ReadBool(value, bundle.enabled, reading, "enabled"); break;
        case BundleKey::Icon: e = ReadText(value, bundle.icon, reading, "icon"); break;
        case BundleKey::Bonus: e = ReadInt(value, bundle.bonus, reading, "bonus"); break;
        case BundleKey::Scale: e = ReadFloat(value, bundle.scale, reading, "scale"); break;
        case BundleKey::Ads: e = ReadInt(value, bundle.ads, reading, "ads"); break;
        case BundleKey::Gems: e = ReadInt(value, bundle.gems, reading, "gems"); break;
        case BundleKey::OffsetY: e = ReadFloat(value, bundle.offset_y, reading, "offset_y"); break;
        case BundleKey::Other: e = SkipChecked(value, reading); break;
        }
        if (e) return e;
    }
    return OK;
}

std::string Reason(error_code e) { return std::string("not a valid JSON document: ") + simdjson::error_message(e); }

} // namespace

struct RecordReader::Impl {
    od::parser parser;
    std::string copy; // texts that come without padding are read from here

    // Reads the wrapper object whose array sits under `arrayKey`; `readItem` fills one record.
    template <class Item, class ReadItem>
    std::optional<std::vector<Item>> Read(std::string_view text, std::size_t capacity, const char* arrayKey,
                                          std::string_view origin, std::string* reason, ReadItem readItem) {
        const std::string_view body = DropByteOrderMark(text);
        capacity = capacity >= text.size() ? capacity - static_cast<std::size_t>(body.data() - text.data()) : 0;
        const char* data = body.data();
        if (capacity < body.size() + simdjson::SIMDJSON_PADDING) {
            copy.reserve(body.size() + simdjson::SIMDJSON_PADDING);
            copy.assign(body);
            data = copy.data();
            capacity = copy.capacity();
        }

        auto fail = [&](std::string why) -> std::optional<std::vector<Item>> {
            if (reason) *reason = std::move(why);
            return std::nullopt;
        };
        // bytes are counted in the text as given, its byte-order mark included
        const std::size_t markBytes = static_cast<std::size_t>(body.data() - text.data());
        Reading reading;
        // The parser tells a broken structure only as "improper" or "ended early", whichever
        // it met first: the brackets themselves say which it is and where.
        auto broken = [&](error_code e) -> std::optional<std::vector<Item>> {
            if (e == simdjson::TAPE_ERROR || e == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) {
                const Brackets brackets = WalkBrackets(body, reading.open);
                const std::size_t at = brackets.at + markBytes;
                switch (brackets.verdict) {
                case Brackets::Mismatched: return fail(Logging::Format("mismatched bracket at byte {0}", at));
                case Brackets::Trailing:
                    return fail(Logging::Format("trailing bytes after the document at byte {0}", at));
                case Brackets::Open:
                    return fail(Logging::Format("the document ends early at byte {0}, inside a bracket", at));
                case Brackets::Matched:
                case Brackets::Unreadable: break;
                }
            }
            return fail(Reason(e));
        };

        od::document document;
        if (error_code e = parser.iterate(data, body.size(), capacity).get(document)) return broken(e);
        od::object root;
        if (error_code e = document.get_object().get(root)) {
            if (e == simdjson::INCORRECT_TYPE) return fail("the document is not a JSON object");
            return broken(e);
        }

        std::vector<Item> items;
        for (auto entry : root) {
            od::field field;
            if (error_code e = std::move(entry).get(field)) return broken(e);
            std::string_view key;
            if (error_code e = field.unescaped_key().get(key)) return broken(e);
            od::value& value = field.value();
            if (key != arrayKey) {
                if (error_code e = SkipChecked(value, reading)) return broken(e);
                continue;
            }
            od::json_type type;
            if (error_code e = value.type().get(type)) return broken(e);
            items.clear();
            bool wasArray = false;
            const error_code e = ForEachObject(value, reading, arrayKey, wasArray, [&](od::object& object) {
                return readItem(object, items.emplace_back(), reading);
            });
            if (e) return broken(e);
            if (!wasArray) {
                if (type == od::json_type::null) continue;
                return fail(Logging::Format("'{0}' is not an array", arrayKey));
            }
        }
        // past the root object only the end of the text may follow
        const char* after = nullptr;
        if (document.current_location().get(after) == OK) {
            return fail(Logging::Format("trailing bytes after the document at byte {0}",
                                                      static_cast<std::size_t>(after - data) + markBytes));
        }

        if (reading.wrongTypes > 0) {
            Log::Debug(RecordReader::TAG,
                       "Can't read {0} value(s) of '{1}' with the type they have, first under '{2}'; "
                       "they keep their defaults",
                       reading.wrongTypes, origin, reading.firstWrongKey);
        }
        return items;
    }
};

RecordReader::RecordReader() : impl_(std::make_unique<Impl>()) {}
RecordReader::~RecordReader() = default;

RecordReader& RecordReader::ForThisThread() {
    thread_local RecordReader reader;
    return reader;
}

std::string_view RecordReader::DropByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') text.remove_prefix(3);
    return text;
}

std::optional<Levels> RecordReader::ReadLevels(std::string_view text, std::string_view origin, std::string* reason,
                                               std::size_t capacity) {
    auto levels = impl_->Read<LevelData>(text, capacity, "levels", origin, reason, ReadLevel);
    if (!levels) return std::nullopt;
    return Levels{std::move(*levels)};
}

std::optional<Bundles> RecordReader::ReadBundles(std::string_view text, std::string_view origin, std::string* reason,
                                                 std::size_t capacity) {
    auto info = impl_->Read<BundleInfo>(text, capacity, "info", origin, reason, ReadBundle);
    if (!info) return std::nullopt;
    return Bundles{std::move(*info)};
}
