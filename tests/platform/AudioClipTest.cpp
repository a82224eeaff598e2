/*
 * Ogg songs are encoded on the spot by audiotest::WriteSong, loaded through LoadAudioClip and
 * compared with the shape they were made from. For the failures, a small function per case takes
 * the bytes of a good song, leaves one unusable path in the test's folder and returns it, and
 * loading that path must give null. A separate test builds an AudioClip directly from samples to
 * check how it counts frames.
 */
#include <algorithm>
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "AudioTestFiles.h"
#include "platform/audio/AudioClip.h"

using platform::AudioClip;
using platform::LoadAudioClip;

namespace {

struct SongShape {
    int channels;
    int frequency;
    double seconds;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of SongShape. Without
// it a failure would show the parameter as raw bytes.
void PrintTo(const SongShape& s, std::ostream* os) { *os << s.channels << " ch " << s.frequency << " Hz " << s.seconds << " s"; }

class AudioClipRoundTrip : public ::testing::TestWithParam<SongShape> {};

TEST_P(AudioClipRoundTrip, DecodesWhatWasEncoded) {
    const SongShape shape = GetParam();
    const TestFolder folder;
    const auto path = audiotest::WriteSong(folder / "tone.ogg", shape.channels, shape.frequency, shape.seconds);

    // The same file is loaded by plain path and by file URL, and both must give the same name,
    // taken from the file without folder or extension.
    for (const std::string& address : {path.string(), "file://" + path.string()}) {
        SCOPED_TRACE(address);
        const auto clip = LoadAudioClip(address);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), "tone");
        EXPECT_EQ(clip->channels(), shape.channels);
        EXPECT_EQ(clip->frequency(), shape.frequency);
        // The stream records its exact length: no padding from the codec's blocks.
        EXPECT_EQ(clip->samples(), std::llround(shape.seconds * shape.frequency));
        EXPECT_NEAR(clip->length(), shape.seconds, 1e-6);
        // samples() counts frames per channel, data() single floats: 1.25 s of stereo at 44100 Hz
        // is 55125 samples but 110250 floats.
        EXPECT_EQ(clip->data().size(), static_cast<std::size_t>(clip->samples() * shape.channels));
        // The tone survives the lossy codec: a peak near the 0.5 it was written with.
        float peak = 0.0f;
        for (float s : clip->data()) peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, 0.5f, 0.1f);
    }
}

// Test names come from the channel count alone, so a second stereo shape would produce a duplicate
// name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Shapes, AudioClipRoundTrip,
                         ::testing::Values(SongShape{1, 22050, 0.5}, SongShape{2, 44100, 1.25}),
                         [](const auto& param) { return param.param.channels == 1 ? std::string("Mono") : "Stereo"; });

// 2001 floats in two channels make 1000 whole frames, one second at 1000 Hz. The odd float is
// dropped from the data as well as from the count.
TEST(AudioClip, FromSamplesCountsFramesPerChannel) {
    const AudioClip clip("beep", 2, 1000, std::vector<float>(2001, 0.25f)); // a trailing half frame
    EXPECT_EQ(clip.samples(), 1000);
    EXPECT_FLOAT_EQ(clip.length(), 1.0f);
    EXPECT_EQ(clip.data().size(), 2000u);
}

// Each way a song file can be bad gives no clip, never a crash.
struct BadFile {
    const char* label;
    // Makes the bad file from a good song; returns the path to load.
    std::filesystem::path (*make)(const std::filesystem::path& folder, const std::string& good);
};

std::filesystem::path Missing(const std::filesystem::path& folder, const std::string&) { return folder / "none.ogg"; }
std::filesystem::path Empty(const std::filesystem::path& folder, const std::string&) {
    testfiles::WriteFile(folder / "empty.ogg", "");
    return folder / "empty.ogg";
}
// The cut goes by bytes and takes no account of where an Ogg page ends.
std::filesystem::path CutInHalf(const std::filesystem::path& folder, const std::string& good) {
    testfiles::WriteFile(folder / "half.ogg", good.substr(0, good.size() / 2));
    return folder / "half.ogg";
}
// Every Ogg page starts with the marker OggS, so the last occurrence is where the final page
// begins. What remains is intact page by page, and only the missing end of the stream gives it
// away.
std::filesystem::path LastPageMissing(const std::filesystem::path& folder, const std::string& good) {
    testfiles::WriteFile(folder / "short.ogg", good.substr(0, good.rfind("OggS"))); // whole pages, no end
    return folder / "short.ogg";
}
// The first 200 bytes open like a real stream, but no audio follows.
std::filesystem::path HeadersOnly(const std::filesystem::path& folder, const std::string& good) {
    testfiles::WriteFile(folder / "head.ogg", good.substr(0, 200));
    return folder / "head.ogg";
}
// XOR with a nonzero value changes each of the 64 bytes whatever it held, while the file keeps its
// length. Ogg pages carry a checksum, which is how such damage can be noticed.
std::filesystem::path DamagedPage(const std::filesystem::path& folder, const std::string& good) {
    std::string bad = good;
    for (std::size_t i = bad.size() * 3 / 4; i < bad.size() * 3 / 4 + 64; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    testfiles::WriteFile(folder / "damaged.ogg", bad);
    return folder / "damaged.ogg";
}
// The extension promises Ogg but the content is plain text, so the decision must rest on the
// bytes.
std::filesystem::path NotVorbis(const std::filesystem::path& folder, const std::string&) {
    testfiles::WriteFile(folder / "text.ogg", "{\"levels\": []}\n");
    return folder / "text.ogg";
}
// The path exists, and on Linux opening a folder for reading can succeed with only the read
// failing, so checking for existence is not enough.
std::filesystem::path AFolder(const std::filesystem::path& folder, const std::string&) {
    std::filesystem::create_directories(folder / "dir.ogg");
    return folder / "dir.ogg";
}

void PrintTo(const BadFile& f, std::ostream* os) { *os << f.label; }

class AudioClipBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(AudioClipBadFile, GivesNoClip) {
    const TestFolder folder;
    const std::string good = testfiles::ReadFile(audiotest::WriteSong(folder / "good.ogg", 2, 44100, 1.0));
    // The undamaged song has to load first; otherwise a null below could come from the encoder or
    // loader and not from the damage.
    ASSERT_NE(LoadAudioClip((folder / "good.ogg").string()), nullptr);
    EXPECT_EQ(LoadAudioClip(GetParam().make(folder.Path(), good).string()), nullptr);
}

// Each label becomes a test name, so labels must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, AudioClipBadFile,
                         ::testing::Values(BadFile{"Missing", Missing}, BadFile{"Empty", Empty},
                                           BadFile{"CutInHalf", CutInHalf}, BadFile{"LastPageMissing", LastPageMissing},
                                           BadFile{"HeadersOnly", HeadersOnly}, BadFile{"DamagedPage", DamagedPage},
                                           BadFile{"NotVorbis", NotVorbis}, BadFile{"AFolder", AFolder}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
