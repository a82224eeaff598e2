/*
 * Builds the audio delay screen in code and remembers the scene to go back to. OpenCalibration
 * stores the caller's scene name and then loads the calibration scene; the back button reads that
 * name when it is clicked. The builder creates the controller first, because the tap pads need its
 * address, and hands it the labels, the pulse and the start caption at the end, once they exist.
 * RegisterCalibrationScene ties the builder to the scene name that OpenCalibration loads.
 */
#include "scenes/CalibrationScene.h"

#include "engine/Engine.h"
#include "gameplay/CalibrationController.h"
#include "platform/audio/AudioSource.h"
#include "scenes/MainScene.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// On a canvas 1080 wide the centred title covers 260 to 820, and the back button, 210 wide and 28
// from the edge, ends at 238. That leaves 22 units between them.
constexpr float kTitleWidth = 560.0f;

// Starts as the main scene, so the back button has a target even if OpenCalibration never ran. The
// reference lets OpenCalibration write to the same string.
std::string& ReturnScene() {
    static std::string scene = kMainScene;
    return scene;
}

void TopBar(GameObject& parent) {
    GameObject& bar = Element(parent, "TopBar").gameObject();
    Place(RectOf(bar), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -230.0f}, {0.0f, 0.0f});
    // Centred on the screen, and narrow enough to keep clear of the back button on its left.
    ui::Text& title = Label(bar, "Title", "AUDIO SYNC", 76.0f, true, palette::kMagenta, ui::TextAnchor::MiddleCenter, true);
    RectOf(title).Pin({0.5f, 1.0f}, {kTitleWidth, 120.0f}, {0.0f, -40.0f});
    GameObject& underline = Panel(bar, "Underline", palette::kCyan, true);
    RectOf(underline).Pin({0.5f, 1.0f}, {300.0f, 10.0f}, {0.0f, -168.0f});
    ui::Button& back = TextButton(bar, kCalibrationBackName, "BACK", palette::kCyan, palette::kInk, 40.0f);
    RectOf(back).Pin({0.0f, 1.0f}, {210.0f, 96.0f}, {28.0f, -62.0f});
    back.onClick.Subscribe([] { engine::SceneManager::LoadScene(ReturnScene()); });
}

} // namespace

void OpenCalibration(const std::string& from) {
    // Set before the load, and an empty name falls back to the main scene.
    ReturnScene() = from.empty() ? std::string(kMainScene) : from;
    engine::SceneManager::LoadScene(kCalibrationScene);
}

// The reference shows later changes too; copy the string to keep the present name.
const std::string& CalibrationReturnScene() { return ReturnScene(); }

void BuildCalibrationScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("CalibrationCanvas");
    GameObject& root = canvas.gameObject();

    GameObject& controllerObject = Element(root, "Calibration").gameObject();
    RectOf(controllerObject).Stretch();
    auto& controller = controllerObject.AddComponent<CalibrationController>();
    controller.ClickSound = &controllerObject.AddComponent<platform::AudioSource>();

    // The background takes the taps that miss the pad.
    GameObject& background = Panel(controllerObject, "TapArea", palette::kNight);
    RectOf(background).Stretch();
    background.AddComponent<CalibrationTapPad>().controller = &controller;
    ui::Image& glow = Icon(background, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.3f));
    // The glow is stretched to 1700 x 1100 instead of keeping the art's proportions, and it lets
    // taps through to the tap area.
    glow.preserveAspect = false;
    glow.raycastTarget = false;
    RectOf(glow).Pin({0.5f, 1.0f}, {1700.0f, 1100.0f}, {0.0f, 250.0f});
    ui::Image& low = Icon(background, "LowGlow", art::Glow(), palette::Alpha(palette::kCyan, 0.12f));
    low.preserveAspect = false;
    low.raycastTarget = false;
    RectOf(low).Pin({0.5f, 0.0f}, {1800.0f, 900.0f}, {0.0f, -380.0f});

    GameObject& screen = Element(controllerObject, "CalibrationScreen").gameObject();
    RectOf(screen).Stretch();
    TraceAsScreen(screen);
    // Labels lie over the screen: a tap on one still counts.
    screen.AddComponent<CalibrationTapPad>().controller = &controller;
    TopBar(screen);

    ui::Text& caption = Label(screen, "FigureCaption", "YOUR AUDIO DELAY", 34.0f, true, palette::kDimText);
    // From the top: caption 250 to 300, figure 300 to 430, device 440 to 490, below the 230 units
    // of the top bar.
    RectOf(caption).Pin({0.5f, 1.0f}, {900.0f, 50.0f}, {0.0f, -250.0f});
    ui::Text& figure = Label(screen, kCalibrationFigureName, "0 ms", 112.0f, true, palette::kSun);
    RectOf(figure).Pin({0.5f, 1.0f}, {900.0f, 130.0f}, {0.0f, -300.0f});
    ui::Text& device = Label(screen, "DeviceText", "", 32.0f, false, palette::kDimText, ui::TextAnchor::MiddleCenter, true);
    RectOf(device).Pin({0.5f, 1.0f}, {960.0f, 50.0f}, {0.0f, -440.0f});

    ui::Text& beat = Label(screen, "BeatText", "", 110.0f, true, palette::kCyan);
    RectOf(beat).Pin({0.5f, 0.5f}, {900.0f, 140.0f}, {0.0f, 340.0f});

    // The pad: a ring with a light that flashes on each click as the player hears it.
    ui::Image& pad = Icon(screen, kCalibrationTapName, art::Circle(), palette::Alpha(palette::kMagenta, 0.9f));
    RectOf(pad).Pin({0.5f, 0.5f}, {620.0f, 620.0f}, {0.0f, -70.0f});
    // The pad image is hit before the screen behind it, so it needs a tap component of its own;
    // the parts drawn on it take no touches.
    pad.gameObject().AddComponent<CalibrationTapPad>().controller = &controller;
    ui::Image& face = Icon(pad.gameObject(), "Face", art::Circle(), palette::kCard);
    face.raycastTarget = false;
    // 570 inside 620 leaves 25 units of magenta showing all round: the ring.
    RectOf(face).Pin({0.5f, 0.5f}, {570.0f, 570.0f});
    ui::Image& pulse = Icon(pad.gameObject(), "Pulse", art::Circle(), palette::Alpha(palette::kCyan, 0.0f));
    pulse.raycastTarget = false;
    RectOf(pulse).Pin({0.5f, 0.5f}, {570.0f, 570.0f});
    ui::Text& tapLabel = Label(pad.gameObject(), "Label", "TAP", 120.0f, true, palette::kText);
    tapLabel.raycastTarget = false;
    RectOf(tapLabel).Stretch();

    ui::Text& status = Label(screen, "StatusText", "", 38.0f, false, palette::kText);
    RectOf(status).Pin({0.5f, 0.5f}, {960.0f, 110.0f}, {0.0f, -470.0f});

    ui::Button& start = TextButton(screen, kCalibrationStartName, "START", palette::kMagenta, palette::kInk, 52.0f);
    RectOf(start).Pin({0.5f, 0.0f}, {520.0f, 130.0f}, {0.0f, 250.0f});
    // Get() is checked at the click, so nothing is called when the controller is gone.
    start.onClick.Subscribe([c = engine::Ref<CalibrationController>(&controller)] {
        if (CalibrationController* calibration = c.Get()) calibration->BeginRun();
    });

    controller.BeatText = &beat;
    controller.StatusText = &status;
    controller.FigureText = &figure;
    controller.DeviceText = &device;
    controller.StartText = start.gameObject().GetComponentInChildren<ui::Text>(true);
    controller.Pulse = &pulse;
}

void RegisterCalibrationScene() { engine::SceneManager::Register(kCalibrationScene, BuildCalibrationScene); }

} // namespace scenes
