/*
 * Synthesises a click track, plays it and turns the player's taps into an output latency in whole
 * milliseconds. While a run is on, Update polls the source's playback time and counts clicks from
 * it, and Tap stores readings of the same clock, so taps and clicks share one time base. Once the
 * last click has passed or playback stops, Finish fits the stored taps and either saves a new
 * figure or leaves the old one in force. Start has to set the clip before BeginRun can do
 * anything.
 */
#include "gameplay/CalibrationController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LatencyCalibration.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

namespace {
constexpr int kClicks = CalibrationController::kCountIn + CalibrationController::kTapBeats;
constexpr double kClickSeconds = 0.025;
constexpr double kClickDecaySeconds = 0.006;
constexpr double kCountInPitch = 1000.0; // Hz; the clicks to tap with ring higher
constexpr double kTapPitch = 1500.0;
constexpr float kClickLevel = 0.8f;
constexpr double kTailSeconds = 1.0;
constexpr double kPulseSeconds = 0.15;
constexpr std::size_t kMaxTaps = 2 * CalibrationController::kTapBeats; // a nervous finger stops counting here
} // namespace

std::shared_ptr<platform::AudioClip> CalibrationController::MakeClickTrack() {
    // The last click lies at 0.5 + 19 × 0.6 = 11.9 s, so with the tail the track lasts 12.9 s. The
    // silent tail keeps the playback time moving past the 12.2 s at which Update ends the run.
    const double length = ClickSeconds(kClicks - 1) + kTailSeconds;
    std::vector<float> samples(static_cast<std::size_t>(std::ceil(length * kClickRate)), 0.0f);
    const int clickFrames = static_cast<int>(kClickSeconds * kClickRate);
    for (int k = 0; k < kClicks; ++k) {
        const double pitch = k < kCountIn ? kCountInPitch : kTapPitch;
        // Each click's frame comes from its absolute time, so rounding doesn't add up along the
        // track: click 1 at 1.1 s starts at frame 52800.
        const auto first = static_cast<std::size_t>(std::llround(ClickSeconds(k) * kClickRate));
        for (int i = 0; i < clickFrames && first + static_cast<std::size_t>(i) < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kClickRate;
            // The sine starts at zero, so a click sets in without a jump. After the 1200 frames of
            // a click the decay has brought it down to about 0.012, low enough to cut off.
            samples[first + static_cast<std::size_t>(i)] = static_cast<float>(
                kClickLevel * std::exp(-t / kClickDecaySeconds) * std::sin(2.0 * std::numbers::pi * pitch * t));
        }
    }
    return std::make_shared<platform::AudioClip>("ClickTrack", 1, kClickRate, std::move(samples));
}

void CalibrationController::Start() {
    LatencyCalibration::ApplyStored();
    if (ClickSound) ClickSound->SetClip(MakeClickTrack());
    ShowFigure();
    if (BeatText) BeatText->text = "";
    if (StatusText) StatusText->text = "Press START, then tap with the clicks";
    if (Pulse) Pulse->color.a = 0.0f;
}

void CalibrationController::OnDisable() {
    if (ClickSound) ClickSound->Stop();
}

// Reads the figure back from the store for the current device, so Finish must store a new one
// before calling this.
void CalibrationController::ShowFigure() {
    const std::string device = LatencyCalibration::CurrentDevice();
    figureMs_ = LatencyCalibration::StoredMs(device);
    if (FigureText) FigureText->text = std::to_string(figureMs_) + " ms";
    if (DeviceText) DeviceText->text = "OUTPUT: " + device;
}

void CalibrationController::BeginRun() {
    // Without a clip the run doesn't begin, and the state and the last run's taps stay as they
    // were.
    if (!ClickSound || !ClickSound->clip()) return;
    taps_.clear();
    clicksHeard_ = 0;
    tapsShown_ = 0;
    // The taps are timed on a clock that already has this latency taken into account, so the fit
    // gives only what is left over. Finish needs the value from the start of the run to add the
    // two.
    appliedAtStart_ = platform::AudioSystem::Instance().backend().outputCalibration();
    // The start button also works in mid-run, so the source is stopped first and the track begins
    // again along with the cleared counters.
    ClickSound->Stop();
    ClickSound->Play();
    state_ = State::Running;
    if (BeatText) BeatText->text = "";
    if (StatusText) StatusText->text = "Listen to the count-in";
    if (StartText) StartText->text = "RESTART";
}

void CalibrationController::Tap() {
    if (state_ != State::Running || !ClickSound) return;
    // The first click to tap with lies at 2.9 s, and taps count from half a beat before it, 2.6 s,
    // so a slightly early first tap is kept. After 32 taps the rest are dropped.
    const double songTime = ClickSound->timeAsDouble();
    // Taps in the count-in are the player finding the beat, not measuring it.
    if (songTime < ClickSeconds(kCountIn) - kBeatSeconds / 2 || taps_.size() >= kMaxTaps) return;
    taps_.push_back(songTime);
}

void CalibrationController::Update() {
    if (state_ != State::Running || !ClickSound) return;
    const double songTime = ClickSound->timeAsDouble();
    // Counted afresh from the song time rather than stepped on, so a long frame that spans several
    // clicks still ends on the right number. At 1.2 s the clicks at 0.5 and 1.1 s have passed,
    // which gives 2.
    int heard = 0;
    while (heard < kClicks && ClickSeconds(heard) <= songTime) ++heard;
    // The words change only with a click or a tap, not every frame.
    const bool newClick = heard != clicksHeard_, newTap = taps_.size() != tapsShown_;
    clicksHeard_ = heard;
    tapsShown_ = taps_.size();
    // The count-in runs down 4, 3, 2, 1 for the first four clicks; the fifth shows "1 / 16".
    if (BeatText && newClick) {
        if (heard == 0) BeatText->text = "";
        else if (heard <= kCountIn) BeatText->text = std::to_string(kCountIn - heard + 1);
        else BeatText->text = std::to_string(heard - kCountIn) + " / " + std::to_string(kTapBeats);
    }
    // An early tap kept before the fifth click isn't shown at once; that click then refreshes the
    // line with the tap included.
    if (StatusText && heard > kCountIn && (newClick || newTap))
        StatusText->text = "Tap with the clicks: " + std::to_string(taps_.size()) + " taps";
    if (Pulse) {
        // Before the first click the age is set to the full pulse length, which makes the opacity
        // 0. Half way through a pulse, at 0.075 s, it is 0.5.
        const double since = heard > 0 ? songTime - ClickSeconds(heard - 1) : kPulseSeconds;
        Pulse->color.a = static_cast<float>(std::clamp(1.0 - since / kPulseSeconds, 0.0, 1.0));
    }
    // The half beat after the last click leaves room for a late tap on it. The second test ends
    // the run if the source stops for another reason.
    if (songTime >= ClickSeconds(kClicks - 1) + kBeatSeconds / 2 || !ClickSound->isPlaying()) Finish();
}

// Both outcomes leave the Running state, so Update and Tap then return early until BeginRun is
// called again.
void CalibrationController::Finish() {
    if (ClickSound) ClickSound->Stop();
    if (Pulse) Pulse->color.a = 0.0f;
    const LatencyCalibration::Fit fit =
        LatencyCalibration::FitTaps(taps_, ClickSeconds(kCountIn), kBeatSeconds);
    const std::string device = LatencyCalibration::CurrentDevice();
    if (StartText) StartText->text = "AGAIN";
    // This path returns before anything is stored or applied, so the device keeps its previous
    // figure.
    if (fit.verdict != LatencyCalibration::Verdict::Ok) {
        state_ = State::TryAgain;
        Log::Debug(TAG, "No figure for '{0}': {1} taps, {2} with the beat", device, fit.taps, fit.kept);
        GameTrace::Event("calibration").Text("device", device).Text("state", "try_again").Int("taps", fit.taps).Int("kept", fit.kept);
        if (StatusText)
            StatusText->text = fit.verdict == LatencyCalibration::Verdict::TooFewTaps
                                   ? "Too few taps with the beat: try again"
                                   : "The taps were too uneven: try again";
        return;
    }
    // With 0.120 s applied at the start and taps 0.015 s late, the figure is 135 ms. A negative
    // sum is held to 0.
    const int ms = std::clamp(static_cast<int>(std::lround((appliedAtStart_ + fit.offsetSeconds) * 1000.0)), 0,
                              LatencyCalibration::kMaxMs);
    LatencyCalibration::Store(device, ms);
    // The rounded milliseconds are applied, not the raw fit, so the song clock agrees with the
    // figure just stored.
    platform::AudioSystem::Instance().backend().SetOutputCalibration(ms / 1000.0);
    state_ = State::Done;
    Log::Debug(TAG, "Output '{0}' is heard {1} ms late ({2} of {3} taps kept)", device, ms, fit.kept, fit.taps);
    GameTrace::Event("calibration").Int("ms", ms).Text("device", device).Text("state", "saved").Int("taps", fit.taps).Int("kept", fit.kept);
    ShowFigure();
    if (StatusText) StatusText->text = "Saved for this output";
}

void CalibrationTapPad::OnPointerDown(engine::ui::PointerEventData&) {
    if (CalibrationController* c = controller.Get()) c->Tap();
}
