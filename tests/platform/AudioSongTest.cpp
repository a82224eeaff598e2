// Songs as the level plays them: Vorbis or Opus, decoded whole or streamed from the file,
// and the files that are refused before anything is kept.
#include <algorithm>
#include <cmath>
#include <span>

#include <gtest/gtest.h>

#include "AudioTestFiles.h"
#include "engine/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/audio/SongFile.h"
#include "platform/audio/mixer/MixingBackend.h"
#include "platform/audio/mixer/SongStream.h"
#include "platform/http/DownloadCheck.h"

using platform::AudioClip;
using platform::ClipLoading;
using platform::LoadAudioClip;

namespace {
namespace fs = std::filesystem;

// The span only points into the string and copies nothing, so the string must outlive each use of
// it. Callers pass named strings, not temporaries.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(AudioSong, OpusDecodesWholeAndStreamsTheSameFrames) {
    const TestFolder folder;
    const fs::path path = folder / "tone.opus.ogg";
    testfiles::WriteFile(path, audiotest::OpusSongBytes(2, 1.5));

    // The mode is given outright here, so the song's length has no say in how it is loaded and the
    // same file can be compared both ways.
    const auto whole = LoadAudioClip(path.string(), ClipLoading::Decoded);
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(whole->streamed());
    EXPECT_EQ(whole->channels(), 2);
    EXPECT_EQ(whole->frequency(), 48000);
    // 1.5 s at 48000 Hz is 72000 frames.
    EXPECT_EQ(whole->samples(), 72000); // the end trim gives the exact length back
    float peak = 0.0f;
    for (float s : whole->data()) peak = std::max(peak, std::abs(s));
    // Opus is lossy, so the peak is only near 0.5 and needs a wide margin.
    EXPECT_NEAR(peak, 0.5f, 0.1f);

    const auto streamed = LoadAudioClip(path.string(), ClipLoading::Streamed);
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->streamed());
    // A streamed clip holds no samples of its own, so its sound can only be compared by playing
    // it, as done below.
    EXPECT_TRUE(streamed->data().empty());
    EXPECT_EQ(streamed->samples(), whole->samples());
    EXPECT_EQ(streamed->frequency(), 48000);

    // Streamed through the mixer: the same sound as the decoded clip, block for block.
    constexpr int kBlock = 512;
    // Each call builds its own backend with a clock fixed at 0, so both clips start from the same
    // mixer state and differ only in where their frames come from.
    auto render = [](const std::shared_ptr<AudioClip>& clip, int blocks) {
        platform::mixer::MixingBackend backend({48000, kBlock, [] { return 0.0; }});
        const auto voice = backend.StartVoice(clip, 0.0, {1.0f, 22000.0f, false});
        EXPECT_NE(voice, 0u);
        std::vector<float> out;
        std::vector<float> buffer(2 * kBlock);
        for (int b = 0; b < blocks; ++b) {
            backend.Render(buffer.data(), kBlock, 0.0);
            backend.BeginFrame(0.0);
            // The buffer is used again for the next block, so each block is copied out before the
            // loop goes round.
            out.insert(out.end(), buffer.begin(), buffer.end());
        }
        return out;
    };
    // 0.5 s is the stream's head: decoded before the voice starts, so no stall can differ.
    const auto expected = render(whole, 40);
    // 40 blocks of 512 are 20480 frames, about 0.43 s at 48 kHz, which stays inside the 0.5 s
    // head. More than 46 blocks would run past it and make the result depend on the worker's
    // timing.
    const auto actual = render(streamed, 40);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
    // Two silent renders would also be equal, so this proves that something was heard.
    EXPECT_GT(*std::max_element(actual.begin(), actual.end()), 0.3f);
}

// The names are crossed on purpose: Opus bytes sit under .ogg and a Vorbis song under .opus, so a
// choice made by extension would get both wrong.
TEST(AudioSong, CodecComesFromTheFirstPacketNotTheName) {
    const TestFolder folder;
    testfiles::WriteFile(folder / "song.ogg", audiotest::OpusSongBytes(1, 0.5));
    audiotest::WriteSong(folder / "song.opus", 1, 22050, 0.5);
    platform::SongFacts opus, vorbis;
    EXPECT_EQ(platform::CheckSong((folder / "song.ogg").string(), &opus), "");
    EXPECT_EQ(platform::CheckSong((folder / "song.opus").string(), &vorbis), "");
    EXPECT_EQ(opus.codec, platform::SongCodec::Opus);
    EXPECT_EQ(vorbis.codec, platform::SongCodec::Vorbis);
    // 0.5 s at 22050 Hz is 11025 frames.
    EXPECT_EQ(vorbis.frames, 11025);
}

// No loading mode is passed, so the loader chooses by length: 31 s is streamed and 2 s is decoded.
TEST(AudioSong, LongSongsStreamShortOnesAreDecoded) {
    const TestFolder folder;
    const auto longer = LoadAudioClip(audiotest::WriteSong(folder / "long.ogg", 1, 8000, 31.0).string());
    const auto shorter = LoadAudioClip(audiotest::WriteSong(folder / "short.ogg", 1, 8000, 2.0).string());
    ASSERT_NE(longer, nullptr);
    ASSERT_NE(shorter, nullptr);
    EXPECT_TRUE(longer->streamed());
    EXPECT_EQ(longer->samples(), 31 * 8000);
    EXPECT_FALSE(shorter->streamed());
}

// Each way a song file can be bad is refused at load, streamed or not, and by the check of
// downloaded bodies.
// A whole, well-formed Ogg stream of one page holding `packet`.
std::string OnePage(const std::string& packet) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, 5);
    ogg_packet p{};
    // The cast is needed only because ogg_packet holds a non-const pointer. libogg copies the
    // bytes into the stream and does not write to them.
    p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packet.data()));
    p.bytes = static_cast<long>(packet.size());
    // The one packet is both the first and the last of its stream, so both marks are set and the
    // stream counts as complete.
    p.b_o_s = 1;
    p.e_o_s = 1;
    ogg_stream_packetin(&stream, &p);
    ogg_page page;
    std::string out;
    // Flushing puts out whatever is buffered and returns 0 once nothing is left. The page points
    // into the stream's own memory, so it must be appended before the next flush and before the
    // clear.
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
    ogg_stream_clear(&stream);
    return out;
}

struct BadSong {
    const char* label;
    std::string bytes;
    const char* reason; // a part of the reason given
};

TEST(AudioSong, BadFilesAreRefusedBeforeAnythingIsKept) {
    const TestFolder folder;
    const std::string vorbis = testfiles::ReadFile(audiotest::WriteSong(folder / "v.ogg", 1, 22050, 1.0));
    const std::string opus = audiotest::OpusSongBytes(1, 1.0);
    const std::string stereo = testfiles::ReadFile(audiotest::WriteSong(folder / "s.ogg", 2, 22050, 0.5, 2));
    const std::string faster = testfiles::ReadFile(audiotest::WriteSong(folder / "f.ogg", 1, 44100, 0.5, 3));
    // The XOR with 0x20 changes a single bit and keeps the length, so nothing is cut short. Ogg
    // pages carry a checksum, which is what can reveal such a change.
    std::string flipped = vorbis;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    // Every Ogg page starts with "OggS", so cutting at its last occurrence leaves only whole pages
    // but loses the end of the stream. In the chained cases each part is a good song by itself,
    // and only the change of channels or rate at the join is refused.
    const std::vector<BadSong> cases = {
        {"empty", "", "empty"},
        {"not Ogg", "RIFF....WAVEfmt this is no song at all", "not an Ogg song"},
        {"Ogg of another codec", OnePage("\x80theora" + std::string(34, 'x')), "not a Vorbis or Opus"},
        {"Vorbis cut in half", vorbis.substr(0, vorbis.size() / 2), "cut short"},
        {"Vorbis without its last page", vorbis.substr(0, vorbis.rfind("OggS")), "cut short"},
        {"Opus cut in half", opus.substr(0, opus.size() / 2), "cut short"},
        {"Opus without its last page", opus.substr(0, opus.rfind("OggS")), "cut short"},
        {"a flipped bit", flipped, "damaged"},
        {"chained mono then stereo", vorbis + stereo, "changes format"},
        {"chained 22 then 44 kHz", vorbis + faster, "changes format"},
        {"Opus chained mono then stereo", opus + audiotest::OpusSongBytes(2, 0.5, 9), "changes format"},
    };
    // Each case overwrites the same bad.ogg, then goes through both loading modes and the check on
    // the bytes in memory.
    for (const BadSong& bad : cases) {
        SCOPED_TRACE(bad.label);
        const fs::path path = folder / "bad.ogg";
        testfiles::WriteFile(path, bad.bytes);
        EXPECT_EQ(LoadAudioClip(path.string(), ClipLoading::Decoded), nullptr);
        EXPECT_EQ(LoadAudioClip(path.string(), ClipLoading::Streamed), nullptr);
        const std::string reason = platform::CheckSong(AsBytes(bad.bytes));
        EXPECT_NE(reason.find(bad.reason), std::string::npos) << reason;
        // The download check must give the same text as CheckSong, not just some refusal. The
        // empty body is left out of this comparison.
        if (!bad.bytes.empty()) {
            EXPECT_EQ(platform::DownloadCheck::Content("song.ogg", AsBytes(bad.bytes)), reason);
        }
    }
    // The undamaged Opus song passes, so the check does not simply refuse everything.
    EXPECT_EQ(platform::DownloadCheck::Content("song.ogg", AsBytes(opus)), "");
}

// The level's song, streamed, on the headless backend: it keeps the frame clock exactly like
// the decoded song, pauses, seeks and stops at its end.
class StreamedSongSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The audio system and the listener are shared by the whole process, so a backend or pause
        // left by an earlier test is cleared first.
        platform::AudioSystem::Instance().SetBackend(nullptr);
        platform::AudioListener::SetPause(false);
        const fs::path path = audiotest::WriteSong(folder / "level.ogg", 2, 22050, 2.0);
        streamed = LoadAudioClip(path.string(), ClipLoading::Streamed);
        decoded = LoadAudioClip(path.string(), ClipLoading::Decoded);
        ASSERT_NE(streamed, nullptr);
        ASSERT_NE(decoded, nullptr);
    }
    // This runs before the fixture's members are destroyed, so the backend is reset while the
    // engine and its sources still exist.
    void TearDown() override { platform::AudioSystem::Instance().SetBackend(nullptr); }
    platform::AudioSource& Source(std::shared_ptr<AudioClip> clip) {
        auto& source = engine::GameObject::Create("song").AddComponent<platform::AudioSource>();
        source.SetClip(std::move(clip));
        return source;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0f / 60.0f);
    }
    // Members are destroyed in reverse order, so the folder outlasts the engine and the clips
    // loaded from it.
    TestFolder folder;
    engine::Engine engine;
    std::shared_ptr<AudioClip> streamed, decoded;
};

TEST_F(StreamedSongSource, KeepsTimeLikeTheDecodedSongAndStopsAtItsEnd) {
    platform::AudioSource& a = Source(streamed);
    platform::AudioSource& b = Source(decoded);
    a.Play();
    b.Play();
    Steps(45);
    // The expected time uses the same float 1/60 that Steps passes. A double 1.0 / 60.0 differs by
    // more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(a.timeAsDouble(), 45.0 * (1.0f / 60.0f));
    EXPECT_DOUBLE_EQ(a.timeAsDouble(), b.timeAsDouble());

    a.Pause();
    Steps(10);
    EXPECT_DOUBLE_EQ(a.timeAsDouble(), 45.0 * (1.0f / 60.0f));
    EXPECT_FALSE(a.isPlaying());
    a.UnPause();
    // The seek replaces the held 0.75 s, so the next steps count from 1.5 s.
    a.SetTime(1.5);
    Steps(6);
    EXPECT_DOUBLE_EQ(a.timeAsDouble(), 1.5 + 6.0 * (1.0f / 60.0f));
    EXPECT_TRUE(a.isPlaying());

    // 1.6 s plus 30 steps of 1/60 s is 2.1 s. A source that ran out reads 0, not the song's
    // length.
    Steps(30); // past the 2 s end
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(a.timeAsDouble(), 0.0);
}

TEST_F(StreamedSongSource, PlaysThroughTheMixerFromTheFile) {
    platform::mixer::MixingBackend backend({48000, 512, [] { return 0.0; }});
    const auto voice = backend.StartVoice(streamed, 1.0, {1.0f, 22000.0f, false});
    ASSERT_NE(voice, 0u);
    // No block has been rendered yet, so the position is exactly the requested start.
    EXPECT_DOUBLE_EQ(backend.GetVoice(voice).position, 1.0);
    // A file that went away between load and play gives no voice, and says why.
    fs::remove(streamed->path());
    // The clip object is still there but holds no samples, so a new voice depends on the file and
    // gets id 0 without it.
    EXPECT_EQ(backend.StartVoice(streamed, 0.0, {}), 0u);
}

} // namespace
