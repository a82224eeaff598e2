#include "platform/audio/DownmixDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/audio/mixer/Mixer.h"

namespace platform {
namespace {

class DownmixDecoder final : public SongDecoder {
public:
    explicit DownmixDecoder(std::unique_ptr<SongDecoder> inner) : inner_(std::move(inner)) {
        facts_ = inner_->facts();
        facts_.channels = 1;
    }

    long Read(float* out, long frames) override {
        const auto channels = static_cast<std::size_t>(inner_->facts().channels);
        const long asked = std::clamp(frames, 0L, kBlockFrames);
        interleaved_.resize(static_cast<std::size_t>(asked) * channels);
        const long got = inner_->Read(interleaved_.data(), asked);
        if (got <= 0) return got;
        const float scale = 1.0f / static_cast<float>(channels);
        for (std::size_t f = 0; f < static_cast<std::size_t>(got); ++f) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c) sum += interleaved_[f * channels + c];
            // a damaged stretch may decode to NaN: it plays as silence, as the charter hears it
            out[f] = std::isfinite(sum) ? sum * scale : 0.0f;
        }
        return got;
    }

    bool Seek(std::int64_t frame) override { return inner_->Seek(frame); }

private:
    // the inner frames are many channels wide: read a block at a time to bound the scratch
    static constexpr long kBlockFrames = 4096;
    std::unique_ptr<SongDecoder> inner_;
    std::vector<float> interleaved_;
};

} // namespace

std::unique_ptr<SongDecoder> MixDownForMixer(std::unique_ptr<SongDecoder> decoder) {
    if (!decoder || decoder->facts().channels <= mixer::kMaxChannels) return decoder;
    return std::make_unique<DownmixDecoder>(std::move(decoder));
}

} // namespace platform
