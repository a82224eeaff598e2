#include "platform/audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "diagnostics/Log.h"

namespace platform {
namespace {
constexpr const char* TAG = "AudioClip";

std::string LocalPath(const std::string& address) {
    std::string_view rest = address;
    if (rest.starts_with("file://")) {
        rest.remove_prefix(7);
        if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    } else if (rest.starts_with("file:")) {
        rest.remove_prefix(5);
    }
    return std::string(rest);
}

// Reads the whole file; on failure returns nothing and says why.
std::optional<std::vector<unsigned char>> ReadFile(const std::string& path, std::string& reason) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        reason = "it is a folder";
        return std::nullopt;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "read error";
        return std::nullopt;
    }
    return bytes;
}

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, no reflection, computed with the
// checksum field read as zero.
std::uint32_t PageChecksum(const unsigned char* page, std::size_t length) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// vorbisfile keeps going on a file that was cut short or damaged and plays what it can; a
// song with holes or an early end would put the notes out of step with the music, so the
// page chain is checked first: whole, intact pages back to back, the last one closing the
// stream.
const char* CheckPages(const std::vector<unsigned char>& bytes) {
    const std::size_t size = bytes.size();
    if (size < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return "not an Ogg Vorbis file";
    std::size_t pos = 0;
    bool endOfStream = false;
    while (pos < size) {
        if (size - pos < 27) return "the file is cut short";
        if (std::memcmp(bytes.data() + pos, "OggS", 4) != 0) return "the file is damaged";
        const std::size_t segments = bytes[pos + 26];
        if (size - pos < 27 + segments) return "the file is cut short";
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += bytes[pos + 27 + i];
        const std::size_t pageLength = 27 + segments + body;
        if (size - pos < pageLength) return "the file is cut short";
        const unsigned char* page = bytes.data() + pos;
        const std::uint32_t stored = page[22] | (page[23] << 8) | (page[24] << 16) | (std::uint32_t{page[25]} << 24);
        if (PageChecksum(page, pageLength) != stored) return "the file is damaged";
        endOfStream = (bytes[pos + 5] & 0x04) != 0;
        pos += pageLength;
    }
    return endOfStream ? nullptr : "the file is cut short";
}

const char* VorbisReason(long code) {
    switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "bad Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "the audio data is damaged";
    case OV_EBADLINK: return "the stream is damaged";
    case OV_EINVAL: return "invalid stream";
    default: return "decoding failed";
    }
}

struct MemoryFile {
    const std::vector<unsigned char>* bytes;
    std::size_t pos = 0;
};

std::size_t MemoryRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* file = static_cast<MemoryFile*>(source);
    const std::size_t wanted = size * count;
    const std::size_t left = file->bytes->size() - file->pos;
    const std::size_t n = std::min(wanted, left);
    std::memcpy(out, file->bytes->data() + file->pos, n);
    file->pos += n;
    return size == 0 ? 0 : n / size;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(source);
    const auto size = static_cast<ogg_int64_t>(file->bytes->size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(file->pos);
    else if (whence == SEEK_END) base = size;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > size) return -1;
    file->pos = static_cast<std::size_t>(target);
    return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

class VorbisFile {
public:
    ~VorbisFile() {
        if (open) ov_clear(&file);
    }
    OggVorbis_File file{};
    bool open = false;
};

std::shared_ptr<AudioClip> Decode(const std::string& name, const std::vector<unsigned char>& bytes,
                                  std::string& reason) {
    MemoryFile memory{&bytes};
    const ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    VorbisFile vorbis;
    if (int rc = ov_open_callbacks(&memory, &vorbis.file, nullptr, 0, callbacks); rc < 0) {
        reason = VorbisReason(rc);
        return nullptr;
    }
    vorbis.open = true;
    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (!info || info->channels < 1 || info->rate < 1) {
        reason = "bad Vorbis header";
        return nullptr;
    }
    const int channels = info->channels;
    const long rate = info->rate;

    std::vector<float> data;
    if (const ogg_int64_t total = ov_pcm_total(&vorbis.file, -1); total > 0)
        data.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&vorbis.file, &pcm, 4096, &section);
        if (frames == 0) break;
        if (frames < 0) {
            reason = VorbisReason(frames);
            return nullptr;
        }
        const vorbis_info* now = ov_info(&vorbis.file, section);
        if (!now || now->channels != channels || now->rate != rate) {
            reason = "the stream changes format part way";
            return nullptr;
        }
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) data.push_back(pcm[c][f]);
    }
    if (data.empty()) {
        reason = "the song holds no audio";
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, channels, static_cast<int>(rate), std::move(data));
}
} // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)), channels_(std::max(channels, 1)), frequency_(std::max(frequency, 1)),
      data_(std::move(samples)) {
    data_.resize(data_.size() - data_.size() % static_cast<std::size_t>(channels_));
}

std::int64_t AudioClip::samples() const {
    return static_cast<std::int64_t>(data_.size() / static_cast<std::size_t>(channels_));
}

double AudioClip::lengthAsDouble() const { return static_cast<double>(samples()) / frequency_; }

float AudioClip::length() const { return static_cast<float>(lengthAsDouble()); }

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path) {
    std::string reason;
    try {
        const std::string local = LocalPath(path);
        if (local.empty()) {
            reason = "no path given";
        } else if (auto bytes = ReadFile(local, reason)) {
            if (bytes->empty()) {
                reason = "the file is empty";
            } else if (const char* bad = CheckPages(*bytes)) {
                reason = bad;
            } else if (auto clip = Decode(std::filesystem::path(local).stem().string(), *bytes, reason)) {
                Log::Debug(TAG, "Loaded audio clip '{0}': {1} channels, {2} Hz, {3} s", path, clip->channels(),
                           clip->frequency(), clip->length());
                return clip;
            }
        }
        Log::Error(TAG, "Can't load audio clip '" + path + "': " + reason, nullptr);
    } catch (const std::exception& e) {
        Log::Error(TAG, "Can't load audio clip '" + path + "': " + e.what(), &e);
    }
    return nullptr;
}

} // namespace platform
