// A song the player brings as FLAC, WAV or MP3 plays: LoadAudioClip falls back to libsndfile
// for anything that is not an Ogg stream, and still refuses what no decoder reads.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "common/TestFolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/SongReader.h"

namespace {

// A sine tone or a set of constant channels is written with libsndfile into a temporary folder,
// then loaded back, so the expected samples are known without any stored song. The parameterised
// test checks the decoded clip first and then uses it as the reference for a SongReader that pulls
// the same file in pieces. The other tests cover songs with many channels and a file that carries
// a format's marker but no stream.
struct Format {
    const char* name;
    int format;
    double toleranceFrames; // MP3 frames pad the start and end
};

class AudioClipOtherFormats : public ::testing::TestWithParam<Format> {};

TEST_P(AudioClipOtherFormats, PlaysTheWholeSong) {
    TestFolder folder;
    const auto path = folder / (std::string("song.") + GetParam().name);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = GetParam().format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the null argument asks libsndfile for the error of
    // the last open.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(2 * 44100);
    // Samples are interleaved, left then right. The integer division i / 2 turns an index into its
    // frame, so indices 6 and 7 both hold frame 3 and the two channels are equal.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i / 2) / 44100.0));
    // The writef call counts frames, not floats: 44100 frames take all 88200 values.
    ASSERT_EQ(sf_writef_float(file, frames.data(), 44100), 44100);
    // Closing must come before loading, because it writes out what the encoder still holds and
    // completes the header.
    sf_close(file);

    const auto clip = platform::LoadAudioClip(path.string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    // The lossless formats allow no difference. MP3 may be off by 2400 frames, about 54 ms at this
    // rate.
    EXPECT_NEAR(static_cast<double>(clip->samples()), 44100.0, GetParam().toleranceFrames);
    float loudest = 0.0f;
    for (float s : clip->data()) loudest = std::max(loudest, std::abs(s));
    EXPECT_NEAR(loudest, 0.5f, 0.05f);

    // Streamed (as a long song is), its file is read as it plays, with the same samples.
    const auto streamed = platform::LoadAudioClip(path.string(), platform::ClipLoading::Streamed);
    ASSERT_TRUE(streamed && streamed->streamed());
    EXPECT_EQ(streamed->samples(), clip->samples());
    const auto reader = platform::mixer::SongReader::Open(streamed->path());
    ASSERT_NE(reader, nullptr);
    std::vector<float> heard(static_cast<std::size_t>(2 * reader->frames()));
    // Read may return fewer frames than asked for, so each pass goes on from where the last one
    // ended. The initial 1 in got only lets the loop start; a result of zero or less ends it, and
    // the unread rest of heard stays at zero for the comparison below to catch.
    for (std::int64_t at = 0, got = 1; at < reader->frames() && got > 0; at += got)
        got = reader->Read(at, reader->frames() - at, heard.data() + 2 * at);
    ASSERT_EQ(heard.size(), clip->data().size());
    // An odd step makes the index alternate between left and right, so about 89 spot checks cover
    // both channels along the whole song.
    for (std::size_t i = 0; i < heard.size(); i += 997) EXPECT_FLOAT_EQ(heard[i], clip->data()[i]) << "sample " << i;
}

// The name serves as file extension and as test name suffix, so it has to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, AudioClipOtherFormats,
                         ::testing::Values(Format{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
                                           Format{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
                                           Format{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2400}),
                         [](const auto& format) { return std::string(format.param.name); });

// Wider than the mixer: heard as the mean of its channels, as the charter hears it; the
// mixer's own width is played as it is.
TEST(AudioClipOtherFormats, ASongWiderThanTheMixerIsFoldedToTheMeanOfItsChannels) {
    // 8 is the widest song kept as it is, 9 the narrowest one folded, and 16 lies well past the
    // limit.
    for (const int channels : {8, 9, 16}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        TestFolder folder;
        const auto path = folder / "wide.wav";
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = channels;
        // Float samples hold multiples of 1/64 exactly, so no rounding to integers blurs the
        // expected values.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // channel c holds (c + 1) / 64 throughout
        std::vector<float> frames;
        float mean = 0.0f;
        // For 9 channels this is 45 / 64 / 9 = 5/64, or 0.078125, which differs from what the
        // first or last channel alone would give.
        for (int c = 0; c < channels; ++c) mean += static_cast<float>(c + 1) / 64.0f / static_cast<float>(channels);
        for (int f = 0; f < 800; ++f)
            for (int c = 0; c < channels; ++c) frames.push_back(static_cast<float>(c + 1) / 64.0f);
        ASSERT_EQ(sf_writef_float(file, frames.data(), 800), 800);
        sf_close(file);

        const auto clip = platform::LoadAudioClip(path.string(), platform::ClipLoading::Decoded);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->samples(), 800);
        // The eighth value of the first frame must still be 8/64, which shows that neither the
        // width nor the channel order changed.
        if (channels <= 8) {
            ASSERT_EQ(clip->channels(), channels);
            EXPECT_FLOAT_EQ(clip->data()[static_cast<std::size_t>(channels - 1)], static_cast<float>(channels) / 64.0f);
            continue;
        }
        ASSERT_EQ(clip->channels(), 1);
        EXPECT_FLOAT_EQ(clip->data().front(), mean);
        EXPECT_FLOAT_EQ(clip->data().back(), mean);
        const auto reader = platform::mixer::SongReader::Open(path.string());
        ASSERT_NE(reader, nullptr);
        float heard[100] = {};
        // Reading the last 100 of 800 frames shows that folding also works from the middle of a
        // file. One float per frame is enough room because the reader hands out the folded
        // channel.
        ASSERT_EQ(reader->Read(700, 100, heard), 100);
        EXPECT_FLOAT_EQ(heard[99], mean);
    }
}

TEST(AudioClipOtherFormats, RefusesWhatNothingReads) {
    TestFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the load below.
    std::ofstream(folder / "words.flac") << "fLaC but only words after it";
    EXPECT_EQ(platform::LoadAudioClip((folder / "words.flac").string()), nullptr);
}

} // namespace
