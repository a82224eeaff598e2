#include "frontend/MySongsFiles.h"

#include <filesystem>
#include <system_error>

#include "content/Tools.h"
#include "diagnostics/JsonString.h"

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
    std::string out;
    Logging::AppendJsonString(out, text);
    return out;
}

} // namespace Frontend::MySongsFiles
