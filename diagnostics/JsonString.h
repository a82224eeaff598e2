#pragma once
// The one way the game writes text into JSON: trace lines, journals, the UI dump and the files
// it keeps. `text` goes between quotes; a quote and a backslash get a backslash, a newline, a
// return and a tab their short escapes, any other byte below 0x20 "\u00xx". Well-formed UTF-8
// is copied as it is; each byte of a broken sequence (cut short, overlong, a surrogate, past
// U+10FFFF) becomes U+FFFD, so what is written is always a document a JSON reader accepts.
// Thread-safe (no shared state).
#include <string>
#include <string_view>

namespace Logging {

void AppendJsonString(std::string& out, std::string_view text);

} // namespace Logging
