#pragma once
// The tap-along run of "Calibration": a click track through the mixer, at 100 bpm, four
// count-in clicks and then sixteen to tap with; each tap's song time is kept, and once the
// track has passed its last click the taps are fitted (LatencyCalibration::FitTaps). The
// figure is the latency already on the song clock plus the taps' offset: it is stored for the
// output device, put on the song clock at once, traced and shown in milliseconds. Too few
// steady taps show a message asking for another run.
//
// Lifecycle (main thread):
//   Start       puts the device's stored figure on the song clock, makes the click track and
//               shows the stored figure;
//   BeginRun    plays the click track from its start (the start button, again after a run);
//   Tap         a touch on the pad: kept while the run takes taps;
//   Update      moves the beat counter and the pulse on with the song time heard, and ends
//               the run half a beat after the last click;
//   OnDisable   stops the click track.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {
class Text;
class Image;
} // namespace engine::ui
namespace platform {
class AudioClip;
class AudioSource;
} // namespace platform

class CalibrationController : public engine::Cloneable<CalibrationController> {
public:
    static constexpr const char* TAG = "CalibrationController";
    static constexpr double kBeatSeconds = 0.6; // 100 bpm
    static constexpr int kCountIn = 4;
    static constexpr int kTapBeats = 16;
    static constexpr double kLeadSeconds = 0.5; // of silence before the first click
    static constexpr int kClickRate = 48000;

    enum class State {
        Ready,
        Running,
        Done,
        TryAgain
    };

    engine::Ref<platform::AudioSource> ClickSound;
    engine::Ref<engine::ui::Text> BeatText; // the count-in, then "BEAT n / 16"
    engine::Ref<engine::ui::Text> StatusText; // what to do, or what came of the run
    engine::Ref<engine::ui::Text> FigureText; // the device's figure, "120 ms"
    engine::Ref<engine::ui::Text> DeviceText;
    engine::Ref<engine::ui::Text> StartText; // the start button's caption
    engine::Ref<engine::ui::Image> Pulse; // lights up on each click as heard
    static auto References() {
        using C = CalibrationController;
        return std::tuple(&C::ClickSound, &C::BeatText, &C::StatusText, &C::FigureText, &C::DeviceText, &C::StartText,
                          &C::Pulse);
    }

    void Start() override;
    void Update() override;
    void OnDisable() override;

    void BeginRun();
    void Tap();

    State state() const { return state_; }
    // Clicks heard so far in this run, count-in included.
    int clicksHeard() const { return clicksHeard_; }
    int taps() const { return static_cast<int>(taps_.size()); }
    int figureMs() const { return figureMs_; }

    // Where click `k` lies in the click track (0 .. kCountIn + kTapBeats - 1).
    static double ClickSeconds(int k) { return kLeadSeconds + k * kBeatSeconds; }
    static std::shared_ptr<platform::AudioClip> MakeClickTrack();

private:
    void Finish();
    void ShowFigure();

    State state_ = State::Ready;
    std::vector<double> taps_;
    int clicksHeard_ = 0;
    std::size_t tapsShown_ = 0; // taps the status line counts
    int figureMs_ = 0;
    double appliedAtStart_ = 0.0; // seconds on the song clock when the run began
};

// The pad (and the screen behind it): a touch is a tap the moment the finger lands.
class CalibrationTapPad : public engine::Cloneable<CalibrationTapPad>, public engine::ui::IPointerDownHandler {
public:
    engine::Ref<CalibrationController> controller;
    static auto References() { return std::tuple(&CalibrationTapPad::controller); }
    void OnPointerDown(engine::ui::PointerEventData& data) override;
};
