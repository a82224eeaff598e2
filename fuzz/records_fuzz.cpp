// The record reader on any bytes, as a levels document and as a blade catalogue: it gives
// records or a reason; records only for one object whose brackets all match, with nothing
// after it; in place and from a copy, with a byte-order mark and without, the same; and the
// records it gave, written out again, read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "content/RecordReader.h"
#include "content/Records.h"
#include "diagnostics/JsonString.h"

namespace {

void Require(bool promise) {
    if (!promise) __builtin_trap();
}

// Whether `text` is one object and white space around it, every closing bracket closing the
// last one opened outside strings. Scalars are not looked at: under keys that are skipped
// they are not read.
bool OneBalancedObject(std::string_view text) {
    std::string open;
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || text[i] != '{') return false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            if (i >= text.size()) return false;
        } else if (c == '\\') {
            ++i; // an escape outside a string, as the parser takes it
        } else if (c == '[' || c == '{') {
            open += c;
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != (c == ']' ? '[' : '{')) return false;
            open.pop_back();
            if (open.empty()) break;
        }
    }
    return open.empty() && i < text.size() && text.find_first_not_of(" \t\r\n", i + 1) == std::string_view::npos;
}

void Key(std::string& out, const char* key) {
    if (out.back() != '{') out += ',';
    Logging::AppendJsonString(out, key);
    out += ':';
}

void Field(std::string& out, const char* key, std::string_view value) {
    Key(out, key);
    Logging::AppendJsonString(out, value);
}

void Field(std::string& out, const char* key, int value) {
    Key(out, key);
    out += std::to_string(value);
}

// nine digits bring every float back exactly
void Field(std::string& out, const char* key, float value) {
    Key(out, key);
    char number[32];
    std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(value));
    out += number;
}

void Field(std::string& out, const char* key, bool value) {
    Key(out, key);
    out += value ? "true" : "false";
}

std::string Write(const Levels& levels) {
    std::string out = "{\"levels\":[";
    for (const LevelData& level : levels.levels) {
        if (out.back() != '[') out += ',';
        out += '{';
        Field(out, "id", level.id);
        Field(out, "name", level.name);
        Field(out, "source", level.source);
        Field(out, "cover", level.cover);
        Field(out, "author", level.author);
        Field(out, "ads", level.ads);
        Field(out, "gems", level.gems);
        Field(out, "complexity", level.complexity);
        Field(out, "bpm", level.bpm);
        Field(out, "orderBy", level.orderBy);
        Field(out, "genre", level.genre);
        Key(out, "notes");
        out += '[';
        for (const NoteData& note : level.notes) {
            if (out.back() != '[') out += ',';
            out += '{';
            Field(out, "name", note.name);
            Field(out, "ticks", note.ticks);
            Field(out, "durationTicks", note.durationTicks);
            Field(out, "velocity", note.velocity);
            Field(out, "midi", note.midi);
            out += '}';
        }
        out += "]}";
    }
    return out + "]}";
}

std::string Write(const Bundles& bundles) {
    std::string out = "{\"info\":[";
    for (const BundleInfo& blade : bundles.info) {
        if (out.back() != '[') out += ',';
        out += '{';
        Field(out, "id", blade.id);
        Field(out, "name", blade.name);
        Field(out, "target", blade.target);
        Field(out, "label", blade.label);
        Field(out, "version", blade.version);
        Field(out, "enabled", blade.enabled);
        Field(out, "icon", blade.icon);
        Field(out, "bonus", blade.bonus);
        Field(out, "scale", blade.scale);
        Field(out, "ads", blade.ads);
        Field(out, "gems", blade.gems);
        Field(out, "offset_y", blade.offset_y);
        out += '}';
    }
    return out + "]}";
}

// Two reads of one catalogue agree record by record and field by field: the written form
// holds every field.
bool Same(const Levels& a, const Levels& b) { return Write(a) == Write(b); }
bool Same(const Bundles& a, const Bundles& b) { return Write(a) == Write(b); }

std::optional<Levels> Read(RecordReader& reader, std::string_view text, std::string* reason, std::size_t capacity,
                           const Levels*) {
    return reader.ReadLevels(text, "fuzz", reason, capacity);
}

std::optional<Bundles> Read(RecordReader& reader, std::string_view text, std::string* reason, std::size_t capacity,
                            const Bundles*) {
    return reader.ReadBundles(text, "fuzz", reason, capacity);
}

template <class Wrapper>
void Check(std::string_view text) {
    RecordReader& reader = RecordReader::ForThisThread();
    constexpr const Wrapper* kind = nullptr;

    std::string reason;
    const std::optional<Wrapper> copied = Read(reader, text, &reason, 0, kind);
    Require(copied.has_value() == reason.empty());

    std::string padded(text);
    padded.reserve(text.size() + RecordReader::Padding);
    std::string inPlaceReason;
    const std::optional<Wrapper> inPlace = Read(reader, padded, &inPlaceReason, padded.capacity(), kind);
    Require(inPlace.has_value() == copied.has_value());
    Require(inPlaceReason == reason);
    if (copied) Require(Same(*copied, *inPlace));

    if (RecordReader::DropByteOrderMark(text).size() == text.size()) {
        const std::string marked = "\xEF\xBB\xBF" + std::string(text);
        std::string markedReason;
        const std::optional<Wrapper> withMark = Read(reader, marked, &markedReason, 0, kind);
        Require(withMark.has_value() == copied.has_value());
        if (copied) Require(Same(*copied, *withMark));
    }

    if (!copied) return;
    Require(OneBalancedObject(RecordReader::DropByteOrderMark(text)));
    const std::string written = Write(*copied);
    std::string writtenReason;
    const std::optional<Wrapper> again = Read(reader, written, &writtenReason, 0, kind);
    Require(again.has_value());
    Require(Same(*copied, *again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check<Levels>(text);
    Check<Bundles>(text);
    return 0;
}
