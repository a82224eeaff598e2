// The device backend's song clock with a calibration's figure on top of the device's own
// latency: positions lag the mix by both, never run backwards when the figure changes, and
// come back when it is cleared.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/MixingBackend.h"

namespace {

using platform::AudioClip;
using platform::mixer::MixingBackend;

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;

TEST(AudioCalibration, PositionsLagTheMixByTheDeviceAndTheFigure) {
    double now = 100.0;
    MixingBackend backend({kRate, kBlock, [&now] { return now; }});
    auto clip = std::make_shared<AudioClip>("song", 1, kRate, std::vector<float>(20 * kRate, 0.25f));
    const platform::VoiceId voice = backend.StartVoice(clip, 0.0, {});
    std::vector<float> buffer(2 * kBlock);
    double mixed = 0.0; // of the song, which starts at the first frame mixed
    double last = 0.0;
    // One device block, then the engine frame that follows it.
    const auto play = [&](double seconds) {
        for (double t = 0.0; t < seconds; t += kBlockSeconds) {
            backend.Render(buffer.data(), kBlock, now);
            mixed += kBlockSeconds;
            now += kBlockSeconds;
            backend.BeginFrame(kBlockSeconds);
            const double position = backend.GetVoice(voice).position;
            EXPECT_GE(position, last) << "at " << mixed << " s mixed";
            last = position;
        }
    };
    struct Step {
        double figure;
        double lag;
    };
    for (const Step s : {Step{0.0, kBlockSeconds}, Step{0.120, kBlockSeconds + 0.120}, Step{0.250, kBlockSeconds + 0.250},
                         Step{0.0, kBlockSeconds}}) {
        backend.SetOutputCalibration(s.figure);
        EXPECT_DOUBLE_EQ(backend.outputCalibration(), s.figure);
        play(2.0);
        EXPECT_NEAR(mixed - backend.GetVoice(voice).position, s.lag, 0.001) << s.figure << " s on the clock";
    }
}

} // namespace
