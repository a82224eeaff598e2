// Songs as wide as a player's files come (a 9- or 16-channel WAV, a 9-channel Ogg): whatever
// the charter charts, the player plays, decoded or streamed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "charting/SongChart.h"
#include "charting/SongFixtures.h"
#include "common/TestFolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/Mixer.h"
#include "platform/audio/mixer/SongReader.h"
#include "platform/audio/mixer/SongStream.h"

namespace {

using fixtures::SongFormat;

// The name serves three times: as the song file's stem, in failure messages and as the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct Width {
    const char* name;
    SongFormat format;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// shown as raw bytes.
void PrintTo(const Width& width, std::ostream* out) { *out << width.name; }

class SongChannelsTest : public ::testing::TestWithParam<Width> {};

TEST_P(SongChannelsTest, ASongThatChartsPlays) {
    const Width& width = GetParam();
    TestFolder folder;
    constexpr int kRate = 22050;
    constexpr double kSeconds = 16.0;
    const auto path = folder / (std::string(width.name) + (width.format == SongFormat::Ogg ? ".ogg" : ".wav"));
    // Render gives one mono track and WriteSong copies it to each channel, so the cases differ in
    // format and width but not in sound.
    ASSERT_EQ(fixtures::WriteSong(path, width.format, fixtures::Render(fixtures::Clicks(120, kSeconds), kSeconds, kRate), kRate,
                                  width.channels),
              "");

    const auto made = charting::ChartSong(path);
    const auto* failed = std::get_if<charting::ChartError>(&made);
    // get_if gives null when the variant holds charts, and the detail is read only when the
    // assertion fails.
    ASSERT_EQ(failed, nullptr) << failed->detail;

    const auto decoded = platform::LoadAudioClip(path.string(), platform::ClipLoading::Decoded);
    ASSERT_NE(decoded, nullptr);
    // The width is held to the mixer's limit, not to width.channels, so a clip may have fewer
    // channels than its file; the streamed clip and the reader must then agree with the decoded
    // count.
    EXPECT_LE(decoded->channels(), platform::mixer::kMaxChannels);
    EXPECT_NEAR(decoded->lengthAsDouble(), kSeconds, 0.05);
    const auto streamed = platform::LoadAudioClip(path.string(), platform::ClipLoading::Streamed);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->channels(), decoded->channels());
    const auto reader = platform::mixer::SongReader::Open(path.string());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->channels(), decoded->channels());
    EXPECT_NE(platform::mixer::SongStream::Open(path.string()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Widths, SongChannelsTest,
                         ::testing::Values(Width{"stereo_wav", SongFormat::Wav, 2}, Width{"nine_wav", SongFormat::Wav, 9},
                                           Width{"sixteen_wav", SongFormat::Wav, 16}, Width{"nine_ogg", SongFormat::Ogg, 9}),
                         [](const auto& width) { return std::string(width.param.name); });

} // namespace
