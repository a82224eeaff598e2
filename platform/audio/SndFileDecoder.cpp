/*
 * Wraps a libsndfile handle as a SongDecoder, so that a song in one of its formats streams through
 * the same Read and Seek as an Ogg song. OpenSndFile checks the channels and the rate before it
 * makes a decoder.
 */
#include "platform/audio/SndFileDecoder.h"

#include <sndfile.h>

#include "platform/audio/DownmixDecoder.h"

namespace platform {
namespace {

class SndFileDecoder final : public SongDecoder {
public:
    SndFileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file) {
        facts_.channels = info.channels;
        facts_.frequency = info.samplerate;
        facts_.frames = info.frames;
    }
    ~SndFileDecoder() override { sf_close(file_); }

    long Read(float* out, long frames) override {
        const sf_count_t got = sf_readf_float(file_, out, frames);
        if (got > 0) return static_cast<long>(got);
        // A count of 0 means either the end or an error, so the handle's error state decides
        // between 0 and -1.
        return sf_error(file_) == SF_ERR_NO_ERROR ? 0 : -1;
    }
    bool Seek(std::int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) >= 0; }

private:
    SNDFILE* file_;
};

} // namespace

std::unique_ptr<SongDecoder> OpenSndFile(const std::string& path, std::string& reason) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        reason = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMostSongChannels || info.samplerate < 1000 || info.samplerate > 384000) {
        reason = std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz can't be played";
        // No decoder owns the handle yet, so it is closed by hand here; past this point the
        // decoder's destructor closes it.
        sf_close(file);
        return nullptr;
    }
    return MixDownForMixer(std::make_unique<SndFileDecoder>(file, info));
}

} // namespace platform
