/*
 * Opens a song from a path or from bytes in memory through libsndfile and hands it out front to
 * back as blocks of mono floats. Both ways of opening end in Start, which turns down unusable
 * formats and records the length, rate, channels and tags; ReadMono depends on the channel count
 * set there. For bytes, a cursor kept beside the handle serves libsndfile's callbacks. Failures
 * come back as a null pointer or -1, with the reason in words.
 */
#include "charting/SongAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/SongFile.h"

namespace charting {
namespace {

std::string FormatName(int format) {
    // The mask drops the sample encoding and byte order. The three WAV containers share one name
    // because Start compares against it.
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: return "WAV";
    case SF_FORMAT_WAVEX: return "WAV";
    case SF_FORMAT_RF64: return "WAV";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_OGG: return "OGG";
    case SF_FORMAT_MPEG: return "MPEG";
    default: return "audio";
    }
}

std::string Text(SNDFILE* file, int which) {
    const char* text = sf_get_string(file, which);
    // libsndfile gives null for a tag the file lacks, and a std::string can't be built from null.
    return text ? std::string(text) : std::string();
}

} // namespace

std::unique_ptr<SongAudio> SongAudio::Open(const std::filesystem::path& path, std::string& reason) {
    std::unique_ptr<SongAudio> audio(new SongAudio());
    // libsndfile wants the format field zeroed before it opens a file for reading.
    SF_INFO info{};
    audio->file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!audio->file_) {
        // No handle exists after a failed open, so null asks for the library's last open error.
        reason = sf_strerror(nullptr);
        return nullptr;
    }
    // On failure the unique_ptr destroys the object, which closes the handle.
    if (!audio->Start(reason)) return nullptr;
    return audio;
}

std::unique_ptr<SongAudio> SongAudio::Open(std::span<const std::uint8_t> bytes, std::string& reason) {
    std::unique_ptr<SongAudio> audio(new SongAudio());
    // The callbacks get this raw pointer back as `user`, so the object owns the cursor while the
    // handle is open.
    audio->memory_ = std::make_unique<Memory>(Memory{bytes, 0});
    static SF_VIRTUAL_IO io{
        [](void* user) -> sf_count_t { return static_cast<sf_count_t>(static_cast<SongAudio::Memory*>(user)->bytes.size()); },
        [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            auto* m = static_cast<SongAudio::Memory*>(user);
            const auto size = static_cast<sf_count_t>(m->bytes.size());
            // Stands as it is for SEEK_SET. With 100 bytes, SEEK_END and -10 lead to 90.
            sf_count_t to = offset;
            if (whence == SEEK_CUR) to = m->at + offset;
            else if (whence == SEEK_END) to = size + offset;
            // The very end is a valid position; a target outside the bytes leaves the cursor where
            // it was.
            if (to < 0 || to > size) return -1;
            m->at = to;
            return to;
        },
        [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
            auto* m = static_cast<SongAudio::Memory*>(user);
            const auto size = static_cast<sf_count_t>(m->bytes.size());
            // At 90 of 100 bytes a request for 64 gets 10, and at the end 0. Seeks keep the cursor
            // within the size, so the upper bound is never negative.
            const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - m->at);
            if (n > 0) std::copy_n(m->bytes.data() + m->at, n, static_cast<std::uint8_t*>(ptr));
            m->at += n;
            return n;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* user) -> sf_count_t { return static_cast<SongAudio::Memory*>(user)->at; },
    };
    SF_INFO info{};
    audio->file_ = sf_open_virtual(&io, SFM_READ, &info, audio->memory_.get());
    if (!audio->file_) {
        reason = sf_strerror(nullptr);
        return nullptr;
    }
    if (!audio->Start(reason)) return nullptr;
    return audio;
}

bool SongAudio::Start(std::string& reason) {
    SF_INFO info{};
    // Asks the open handle again, so both ways of opening share this check; if nothing were filled
    // in, zero channels would be refused below.
    sf_command(file_, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    if (info.channels < 1 || info.channels > platform::kMostSongChannels || info.samplerate < 1000 || info.samplerate > 384000) {
        reason = "unusable format: " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz";
        return false;
    }
    facts_.frequency = info.samplerate;
    facts_.channels = info.channels;
    // libsndfile says "as long as it can be" when a stream does not say its length
    facts_.frames = info.frames > 0 && info.frames < (std::int64_t{1} << 50) ? info.frames : 0;
    facts_.format = FormatName(info.format);
    // a WAV cut short reads to where it stops; libsndfile's log keeps the length its header gave
    if (facts_.format == "WAV" && facts_.frames > 0) {
        char log[4096] = {};
        // One byte is held back so that the zeroed buffer stays terminated for strstr and sscanf.
        sf_command(file_, SFC_GET_LOG_INFO, log, sizeof log - 1);
        const char* data = std::strstr(log, "\ndata : ");
        long long said = 0, there = 0;
        // Scales the length up to the header's claim: 62,500 frames with 1,000,000 bytes said and
        // 250,000 there become 250,000 frames. AnalyseSong then finds the decoded audio too short
        // and reports it as truncated. Unless both numbers parse, the length stays.
        if (data && std::sscanf(data, "\ndata : %lld (should be %lld)", &said, &there) == 2 && there > 0 && said > there)
            facts_.frames = static_cast<std::int64_t>(static_cast<double>(facts_.frames) * static_cast<double>(said) / static_cast<double>(there));
    }
    facts_.title = Text(file_, SF_STR_TITLE);
    facts_.author = Text(file_, SF_STR_ARTIST);
    // floats read from integer formats come scaled to -1..1; clipping keeps odd files in range
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

SongAudio::~SongAudio() {
    // Runs before the members are destroyed, so the in-memory cursor still exists while libsndfile
    // closes.
    if (file_) sf_close(file_);
}

long SongAudio::ReadMono(float* out, long frames, std::string& reason) {
    const auto channels = static_cast<std::size_t>(facts_.channels);
    // Sized in samples, not frames: 512 stereo frames need 1024 floats.
    interleaved_.resize(static_cast<std::size_t>(frames) * channels);
    const sf_count_t got = sf_readf_float(file_, interleaved_.data(), frames);
    if (got <= 0) {
        // A read of nothing is either the end or an error, and only the handle's error state tells
        // them apart.
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            reason = sf_strerror(file_);
            return -1;
        }
        return 0;
    }
    // Averaging keeps the mix within the range of its channels: 0.5 and -0.1 give 0.2. One NaN
    // channel spoils the sum, so the whole frame turns to 0.
    const float scale = 1.0f / static_cast<float>(channels);
    for (sf_count_t f = 0; f < got; ++f) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) sum += interleaved_[static_cast<std::size_t>(f) * channels + c];
        // a damaged stream may decode to NaN: it reads as silence
        out[f] = std::isfinite(sum) ? sum * scale : 0.0f;
    }
    return static_cast<long>(got);
}

} // namespace charting
