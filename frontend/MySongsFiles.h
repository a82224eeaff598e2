#pragma once
// What the songs index and the charts cache do alike with their files in the data folder:
// read one whole, set a broken one aside, and quote the names and words they write.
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

} // namespace Frontend::MySongsFiles
