#pragma once
// What a downloaded body must be before it is kept under its final name: the whole answer
// (status 200, or 206 to a range that was asked for; as many bytes as the Content-Length
// said) and a whole file of the kind its name says. Each check gives the reason it refused,
// empty when the body may be kept. Any thread; no logging.
//
//   .ogg         a whole, playable Vorbis or Opus song (CheckSong in platform/audio)
//   .png         the header decodes, every chunk whole with a good checksum, IEND last
//   .jpg .jpeg   the header decodes, the segments run to the end marker, nothing after it
//   .glb         a glTF binary: version 2, declared length that of the file, a JSON chunk
//                first, the chunks filling it exactly
//   other names  anything
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class DownloadCheck {
public:
    // `headers` with names in lower case, as the client keeps them.
    static std::string Answer(long status, const std::map<std::string, std::string>& headers, std::uint64_t bodyBytes,
                              bool rangeAsked);
    // Keyed by the extension of `fileName`, in any case.
    static std::string Content(std::string_view fileName, std::span<const std::uint8_t> bytes);
    // Whether Content looks at the bytes of a file of this name at all.
    static bool ChecksContent(std::string_view fileName);

    static std::string Ogg(std::span<const std::uint8_t> bytes);
    static std::string Png(std::span<const std::uint8_t> bytes);
    static std::string Jpeg(std::span<const std::uint8_t> bytes);
    static std::string Glb(std::span<const std::uint8_t> bytes);

    DownloadCheck() = delete;
};

} // namespace platform
