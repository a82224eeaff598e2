/*
 * Turns a song file into an AudioClip, either decoded whole into memory as interleaved float
 * samples or streamed, keeping just the path and the length. LoadAudioClip checks the file first,
 * tries libsndfile when it is not an Ogg song, and then picks the form from the requested mode and
 * the song's length. Decode and the checks report through one `reason` text, which is logged when
 * no clip results, and the caller then gets null.
 */
#include "platform/audio/AudioClip.h"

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
#include "platform/FileAddress.h"
#include "platform/audio/SndFileDecoder.h"
#include "platform/audio/SongFile.h"

namespace platform {
namespace {
constexpr const char* TAG = "AudioClip";

// Decodes the whole song into memory.
std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& local, std::string& reason,
                                  std::unique_ptr<SongDecoder> decoder = nullptr) {
    // A decoder handed in is used as it is, which is how songs opened by libsndfile get here;
    // without one the file is opened now.
    if (!decoder) decoder = SongDecoder::Open(local, reason);
    if (!decoder) return nullptr;
    const SongFacts facts = decoder->facts();
    std::vector<float> data;
    // The frame count only sizes the reservation; the loop below decides the real length. Three
    // minutes of stereo at 44100 Hz reserve 15,876,000 floats.
    if (facts.frames > 0) data.reserve(static_cast<std::size_t>(facts.frames) * static_cast<std::size_t>(facts.channels));
    std::vector<float> chunk(static_cast<std::size_t>(4096 * facts.channels));
    for (;;) {
        const long frames = decoder->Read(chunk.data(), 4096);
        if (frames == 0) break;
        // Damage anywhere gives up the whole song, including the part already decoded.
        if (frames < 0) {
            reason = "the audio data is damaged";
            return nullptr;
        }
        // Read counts frames, not floats: a last read of 100 stereo frames copies 200 values and
        // leaves the stale rest of the chunk behind.
        data.insert(data.end(), chunk.begin(), chunk.begin() + frames * facts.channels);
    }
    if (data.empty()) {
        reason = "the song holds no audio";
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, facts.channels, facts.frequency, std::move(data));
}
} // namespace

// Channels and frequency are raised to at least 1 because both serve as divisors, here and in the
// length methods.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)), channels_(std::max(channels, 1)), frequency_(std::max(frequency, 1)),
      data_(std::move(samples)) {
    // Drops an incomplete last frame: 7 values in stereo become 6, which is 3 whole frames.
    data_.resize(data_.size() - data_.size() % static_cast<std::size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::Streamed(std::string name, std::string path, int channels, int frequency,
                                               std::int64_t frames) {
    auto clip = std::make_shared<AudioClip>(std::move(name), channels, frequency, std::vector<float>{});
    clip->path_ = std::move(path);
    // The length comes from the caller, since no samples are held to count; a negative one becomes
    // 0.
    clip->streamedFrames_ = std::max<std::int64_t>(frames, 0);
    return clip;
}

std::int64_t AudioClip::samples() const {
    if (streamed()) return streamedFrames_;
    // Counts samples per channel: 88,200 stereo values are 44,100 samples, which lasts one second
    // at 44100 Hz.
    return static_cast<std::int64_t>(data_.size() / static_cast<std::size_t>(channels_));
}

double AudioClip::lengthAsDouble() const { return static_cast<double>(samples()) / frequency_; }

float AudioClip::length() const { return static_cast<float>(lengthAsDouble()); }

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, ClipLoading how) {
    std::string reason;
    try {
        const std::string local = FileAddressPath(path);
        SongFacts facts;
        if (local.empty()) {
            reason = "no path given";
        } else if (std::string bad = CheckSong(local, &facts); !bad.empty()) {
            reason = std::move(bad);
            // a song of the player's own in another format: streamed through libsndfile when long
            std::string why;
            std::unique_ptr<SongDecoder> other;
            // The fallback hangs on the opening words of CheckSong's message, so changing that
            // wording there would switch it off.
            if (reason.starts_with("not an Ogg song")) {
                other = OpenSndFile(local, why);
                if (!other) reason += "; nor " + why;
            }
            if (other) {
                const std::string name = std::filesystem::path(local).stem().string();
                // Rely on `heard` only until Decode takes over the decoder and destroys it; the
                // log line below reads the clip instead.
                const SongFacts& heard = other->facts();
                // Compares frames with seconds times frequency, so no division by the frequency is
                // needed; a song exactly at the limit is decoded whole.
                const bool stream = how == ClipLoading::Streamed ||
                                    (how == ClipLoading::Auto &&
                                     static_cast<double>(heard.frames) > kStreamSongsLongerThan * heard.frequency);
                std::shared_ptr<AudioClip> clip =
                    stream ? AudioClip::Streamed(name, local, heard.channels, heard.frequency, heard.frames)
                           : Decode(name, local, reason, std::move(other));
                // Null only after a failed Decode, which has replaced `reason` with its own text
                // for the error logged at the end.
                if (clip) {
                    Log::Debug(TAG, "Loaded audio clip '{0}': {1} channels, {2} Hz, {3} s{4}", path, clip->channels(),
                               clip->frequency(), clip->length(), stream ? ", streamed" : "");
                    return clip;
                }
            }
        } else {
            const std::string name = std::filesystem::path(local).stem().string();
            const bool stream = how == ClipLoading::Streamed ||
                                (how == ClipLoading::Auto &&
                                 static_cast<double>(facts.frames) > kStreamSongsLongerThan * facts.frequency);
            // No decoder is open on this path, so Decode opens the file itself, while a streamed
            // clip takes its facts from CheckSong.
            std::shared_ptr<AudioClip> clip =
                stream ? AudioClip::Streamed(name, local, facts.channels, facts.frequency, facts.frames)
                       : Decode(name, local, reason);
            if (clip) {
                Log::Debug(TAG, "Loaded audio clip '{0}': {1} channels, {2} Hz, {3} s{4}", path, clip->channels(),
                           clip->frequency(), clip->length(), stream ? ", streamed" : "");
                return clip;
            }
        }
        Log::Error(TAG, "Can't load audio clip '" + path + "': " + reason, nullptr);
    } catch (const std::exception& e) {
        // Standard exceptions, such as running out of memory on a long song, end as a logged error
        // and a null clip too.
        Log::Error(TAG, "Can't load audio clip '" + path + "': " + e.what(), &e);
    }
    return nullptr;
}

} // namespace platform
