/*
 * Turns arbitrary bytes into a quoted JSON string appended to the caller's buffer.
 * AppendJsonString walks the text once, escaping ASCII where needed and handing each byte from
 * 0x80 up to SequenceLength, which decides whether a whole sequence is copied or one byte
 * replaced.
 */
#include "diagnostics/JsonString.h"

#include <cstddef>

namespace Logging {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at the start of `text`, or 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
    // Reads the first byte unchecked, so `text` must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 are left out as leads because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Has to precede the read of text[1], which a sequence cut short may not have.
    if (text.size() < length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!Continuation(static_cast<unsigned char>(text[i]))) return 0;
    return length;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = SequenceLength(text.substr(i));
            if (length == 0) {
                out += kReplacement;
                // Steps over one byte only, so valid text after a broken lead survives: E2 41
                // gives U+FFFD and "A", while the surrogate ED A0 80 gives three U+FFFD.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
        ++i;
    }
    out += '"';
}

} // namespace Logging
