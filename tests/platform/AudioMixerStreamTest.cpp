// A song streamed from disk must sound exactly like the same song decoded whole.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/MixingBackend.h"
#include "platform/audio/mixer/SongStream.h"
#include "platform/AudioTestFiles.h"

using platform::mixer::SongStream;

namespace {

constexpr int kBlock = 512;

// Waits (a few seconds at most) until `ready` holds.
template <class F>
bool WaitFor(F&& ready) {
    for (int i = 0; i < 2000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
}

bool WaitDecoded(const SongStream& stream, std::int64_t frame) {
    return WaitFor([&] { return stream.decodedUntil() >= frame; });
}

class AudioMixerStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = audiotest::WriteSong(folder / "song.ogg", 2, 44100, 3.0).string();
        clip = platform::LoadAudioClip(path);
        ASSERT_NE(clip, nullptr);
        stream = SongStream::Open(path);
        ASSERT_NE(stream, nullptr);
    }
    TestFolder folder;
    std::string path;
    std::shared_ptr<platform::AudioClip> clip;
    std::shared_ptr<SongStream> stream;
};

TEST_F(AudioMixerStreamTest, ReadsTheSameFramesAsTheDecodedClipAcrossSeeks) {
    EXPECT_EQ(stream->frames(), clip->samples());
    EXPECT_EQ(stream->channels(), 2);
    EXPECT_EQ(stream->frequency(), 44100);
    std::vector<float> got(2 * 3000);
    auto check = [&](std::int64_t first, std::int64_t count) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(WaitDecoded(*stream, first + count));
        ASSERT_EQ(stream->Read(first, count, got.data()), count);
        for (std::int64_t i = 0; i < count * 2; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], clip->data()[static_cast<std::size_t>(first * 2 + i)]) << i;
    };
    for (std::int64_t f = 0; f < 60000; f += 2999) check(f, 3000); // through the head into the ring
    stream->Seek(120000); // far ahead: the worker starts a new stretch there
    check(120000, 3000);
    stream->Seek(0); // back to the start: the head is there at once
    EXPECT_EQ(stream->Read(0, 100, got.data()), 100);
    check(30000, 2000);
}

TEST_F(AudioMixerStreamTest, PlaysLikeTheDecodedClipEvenWhenLooping) {
    auto render = [](platform::mixer::MixingBackend& backend, platform::VoiceId voice, SongStream* waitFor,
                     int blocks) {
        std::vector<float> out;
        std::vector<float> buffer(2 * kBlock);
        for (int b = 0; b < blocks; ++b) {
            // Keep the worker well ahead of the voice, wherever the loop has taken it.
            if (waitFor) {
                const auto at = static_cast<std::int64_t>(backend.GetVoice(voice).position * 44100.0);
                const std::int64_t end = waitFor->frames();
                const std::int64_t ahead = std::min(at + 4096, end);
                // Near the end the mixer, a little ahead of the ear, may have looped already
                // and sent the worker back to the start.
                if (ahead > 22050) {
                    EXPECT_TRUE(WaitFor([&] {
                        const std::int64_t until = waitFor->decodedUntil();
                        return until >= ahead || (ahead == end && until < at);
                    })) << b;
                }
            }
            backend.Render(buffer.data(), kBlock, 0.0);
            backend.BeginFrame(0.0);
            out.insert(out.end(), buffer.begin(), buffer.end());
        }
        return out;
    };
    // 3 s at 48 kHz is 281 blocks: 400 blocks loop back to the start once.
    platform::mixer::MixingBackend whole({48000, kBlock, [] { return 0.0; }});
    platform::mixer::MixingBackend streamed({48000, kBlock, [] { return 0.0; }});
    const auto a = whole.StartVoice(clip, 0.5, {0.9f, 22000.0f, true});
    const auto b = streamed.StartSourceVoice(stream, 0.5, {0.9f, 22000.0f, true});
    const auto expected = render(whole, a, nullptr, 400);
    const auto actual = render(streamed, b, stream.get(), 400);
    ASSERT_EQ(actual.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += actual[i] != expected[i];
    EXPECT_EQ(differing, 0u);
}

TEST(AudioMixerStreamOpenTest, RefusesWhatIsNotASong) {
    const TestFolder folder;
    const auto notOgg = folder / "notes.ogg";
    testfiles::WriteFile(notOgg, "plain text, not a song");
    LogCapture::Take();
    EXPECT_EQ(SongStream::Open((folder / "missing.ogg").string()), nullptr);
    EXPECT_EQ(SongStream::Open(notOgg.string()), nullptr);
    EXPECT_EQ(LogCapture::TakeFailures().size(), 2u);
}

} // namespace
