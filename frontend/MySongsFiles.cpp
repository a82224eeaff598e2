/*
 * Carries file names of arbitrary bytes through JSON and back, and makes them fit for display,
 * beside small helpers for the JSON files themselves. StoredName and NameFromStored are a pair: a
 * leading NUL tells the reader that %XX escapes follow, and without it the text is the name
 * itself. StoredName and ShownName both step through a name with SequenceAt, whose 0 means a byte
 * that belongs to no UTF-8 sequence. ShownName can't be undone, so its result must not serve as a
 * key.
 */
#include "frontend/MySongsFiles.h"

#include <filesystem>
#include <system_error>

#include "content/Tools.h"
#include "diagnostics/JsonString.h"
#include "engine/ui/TextLayout.h"

namespace Frontend::MySongsFiles {
namespace {

constexpr char kMarker = '\0';
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, 0 for a byte outside one.
std::size_t SequenceAt(std::string_view text, std::size_t at) {
    std::size_t next = at;
    const char32_t codepoint = engine::ui::DecodeUtf8(text, next);
    // The decoder gives U+FFFD for a bad byte, but a name may really contain that character; its
    // three bytes EF BF BD tell the two apart.
    if (codepoint == 0xFFFD && text.substr(at, kReplacement.size()) != kReplacement) return 0;
    return next - at;
}

bool KeptAsItIs(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = SequenceAt(name, at);
        // A name with a NUL is escaped too, or a leading one would be taken for the marker.
        if (length == 0 || name[at] == kMarker) return false;
        at += length;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> ReadDocument(const std::string& path, std::string& reason) {
    // A missing file returns before `reason` is touched, so the caller must pass it in empty to
    // tell this from a failed read.
    if (!Tools::FileExists(path)) return std::nullopt;
    std::string text;
    if (!Tools::ReadAllText(path, text, reason)) return std::nullopt;
    return text;
}

void SetAside(const std::string& path) {
    // With an error_code a failed rename does not throw; the file then stays at its path.
    std::error_code error;
    std::filesystem::rename(path, path + ".bad", error);
}

std::string Quoted(std::string_view text) {
    std::string out;
    Logging::AppendJsonString(out, text);
    return out;
}

std::string StoredName(std::string_view name) {
    if (KeptAsItIs(name)) return std::string(name);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string stored(1, kMarker);
    for (std::size_t at = 0; at < name.size();) {
        // '%' is escaped so that a literal one can't be read as an escape: the bytes "%41" and E9
        // become NUL, "%2541%E9".
        const std::size_t length = name[at] == '%' || name[at] == kMarker ? 0 : SequenceAt(name, at);
        if (length > 0) {
            stored.append(name.substr(at, length));
            at += length;
            continue;
        }
        // Unsigned, since a negative char would shift to a negative index into kHex.
        const auto byte = static_cast<unsigned char>(name[at++]);
        stored += '%';
        stored += kHex[byte >> 4];
        stored += kHex[byte & 0xF];
    }
    return stored;
}

std::optional<std::string> NameFromStored(std::string_view stored) {
    if (stored.empty() || stored.front() != kMarker) return std::string(stored);
    std::string name;
    for (std::size_t at = 1; at < stored.size(); ++at) {
        if (stored[at] != '%') {
            name += stored[at];
            continue;
        }
        // Both digits must be there: a "%4" at the end gives -1 and the whole name is refused, as
        // are lower-case digits.
        const int high = at + 2 < stored.size() ? HexDigit(stored[at + 1]) : -1;
        const int low = high < 0 ? -1 : HexDigit(stored[at + 2]);
        if (low < 0) return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return name;
}

std::string ShownName(std::string_view name) {
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        const std::size_t length = SequenceAt(name, at);
        if (byte < 0x20 || byte == 0x7F || (length == 0 && byte < 0xA0)) {
            shown += kReplacement;
        } else if (length == 0) {
            // Latin-1: the byte is the code point, U+00A0..U+00FF in two bytes
            shown += static_cast<char>(0xC0 | (byte >> 6));
            // E9 becomes C3 A9: C0 | 3, then 80 | 29.
            shown += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            shown.append(name.substr(at, length));
            at += length;
            continue;
        }
        ++at;
    }
    return shown;
}

} // namespace Frontend::MySongsFiles
