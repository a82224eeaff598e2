/*
 * Judges a download in two independent steps: Answer compares the status and byte count with what
 * the server promised, and Content picks a format check by the file's extension. Both return a
 * reason in words, with the empty string as the pass. The PNG, JPEG and glTF checks walk the
 * container from its start with a running offset and test how many bytes are left before reading
 * on, so a cut-off file is noticed without decoding its pixels or meshes.
 */
#include "platform/http/DownloadCheck.h"

#include "platform/audio/SongFile.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

namespace platform {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The caller must have four bytes at p. Each shifted byte is widened to unsigned first, since one
// of 0x80 or more, promoted to int, would overflow when shifted by 24. The bytes 00 00 01 02 give
// 258.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The byte order of glTF binaries: 02 01 00 00 gives 258.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// ".ogg" for "Songs/level1.OGG"; empty when the name has none.
std::string Extension(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t slash = fileName.find_last_of('/');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return Lower(fileName.substr(dot));
}

// Content-Length as a number; several copies of the header must agree. Nothing when it is not one.
bool ParseLength(std::string_view text, std::uint64_t& length) {
    // "512, 512" gives 512, while "512, 513" and an empty text are refused. `length` may already
    // be written when a later item fails, so it counts only after true.
    bool any = false;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        // Nineteen digits stay below 10^19, which fits in 64 unsigned bits, so the sum below can't
        // overflow.
        if (item.empty() || item.size() > 19) return false;
        std::uint64_t value = 0;
        for (const char c : item) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (any && value != length) return false;
        length = value;
        any = true;
    }
    return any;
}

// ---- PNG ----

std::array<std::uint32_t, 256> PngCrcTable() {
    // Each entry is what eight single-bit steps of the reflected CRC-32 make of one byte value, so
    // PngCrc needs one lookup a byte.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

std::uint32_t PngCrc(Bytes typeAndData) {
    // Built on the first call; the language lets one thread build it while others wait.
    static const std::array<std::uint32_t, 256> table = PngCrcTable();
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t byte : typeAndData) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

bool ImageHeaderDecodes(Bytes bytes) {
    // stb takes the size as an int, and a larger one would not survive the cast.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    int width = 0;
    int height = 0;
    int channels = 0;
    // This reads the header, not the pixels, so a body cut off further on can still pass here; the
    // walks in Png and Jpeg have to catch that.
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) == 1 &&
           width > 0 && height > 0;
}

} // namespace

std::string DownloadCheck::Answer(long status, const std::map<std::string, std::string>& headers,
                                  std::uint64_t bodyBytes, bool rangeAsked) {
    // An unasked 206 is refused because its body may be just a part of the file. A 200 passes even
    // when a range was asked for, since a server may ignore the range and send everything.
    if (status != 200 && !(status == 206 && rangeAsked)) return "status " + std::to_string(status);
    const auto length = headers.find("content-length");
    // A chunked answer's length is in its chunks; a Content-Length beside it means nothing.
    if (length == headers.end() || headers.count("transfer-encoding") > 0) return {};
    std::uint64_t promised = 0;
    if (!ParseLength(length->second, promised)) return "Content-Length '" + length->second + "' is not a byte count";
    // For a 206 the Content-Length counts the part sent, so bodyBytes must be the bytes of this
    // answer, without any kept from before.
    if (promised != bodyBytes)
        return "body of " + std::to_string(bodyBytes) + " bytes, Content-Length " + std::to_string(promised);
    return {};
}

std::string DownloadCheck::Content(std::string_view fileName, Bytes bytes) {
    const std::string extension = Extension(fileName);
    if (extension == ".ogg") return Ogg(bytes);
    if (extension == ".png") return Png(bytes);
    if (extension == ".jpg" || extension == ".jpeg") return Jpeg(bytes);
    if (extension == ".glb") return Glb(bytes);
    return {};
}

// Must name the same extensions as Content, or callers are told wrongly whether the bytes get
// looked at.
bool DownloadCheck::ChecksContent(std::string_view fileName) {
    const std::string extension = Extension(fileName);
    return extension == ".ogg" || extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
           extension == ".glb";
}

std::string DownloadCheck::Ogg(Bytes bytes) {
    if (bytes.empty()) return "not an Ogg stream: the body is empty";
    return CheckSong(bytes);
}

std::string DownloadCheck::Png(Bytes bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof(kSignature) || std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
        return "not a PNG image";
    if (!ImageHeaderDecodes(bytes)) return "its PNG header does not decode";
    std::size_t at = sizeof(kSignature);
    bool pixels = false;
    while (at < bytes.size()) {
        // The smallest chunk is 12 bytes: length, type and checksum of 4 each, with no data.
        if (bytes.size() - at < 12) return "the PNG image breaks off at byte " + std::to_string(at);
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        // Comparing with what is left, instead of adding to `at`, avoids overflow; the test above
        // keeps the subtraction from going below zero.
        if (length > 0x7fffffffu || bytes.size() - at - 12 < length)
            return "the PNG image breaks off at byte " + std::to_string(at);
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        // The checksum covers type and data but not the length field. For a 13-byte IHDR at 8 it
        // spans bytes 12 to 28 and is stored at 29.
        if (PngCrc(bytes.subspan(at + 4, 4 + length)) != BigEndian32(bytes.data() + at + 8 + length))
            return "the PNG chunk " + type + " at byte " + std::to_string(at) + " fails its checksum";
        // Moved on before the IEND test, so that `at` is then the end of the image and can be
        // compared with the body's size.
        at += 12 + length;
        if (type == "IDAT") pixels = true;
        if (type == "IEND") {
            if (!pixels) return "the PNG image holds no pixels";
            if (at != bytes.size()) return "the PNG image goes on after its end";
            return {};
        }
    }
    return "the PNG image has no end chunk: it is cut off";
}

std::string DownloadCheck::Jpeg(Bytes bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) return "not a JPEG image";
    if (!ImageHeaderDecodes(bytes)) return "its JPEG header does not decode";
    std::size_t at = 2;
    bool frame = false;
    while (at < bytes.size()) {
        if (bytes[at] != 0xff) return "the JPEG image is damaged at byte " + std::to_string(at);
        while (at < bytes.size() && bytes[at] == 0xff) ++at; // fill bytes before a marker
        // Each break out of the outer loop leads to the cut-off reason at the end.
        if (at == bytes.size()) break;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xd9) {
            if (at != bytes.size()) return "the JPEG image goes on after its end marker";
            return frame ? std::string() : "the JPEG image holds no frame";
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue; // no length of their own
        if (bytes.size() - at < 2) break;
        // The length counts its own two bytes but not the marker. With the marker at 2 and 3, `at`
        // is 4, and a length of 16 leads to the next marker at 20.
        const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
        if (length < 2 || bytes.size() - at < length) break;
        at += length;
        // C0 to CF announce a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning).
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) frame = true;
        // A scan's length covers its header alone; the coded data after it has no length and must
        // be searched. The outer loop then goes on, as a progressive image has several scans.
        if (marker == 0xda) {
            // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
            while (at + 1 < bytes.size()) {
                // Stops on the FF itself, which the outer loop expects to find. In FF FF D9 the
                // first FF is stepped over and the second one stops the search.
                if (bytes[at] == 0xff && bytes[at + 1] != 0x00 && !(bytes[at + 1] >= 0xd0 && bytes[at + 1] <= 0xd7) &&
                    bytes[at + 1] != 0xff)
                    break;
                ++at;
            }
            if (at + 1 >= bytes.size()) break;
        }
    }
    return "the JPEG image has no end marker: it is cut off";
}

std::string DownloadCheck::Glb(Bytes bytes) {
    constexpr std::uint32_t kMagic = 0x46546c67; // "glTF"
    constexpr std::uint32_t kJsonChunk = 0x4e4f534a; // "JSON"; the chunks after it are the loader's affair
    if (bytes.size() < 12 || LittleEndian32(bytes.data()) != kMagic) return "not a glTF binary";
    if (LittleEndian32(bytes.data() + 4) != 2) return "the glTF binary is not of version 2";
    const std::uint32_t declared = LittleEndian32(bytes.data() + 8);
    // Must be equal, so a file with bytes added is refused as well as one cut short.
    if (declared != bytes.size())
        return "the glTF binary declares " + std::to_string(declared) + " bytes and has " + std::to_string(bytes.size());
    std::size_t at = 12;
    for (int chunk = 0; at < bytes.size(); ++chunk) {
        if (bytes.size() - at < 8) return "the glTF binary has a damaged chunk at byte " + std::to_string(at);
        const std::uint32_t length = LittleEndian32(bytes.data() + at);
        const std::uint32_t type = LittleEndian32(bytes.data() + at + 4);
        // The 8 bytes of chunk header are known to be there, so this subtraction can't wrap.
        if (bytes.size() - at - 8 < length) return "the glTF binary has a damaged chunk at byte " + std::to_string(at);
        if (chunk == 0) {
            if (type != kJsonChunk) return "the glTF binary does not begin with its JSON chunk";
            std::string_view json(reinterpret_cast<const char*>(bytes.data() + at + 8), length);
            // Padding counts as part of the chunk's length, so it is trimmed before the braces are
            // compared.
            const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
            while (!json.empty() && blank(json.front())) json.remove_prefix(1);
            while (!json.empty() && blank(json.back())) json.remove_suffix(1);
            // Looks at the outer braces only; the JSON between them is not parsed.
            if (json.size() < 2 || json.front() != '{' || json.back() != '}')
                return "the JSON chunk of the glTF binary is no JSON object";
        }
        // A 20-byte chunk at 12 puts the next header at 40.
        at += 8 + std::size_t{length};
    }
    // The loop never ran: the file is a bare 12-byte header.
    if (at == 12) return "the glTF binary holds no chunk";
    return {};
}

} // namespace platform
