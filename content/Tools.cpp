/*
 * Turns addresses into file names that stay inside a folder, finds and reads files, and escapes
 * names for use in addresses. GetFileName cuts the path out of an address, decodes its last
 * segment and passes the result to IsSafeFileName, which holds the rules for names; CheckFileName
 * asks the same method and adds the log line. No state is kept between calls, and a failure comes
 * back as an empty optional or false.
 */
#include "content/Tools.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "content/ContentPaths.h"
#include "diagnostics/Log.h"
#include "diagnostics/Format.h"

namespace {

// `text` with control characters shown as \xNN, so that a log line stays one readable line.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that the bytes of UTF-8 text from 0x80 up don't turn negative and count as
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Four characters, such as \x1F, and the closing NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The value of a hex digit in either case, or -1, by which PercentDecoded tells an escape from a
// plain '%'.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns '%' and two hex digits into the byte they give: %2F is 2 * 16 + 15 = 47, a '/'. A '%'
// without two such digits after it stays, so "100%" and "%zz" come through unchanged.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The length of the address scheme that starts `url` ("https" in "https://..."), or 0.
std::size_t SchemeLength(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == ':') return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    // No colon at all: a bare name or a relative path.
    return 0;
}

} // namespace

std::optional<std::string> Tools::GetFileName(std::string_view url) {
    const std::size_t scheme = SchemeLength(url);
    if (scheme == 0) {
        Log::Error(TAG, Logging::Format("Can't take a file name from '{0}': not an absolute address",
                                                      Printable(url)));
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme + 1);
    if (rest.starts_with("//")) {
        // the host, up to the path
        const std::size_t pathStart = rest.find_first_of("/?#", 2);
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.rfind('/');
    // Split first, decoded second: the escaped slash of "a%2Fb" ends up in the name, which is then
    // refused. Decoding first would quietly give "b".
    const std::string name = PercentDecoded(slash == std::string_view::npos ? rest : rest.substr(slash + 1));

    std::string reason;
    if (!IsSafeFileName(name, &reason)) {
        Log::Error(TAG, Logging::Format("Can't take a file name from '{0}': {1}", Printable(url), reason));
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> Tools::FindPath(std::string_view fileName, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        if (ContentPaths::IsAndroid() && dir.starts_with("jar:")) continue;
        std::string path = ContentPaths::Join(dir, fileName);
        if (FileExists(path)) return path;
    }
    return std::nullopt;
}

bool Tools::FileExists(const std::string& path) {
    if (path.empty() || path.starts_with("jar:")) return false;
    // With an error code the check doesn't throw on a file system error; a path that can't be
    // examined counts as missing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool Tools::IsSafeFileName(std::string_view name, std::string* reason) {
    auto refuse = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (name.empty()) return refuse("the name is empty");
    if (name == ".") return refuse("the name is '.'");
    // Looked for anywhere in the name, so "a..b" is refused as well.
    if (name.find("..") != std::string_view::npos) return refuse("the name holds '..'");
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return refuse("the name holds a path separator");
        if (byte < 0x20 || byte == 0x7F) return refuse("the name holds a control character");
    }
    return true;
}

bool Tools::CheckFileName(std::string_view tag, std::string_view name) {
    std::string reason;
    if (IsSafeFileName(name, &reason)) return true;
    Log::Error(tag, Logging::Format("Can't use '{0}' as a file name: {1}", Printable(name), reason));
    return false;
}

std::string Tools::EscapePathSegment(std::string_view segment) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        // unreserved characters and the sub-delimiters a path segment may carry as they are
        if (std::isalnum(byte) || std::strchr("-._~!$&'()*+,;=:@", c) != nullptr) {
            out += c;
        } else {
            // The two halves of the byte: a space, 0x20, becomes "%20".
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

bool Tools::ReadAllText(const std::string& path, std::string& text, std::string& reason, std::size_t spare) {
    text.clear();
    // Closes the file on each way out below; the deleter isn't called for a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    std::error_code sizeError;
    const std::uintmax_t expected = std::filesystem::file_size(path, sizeError);
    // An unknown size counts as 0, and the whole file then comes in through the chunk loop.
    const std::size_t size = sizeError ? 0 : static_cast<std::size_t>(expected);
    // `spare` is reserved before the read, so that a file of the expected size needs one
    // allocation only.
    text.reserve(size + spare);
    text.resize(size);
    const std::size_t used = size == 0 ? 0 : std::fread(text.data(), 1, size, file.get());
    // Cuts off the zero bytes that resize put in and a short read didn't fill.
    text.resize(used);
    if (used == size) {
        // the file may have grown since its size was taken
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) text.append(chunk, got);
    }
    // fread comes back short both at the end of the file and on an error; ferror tells them apart.
    // A partly read text is thrown away.
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        text.clear();
        return false;
    }
    // What the loop appended may have used up the spare bytes.
    if (text.capacity() < text.size() + spare) text.reserve(text.size() + spare);
    return true;
}
