#pragma once
// What the songs index and the charts cache do alike with their files in the data folder:
// read one whole, set a broken one aside, quote the names and words they write, and keep file
// names that are not UTF-8 (a Latin-1 name from an old memory card) byte for byte.
#include <optional>
#include <string>
#include <string_view>

namespace Frontend::MySongsFiles {

// The file's text at `path`, or nothing with `reason` (a missing file is no reason: nothing and empty).
std::optional<std::string> ReadDocument(const std::string& path, std::string& reason);

// Set aside, so the next write starts afresh and the broken copy stays for a look.
void SetAside(const std::string& path);

// `text` as a JSON string, quotes included.
std::string Quoted(std::string_view text);

// A file name as the files keep it: well-formed UTF-8 as it is; any other byte string as a NUL
// (which no file name holds) and the name with each byte outside UTF-8, and each '%', as %XX.
std::string StoredName(std::string_view name);
// The name a stored one stands for; nothing when a marked one's escapes do not read.
[[nodiscard]] std::optional<std::string> NameFromStored(std::string_view stored);
// The name as the cards show it: well-formed UTF-8 as it is, a byte outside it read as Latin-1,
// a control character as U+FFFD, so the font is always given text it can draw.
std::string ShownName(std::string_view name);

} // namespace Frontend::MySongsFiles
