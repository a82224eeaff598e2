#pragma once
// Test songs for the audio tests, written with the game's own encoder.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <opus.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "tools/demo/OggVorbisWriter.h"

namespace audiotest {

inline std::vector<float> Sine(int channels, int frequency, double seconds, double hz, double amplitude) {
    // Rounding keeps the length exact where a product falls just below a whole number. 0.5 s at
    // 22050 Hz gives 11025 frames; each frame holds the same value once per channel.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * frequency));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / frequency));
    return samples;
}

inline std::filesystem::path WriteSong(const std::filesystem::path& path, int channels, int frequency, double seconds) {
    demo::OggVorbisSettings settings;
    settings.channels = channels;
    settings.frequency = frequency;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(demo::WriteOggVorbis(path.string(), Sine(channels, frequency, seconds, 440.0, 0.5), settings, &error))
        << error;
    return path;
}

// Lets the caller choose the serial, which songs need when they are joined into one chained file.
inline std::filesystem::path WriteSong(const std::filesystem::path& path, int channels, int frequency, double seconds,
                                       int serial) {
    demo::OggVorbisSettings settings;
    settings.channels = channels;
    settings.frequency = frequency;
    settings.serial = serial;
    std::string error;
    EXPECT_TRUE(demo::WriteOggVorbis(path.string(), Sine(channels, frequency, seconds, 440.0, 0.5), settings, &error))
        << error;
    return path;
}

// An Ogg Opus song of a 440 Hz tone at 48 kHz, `seconds` long to the frame.
inline std::string OpusSongBytes(int channels, double seconds, int serial = 7) {
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &error);
    EXPECT_EQ(error, OPUS_OK);
    opus_int32 preSkip = 0;
    // The encoder delays its output by this many frames. The count goes into the header so that a
    // decoder drops them again.
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&preSkip));
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::string out;
    // With flush set, a page goes out even if it is small; otherwise only once enough data has
    // gathered.
    auto pages = [&](bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    auto put = [&](unsigned char* data, long bytes, ogg_int64_t granule, bool first, bool last, ogg_int64_t number) {
        ogg_packet packet{};
        packet.packet = data;
        packet.bytes = bytes;
        packet.b_o_s = first;
        packet.e_o_s = last;
        packet.granulepos = granule;
        packet.packetno = number;
        // libogg copies the packet's bytes, so the caller can reuse its buffer at once.
        ogg_stream_packetin(&stream, &packet);
    };
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<unsigned char>(channels),
                              static_cast<unsigned char>(preSkip & 0xff), static_cast<unsigned char>(preSkip >> 8),
                              0x80, 0xbb, 0, 0, 0, 0, 0}; // 48000 Hz, no gain, mapping family 0
    put(head, sizeof head, 0, true, false, 0);
    // Ogg Opus wants the head alone on the first page, and the audio to start on a new page after
    // the tags, so both headers are flushed.
    pages(true);
    unsigned char tags[16] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0};
    put(tags, sizeof tags, 0, false, false, 1);
    pages(true);

    constexpr int kPacket = 960; // 20 ms
    const std::vector<float> tone = Sine(channels, 48000, seconds, 440.0, 0.5);
    const auto frames = static_cast<ogg_int64_t>(tone.size()) / channels;
    // The dropped delay has to be encoded on top of the tone. With a delay of 312, 72000 frames
    // end at 72312, which takes 76 packets or 72960 frames.
    const ogg_int64_t end = preSkip + frames;
    std::vector<float> pcm(static_cast<std::size_t>(kPacket * channels));
    unsigned char packet[4000];
    ogg_int64_t number = 2;
    for (ogg_int64_t at = 0; at < end; at += kPacket, ++number) {
        for (ogg_int64_t i = 0; i < kPacket * channels; ++i) {
            const ogg_int64_t k = at * channels + i;
            // Past the end of the tone the last packets are filled with silence, since the encoder
            // only takes whole packets.
            pcm[static_cast<std::size_t>(i)] = k < static_cast<ogg_int64_t>(tone.size()) ? tone[static_cast<std::size_t>(k)] : 0.0f;
        }
        const opus_int32 bytes = opus_encode_float(encoder, pcm.data(), kPacket, packet, sizeof packet);
        EXPECT_GT(bytes, 0);
        const bool last = at + kPacket >= end;
        // The last granule position is cut to the true end, 72312 and not 72960 in the example, so
        // a decoder trims the padding and returns exactly 72000 frames.
        put(packet, bytes, std::min(at + kPacket, end), false, last, number);
        pages(false);
    }
    pages(true);
    ogg_stream_clear(&stream);
    opus_encoder_destroy(encoder);
    return out;
}

// The bytes of a short mono song, made once per process.
inline const std::string& SongBytes() {
    static const std::string bytes = [] {
        const TestFolder folder("song-bytes");
        return testfiles::ReadFile(WriteSong(folder / "song.ogg", 1, 22050, 0.25));
    }();
    return bytes;
}

} // namespace audiotest
