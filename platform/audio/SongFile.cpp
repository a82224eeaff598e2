/*
 * Checks that a song is whole and opens it for reading, from a file or from memory, with
 * ByteSource hiding which of the two it is. CheckSong walks the bytes page by page, then opens a
 * decoder to prove the headers and learn the length. Opening picks Vorbis or Opus from the first
 * packet, moves the source into that decoder and passes it through MixDownForMixer; a path that
 * does not start as Ogg goes to libsndfile instead. The codec libraries call back into the source
 * through a raw pointer, so each decoder owns its source and frees the library's state before the
 * source goes.
 */
#include "platform/audio/SongFile.h"

#include "platform/audio/DownmixDecoder.h"
#include "platform/audio/SndFileDecoder.h"

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

// Seekable bytes under a decoder or the page walk: a file or a block of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(void* out, std::size_t n) = 0;
    virtual bool Seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t Tell() const = 0;
};

// Takes over an open, non-null FILE and closes it at the end. A short count from fread can mean
// the end or a disk error; failed() tells the two apart for CheckSong.
class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    ~FileSource() override { std::fclose(file_); }
    std::size_t Read(void* out, std::size_t n) override { return std::fread(out, 1, n, file_); }
    bool Seek(std::int64_t offset, int whence) override { return fseeko(file_, offset, whence) == 0; }
    std::int64_t Tell() const override { return ftello(file_); }
    bool failed() const { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

// Reads a block it does not own, so the bytes must outlive it. at_ stays between 0 and the size,
// which keeps the subtraction in Read from wrapping below zero.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(void* out, std::size_t n) override {
        n = std::min(n, bytes_.size() - at_);
        if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    bool Seek(std::int64_t offset, int whence) override {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(at_) : whence == SEEK_END ? size
                                                                                                           : 0;
        // The size itself is a valid place, as seeking to the end is how a library learns the
        // length. With 100 bytes and at_ at 40, SEEK_CUR by 60 lands on 100, while SEEK_CUR by 70
        // is refused and leaves at_ at 40.
        if (base + offset < 0 || base + offset > size) return false;
        at_ = static_cast<std::size_t>(base + offset);
        return true;
    }
    std::int64_t Tell() const override { return static_cast<std::int64_t>(at_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::unique_ptr<FileSource> OpenFile(const std::string& path, std::string& reason) {
    std::error_code ec;
    // On Linux fopen can open a folder for reading and only the reads fail, so a folder is caught
    // first. If this test itself errs it answers false, and fopen then supplies the reason.
    if (std::filesystem::is_directory(path, ec)) {
        reason = "it is a folder";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSource>(file);
}

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, no reflection, computed with the
// checksum field read as zero.
std::uint32_t PageChecksum(const std::uint8_t* page, std::size_t length) {
    // Built once, at the first call. Entry i is the byte i pushed through eight shifts from the
    // top of the register: for i = 1 the bit reaches the top after seven shifts and the eighth
    // leaves the polynomial, so t[1] is 0x04c11db7.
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
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// The codec of a first packet, or false for one that is neither.
bool CodecOf(const std::uint8_t* packet, std::size_t size, SongCodec& codec) {
    // The size is tested before the bytes are compared, so a packet shorter than the mark is not
    // read past its end.
    if (size >= 7 && std::memcmp(packet, "\x01vorbis", 7) == 0) {
        codec = SongCodec::Vorbis;
        return true;
    }
    if (size >= 8 && std::memcmp(packet, "OpusHead", 8) == 0) {
        codec = SongCodec::Opus;
        return true;
    }
    return false;
}

// Walks the pages from the start: each whole, with a good checksum, the first opening the
// stream with a Vorbis or Opus header, the last closing it. A decoder plays on over a cut or
// a hole, which would put the notes out of step with the music.
std::string WalkPages(ByteSource& in, SongCodec& codec) {
    constexpr std::size_t kHeader = 27;
    // Room for the largest page a header can describe: 27 bytes, 255 segment sizes and 255
    // segments of 255 bytes, 65307 in all. No size read from the file can therefore overrun the
    // buffer.
    std::vector<std::uint8_t> page(kHeader + 255 + 255 * 255);
    std::int64_t offset = 0;
    std::uint8_t lastFlags = 0;
    for (bool first = true;; first = false) {
        const std::size_t got = in.Read(page.data(), kHeader);
        // Nothing left at a page boundary is the regular end of the walk. A failed read can look
        // the same here, which is why CheckSong asks the file about errors afterwards.
        if (got == 0 && !first) break;
        if (got == 0) return "the file is empty";
        const auto at = [&] { return std::to_string(offset); };
        // The mark is compared before the header's length is judged, so a tiny file of another
        // kind is called no Ogg song rather than one cut short.
        if (first && (got < 4 || std::memcmp(page.data(), "OggS", 4) != 0)) return "not an Ogg song";
        if (got < kHeader) return "the file is cut short at byte " + at();
        if (std::memcmp(page.data(), "OggS", 4) != 0) return "the file is damaged at byte " + at();
        if (page[4] != 0) return "the Ogg page at byte " + at() + " is of an unknown version";
        // Bit 0x02 marks a stream's first page and bit 0x04 its last.
        const std::uint8_t flags = page[5];
        if (first && !(flags & 0x02)) return "the file does not begin with the stream's first page";
        const std::size_t segments = page[26];
        if (in.Read(page.data() + kHeader, segments) < segments) return "the file is cut short at byte " + at();
        // The header gives no body length, only the size of each segment. Segments of 255, 255 and
        // 10 bytes make a body of 520 and a page of 27 + 3 + 520 = 550 bytes.
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += page[kHeader + i];
        const std::size_t length = kHeader + segments + body;
        if (in.Read(page.data() + kHeader + segments, body) < body) return "the file is cut short at byte " + at();
        // The checksum is stored lowest byte first; putting it together by shifts gives the same
        // number on any host.
        const std::uint32_t stored =
            std::uint32_t{page[22]} | (std::uint32_t{page[23]} << 8) | (std::uint32_t{page[24]} << 16) | (std::uint32_t{page[25]} << 24);
        if (PageChecksum(page.data(), length) != stored) return "the file is damaged at byte " + at();
        // The codec is looked for only after the checksum holds, so a damaged first page is
        // reported as damage and not as a foreign codec.
        if (first && !CodecOf(page.data() + kHeader + segments, body, codec)) return "not a Vorbis or Opus song";
        lastFlags = flags;
        offset += static_cast<std::int64_t>(length);
    }
    // Only the file's final page is held to this, so the end marks inside a chain of streams pass
    // unremarked.
    if (!(lastFlags & 0x04)) return "the file is cut short: the stream has no last page";
    return {};
}

// The codec named by the first page, read from the start; the source is put back there.
bool DetectCodec(ByteSource& in, SongCodec& codec) {
    // 290 bytes: the longest header with its segment table, and the eight bytes of the longer
    // codec mark behind it.
    std::uint8_t head[27 + 255 + 8];
    const std::size_t got = in.Read(head, sizeof head);
    in.Seek(0, SEEK_SET);
    // The length is tested first because head[26], read below, is unset when fewer than 27 bytes
    // came. With one segment the packet starts at byte 28.
    if (got < 27 || std::memcmp(head, "OggS", 4) != 0) return false;
    const std::size_t body = 27 + std::size_t{head[26]};
    return got > body && CodecOf(head + body, got - body, codec);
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

const char* OpusReason(int code) {
    switch (code) {
    case OP_EREAD: return "read error";
    case OP_ENOTFORMAT: return "not an Ogg Opus file";
    case OP_EVERSION: return "unsupported Opus version";
    case OP_EBADHEADER: return "bad Opus header";
    case OP_EIMPL: return "an Opus feature the decoder lacks";
    case OP_EFAULT: return "decoder fault";
    case OP_EBADLINK:
    case OP_EBADTIMESTAMP: return "the stream is damaged";
    case OP_ENOSEEK: return "the song can't be sought in";
    default: return "decoding failed";
    }
}

constexpr const char* kFormatChanges = "the stream changes format part way";

// open_ says that file_ holds live state, so the destructor clears only what opened. ov_clear runs
// in the destructor's body, while in_ still exists.
class VorbisDecoder final : public SongDecoder {
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> in) : in_(std::move(in)) {}
    ~VorbisDecoder() override {
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string& reason) {
        const ov_callbacks callbacks{
            [](void* out, std::size_t size, std::size_t count, void* in) -> std::size_t {
                // The library expects an answer like fread's, in whole items rather than bytes;
                // the test for 0 keeps the division defined.
                return size == 0 ? 0 : static_cast<ByteSource*>(in)->Read(out, size * count) / size;
            },
            [](void* in, ogg_int64_t offset, int whence) {
                return static_cast<ByteSource*>(in)->Seek(offset, whence) ? 0 : -1;
            },
            nullptr,
            [](void* in) { return static_cast<long>(static_cast<ByteSource*>(in)->Tell()); }};
        if (const int rc = ov_open_callbacks(in_.get(), &file_, nullptr, 0, callbacks); rc < 0) {
            reason = VorbisReason(rc);
            return false;
        }
        open_ = true;
        const vorbis_info* info = ov_info(&file_, 0);
        if (!info || info->channels < 1 || info->rate < 1) {
            reason = "bad Vorbis header";
            return false;
        }
        // facts_ describes one format for the whole song, so each later link is held to the first:
        // a 44100 Hz link followed by one at 48000 Hz is refused here instead of changing speed
        // part way.
        for (long link = 1; link < ov_streams(&file_); ++link) {
            const vorbis_info* part = ov_info(&file_, static_cast<int>(link));
            if (!part || part->channels != info->channels || part->rate != info->rate) {
                reason = kFormatChanges;
                return false;
            }
        }
        facts_ = {SongCodec::Vorbis, info->channels, static_cast<int>(info->rate), ov_pcm_total(&file_, -1)};
        return true;
    }

    long Read(float* out, long frames) override {
        float** pcm = nullptr;
        int section = 0;
        // The cap of 1048576 frames keeps the cast to int in range. The library may give fewer
        // frames than asked, so a short count does not mean the end.
        const long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min(frames, 1L << 20)), &section);
        if (n <= 0) return n;
        const vorbis_info* now = ov_info(&file_, section);
        // The caller sized `out` for the channels in facts_; a section with more would write past
        // it.
        if (!now || now->channels != facts_.channels) return OV_EBADLINK;
        const int channels = facts_.channels;
        // The library hands out one array per channel, and the song is read interleaved: in
        // stereo, frame 3 goes to out[6] and out[7].
        for (long f = 0; f < n; ++f)
            for (int c = 0; c < channels; ++c) out[f * channels + c] = pcm[c][f];
        return n;
    }

    bool Seek(std::int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

private:
    std::unique_ptr<ByteSource> in_;
    OggVorbis_File file_{};
    bool open_ = false;
};

// file_ stays null unless the library opened the stream, and that alone tells the destructor
// whether there is anything to free. The source belongs to in_ on either path, as the callbacks
// give the library no close function.
class OpusDecoder final : public SongDecoder {
public:
    explicit OpusDecoder(std::unique_ptr<ByteSource> in) : in_(std::move(in)) {}
    ~OpusDecoder() override {
        if (file_) op_free(file_);
    }

    bool Open(std::string& reason) {
        static const OpusFileCallbacks callbacks{
            [](void* in, unsigned char* out, int n) {
                return static_cast<int>(static_cast<ByteSource*>(in)->Read(out, static_cast<std::size_t>(n)));
            },
            [](void* in, opus_int64 offset, int whence) {
                return static_cast<ByteSource*>(in)->Seek(offset, whence) ? 0 : -1;
            },
            [](void* in) -> opus_int64 { return static_cast<ByteSource*>(in)->Tell(); }, nullptr};
        int error = 0;
        file_ = op_open_callbacks(in_.get(), &callbacks, nullptr, 0, &error);
        if (!file_) {
            reason = OpusReason(error);
            return false;
        }
        const int channels = op_channel_count(file_, 0);
        // Only the channels can differ between links, as each one decodes at the same rate.
        for (int link = 1; link < op_link_count(file_); ++link) {
            if (op_channel_count(file_, link) != channels) {
                reason = kFormatChanges;
                return false;
            }
        }
        facts_ = {SongCodec::Opus, channels, 48000, op_pcm_total(file_, -1)}; // Opus always decodes at 48 kHz
        return true;
    }

    long Read(float* out, long frames) override {
        // The library takes the room in floats, not frames, but answers in frames per channel: 960
        // stereo frames ask for 1920 floats. Open has made sure that all links share one channel
        // count, so the link index is not asked for.
        const long room = std::min(frames, 1L << 20) * facts_.channels;
        return op_read_float(file_, out, static_cast<int>(room), nullptr);
    }

    bool Seek(std::int64_t frame) override { return op_pcm_seek(file_, frame) == 0; }

private:
    std::unique_ptr<ByteSource> in_;
    OggOpusFile* file_ = nullptr;
};

// DetectCodec leaves the source at its start, where the library must begin. The source moves into
// the decoder before Open, so a failed open drops both together and leaves only the reason.
std::unique_ptr<SongDecoder> OpenDecoder(std::unique_ptr<ByteSource> in, std::string& reason) {
    SongCodec codec{};
    if (!DetectCodec(*in, codec)) {
        reason = "not a Vorbis or Opus song";
        return nullptr;
    }
    if (codec == SongCodec::Opus) {
        auto decoder = std::make_unique<OpusDecoder>(std::move(in));
        if (decoder->Open(reason)) return MixDownForMixer(std::move(decoder));
        return nullptr;
    }
    auto decoder = std::make_unique<VorbisDecoder>(std::move(in));
    if (decoder->Open(reason)) return MixDownForMixer(std::move(decoder));
    return nullptr;
}

} // namespace

std::unique_ptr<SongDecoder> SongDecoder::Open(const std::string& path, std::string& reason) {
    // Opened before the format is known, so that a folder or a missing file gives its reason here.
    // For a song that is not Ogg this handle simply closes on return, since libsndfile opens the
    // path itself.
    auto in = OpenFile(path, reason);
    if (!in) return nullptr;
    // A song of the player's own in another format (FLAC, WAV, MP3) streams through libsndfile.
    if (!StartsAsOgg(path)) return OpenSndFile(path, reason);
    return OpenDecoder(std::move(in), reason);
}

std::unique_ptr<SongDecoder> SongDecoder::Open(std::span<const std::uint8_t> bytes, std::string& reason) {
    return OpenDecoder(std::make_unique<MemorySource>(bytes), reason);
}

bool StartsAsOgg(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return true; // the Ogg decoders say why it does not open
    char magic[4] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // A file of fewer than four bytes counts as not Ogg.
    return got == sizeof magic && std::memcmp(magic, "OggS", sizeof magic) == 0;
}

// Passes Ogg songs only: a FLAC file that SongDecoder::Open would play is turned away by the walk.
// `facts` is left untouched on failure.
std::string CheckSong(const std::string& path, SongFacts* facts) {
    std::string reason;
    auto walk = OpenFile(path, reason);
    if (!walk) return reason;
    std::string bad;
    {
        SongCodec codec{};
        bad = WalkPages(*walk, codec);
    }
    // Asked before `bad` is looked at, because a disk error shortens a read and the walk would
    // call the file cut short.
    if (walk->failed()) return "read error";
    if (!bad.empty()) return bad;
    // Opens the path afresh, as the walk has left its own handle at the end.
    auto decoder = SongDecoder::Open(path, reason);
    if (!decoder) return reason;
    // Also catches a negative length, which is how the codec libraries report that they can't tell
    // the total.
    if (decoder->facts().frames <= 0) return "the song holds no audio";
    if (facts) *facts = decoder->facts();
    return {};
}

// The same order as for a file, without the read error test, as memory has no reads that fail.
std::string CheckSong(std::span<const std::uint8_t> bytes, SongFacts* facts) {
    MemorySource walk(bytes);
    SongCodec codec{};
    if (std::string bad = WalkPages(walk, codec); !bad.empty()) return bad;
    std::string reason;
    auto decoder = SongDecoder::Open(bytes, reason);
    if (!decoder) return reason;
    if (decoder->facts().frames <= 0) return "the song holds no audio";
    if (facts) *facts = decoder->facts();
    return {};
}

} // namespace platform
