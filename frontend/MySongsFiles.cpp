#include "frontend/MySongsFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "content/Tools.h"

namespace Frontend::MySongsFiles {

std::optional<std::string> ReadDocument(const std::string& path, std::string& reason) {
    if (!Tools::FileExists(path)) return std::nullopt;
    std::string text;
    if (!Tools::ReadAllText(path, text, reason)) return std::nullopt;
    return text;
}

void SetAside(const std::string& path) {
    std::error_code error;
    std::filesystem::rename(path, path + ".bad", error);
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace Frontend::MySongsFiles
