/*
 * Writes failure reasons, bytes, decimal figures and track names as plain text.
 */
#include "tools/demo/Midi2LevelText.h"

#include <cstdio>

namespace demo {

bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

std::string Hex(int byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(byte >> 4) & 0xf] + digits[byte & 0xf];
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x7f is the DEL control code, so it is escaped as well. Byte 0xE9 becomes \xE9:
        // substr(2) drops the "0x" that Hex puts in front.
        if (byte >= 0x20 && byte < 0x7f) out += c;
        else out += "\\x" + Hex(byte).substr(2);
    }
    return out;
}

} // namespace demo
