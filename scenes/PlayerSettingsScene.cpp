/*
 * Builds the settings screen and remembers which scene it was opened from. OpenPlayerSettings
 * stores the caller's scene and loads this one; the BACK button later loads the stored scene. The
 * builder creates a PlayerSettings component first, then the rows, and puts each row's controls
 * into its fields. The texts set here are placeholders that the component replaces when it starts.
 */
#include "scenes/PlayerSettingsScene.h"

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "scenes/CalibrationScene.h"
#include "scenes/PlayerSettings.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

constexpr const char* TAG = "PlayerSettings";
constexpr float kRowWidth = 960.0f;
// Sets the handle's width, the height of its slide area and the inset at both ends of the track,
// so a change here keeps the handle round and on the track.
constexpr float kHandle = 80.0f;

// One string for the whole run, created with the main scene as its value on first use. Being
// static, it outlasts the scene change between opening the settings and going back.
std::string& ReturnScene() {
    static std::string scene = kMainScene;
    return scene;
}

void TopBar(GameObject& parent) {
    GameObject& bar = Element(parent, "TopBar").gameObject();
    Place(RectOf(bar), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -230.0f}, {0.0f, 0.0f});
    ui::Text& title = Label(bar, "Title", "SETTINGS", 76.0f, true, palette::kMagenta, ui::TextAnchor::MiddleCenter, true);
    RectOf(title).Pin({0.5f, 1.0f}, {560.0f, 120.0f}, {0.0f, -40.0f});
    RectOf(Panel(bar, "Underline", palette::kCyan, true)).Pin({0.5f, 1.0f}, {300.0f, 10.0f}, {0.0f, -168.0f});
    ui::Button& back = TextButton(bar, kPlayerSettingsBackName, "BACK", palette::kCyan, palette::kInk, 40.0f);
    RectOf(back).Pin({0.0f, 1.0f}, {210.0f, 96.0f}, {28.0f, -62.0f});
    // Reads the stored scene when pressed, not when the bar is built.
    back.onClick.Subscribe([] { engine::SceneManager::LoadScene(ReturnScene()); });
}

// A card of the list, `height` high, its top `top` below the screen's top, with its caption.
GameObject& Row(GameObject& parent, const char* name, const char* caption, float top, float height) {
    GameObject& row = Panel(parent, name, palette::kCard, true);
    RectOf(row).Pin({0.5f, 1.0f}, {kRowWidth, height}, {0.0f, -top});
    ui::Text& label = Label(row, "Caption", caption, 44.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    // BuildPlayerSettingsScene looks this caption up as the row's first text, so a text added
    // before it would be found in its place.
    RectOf(label).Pin({0.0f, 1.0f}, {560.0f, 80.0f}, {40.0f, -24.0f});
    return row;
}

// A volume: the caption and its figure, and below them a wide slider with a round handle. The
// slider's own rectangle is taller than its track, so a finger finds it easily.
ui::Slider& VolumeRow(GameObject& parent, const char* name, const char* caption, const char* sliderName, float top,
                      ui::Text*& figure) {
    GameObject& row = Row(parent, name, caption, top, 230.0f);
    // Passed back through the reference parameter, since the return value is already taken by the
    // slider.
    figure = &Label(row, "Value", "100%", 44.0f, true, palette::kSun, ui::TextAnchor::MiddleRight, true);
    RectOf(*figure).Pin({1.0f, 1.0f}, {240.0f, 80.0f}, {-40.0f, -24.0f});

    GameObject& object = Element(row, sliderName).gameObject();
    RectOf(object).Pin({0.5f, 0.0f}, {kRowWidth - 80.0f, 110.0f}, {0.0f, 20.0f});
    object.AddComponent<ui::Image>().color = {1.0f, 1.0f, 1.0f, 0.0f}; // takes the presses
    auto& slider = object.AddComponent<ui::Slider>();
    GameObject& track = Panel(object, "Track", palette::Alpha(palette::kNight, 0.9f), true);
    Place(RectOf(track), {0.0f, 0.5f}, {1.0f, 0.5f}, {0.0f, -12.0f}, {0.0f, 12.0f});
    track.GetComponent<ui::Image>()->raycastTarget = false;
    GameObject& fillArea = Element(object, "Fill Area").gameObject();
    // The fill area is inset by half a handle, 40, at each end. Of the slider's 880 that leaves
    // 800 of travel, so the value 0.5 puts the fill's end at 40 + 400 = 440, the middle of the
    // track.
    Place(RectOf(fillArea), {0.0f, 0.5f}, {1.0f, 0.5f}, {kHandle / 2.0f, -12.0f}, {-kHandle / 2.0f, 12.0f});
    GameObject& fill = Panel(fillArea, "Fill", palette::kCyan, true);
    RectOf(fill).Stretch();
    fill.GetComponent<ui::Image>()->raycastTarget = false;
    // The handle stays on the track at both ends, its centre where the fill ends.
    GameObject& handleArea = Element(object, "Handle Slide Area").gameObject();
    Place(RectOf(handleArea), {0.0f, 0.5f}, {1.0f, 0.5f}, {kHandle / 2.0f, -kHandle / 2.0f}, {-kHandle / 2.0f, kHandle / 2.0f});
    ui::Image& handle = Icon(handleArea, "Handle", art::Circle(), palette::kText);
    RectOf(handle).SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    // The width is fixed at 80 and the height comes from the anchors, which span the slide area's
    // 80, so the circle keeps its shape.
    RectOf(handle).sizeDelta = {kHandle, 0.0f};
    slider.fillRect = &RectOf(fill);
    slider.handleRect = &RectOf(handle);
    return slider;
}

} // namespace

void OpenPlayerSettings(const std::string& from) {
    // Checked before the return scene is changed, so a refused call leaves both the current scene
    // and the stored one as they were.
    if (!engine::SceneManager::IsRegistered(kPlayerSettingsScene)) {
        Log::Debug(TAG, "Can't open '{0}': no such scene in this build", kPlayerSettingsScene);
        return;
    }
    // Must be set before the load, as the BACK button relies on it. An empty name falls back to
    // the main scene.
    ReturnScene() = from.empty() ? std::string(kMainScene) : from;
    engine::SceneManager::LoadScene(kPlayerSettingsScene);
}

const std::string& PlayerSettingsReturnScene() { return ReturnScene(); }

// Each row is placed by its distance from the top: 270 + 230 = 500, so the next one at 530 leaves
// a gap of 30. A taller row means moving all those below it and the note at 1300.
void BuildPlayerSettingsScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("PlayerSettingsCanvas");
    GameObject& root = canvas.gameObject();
    GameObject& background = Panel(root, "Background", palette::kNight);
    RectOf(background).Stretch();
    ui::Image& glow = Icon(background, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.3f));
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 1.0f}, {1700.0f, 1100.0f}, {0.0f, 250.0f});

    GameObject& screen = Element(root, "PlayerSettingsScreen").gameObject();
    RectOf(screen).Stretch();
    TraceAsScreen(screen);
    auto& settings = screen.AddComponent<PlayerSettings>();
    TopBar(screen);

    ui::Text* musicFigure = nullptr;
    settings.MusicSlider = &VolumeRow(screen, "MusicRow", "MUSIC", kMusicSliderName, 270.0f, musicFigure);
    settings.MusicValue = musicFigure;
    ui::Text* hitsFigure = nullptr;
    settings.HitSoundSlider = &VolumeRow(screen, "HitSoundRow", "HIT SOUNDS", kHitSoundSliderName, 530.0f, hitsFigure);
    settings.HitSoundValue = hitsFigure;

    GameObject& vibration = Row(screen, "VibrationRow", "VIBRATION", 790.0f, 150.0f);
    // Moves the caption from the row's upper left to the middle of its height. This has to run
    // before the toggle is added, while the caption is still the only text in the row.
    RectOf(*vibration.GetComponentInChildren<ui::Text>(true)).Pin({0.0f, 0.5f}, {560.0f, 80.0f}, {40.0f, 0.0f});
    ui::Button& toggle = TextButton(vibration, kVibrationButtonName, "ON", palette::kCyan, palette::kInk, 44.0f);
    RectOf(toggle).Pin({1.0f, 0.5f}, {220.0f, 100.0f}, {-30.0f, 0.0f});
    settings.VibrationButton = &toggle;
    // The toggle's own caption, which PlayerSettings switches between ON and OFF together with the
    // button's colour.
    settings.VibrationText = toggle.gameObject().GetComponentInChildren<ui::Text>(true);

    GameObject& delay = Row(screen, "DelayRow", "AUDIO DELAY", 980.0f, 270.0f);
    ui::Text& figure = Label(delay, "DelayText", "0 ms", 72.0f, true, palette::kSun, ui::TextAnchor::MiddleLeft, true);
    RectOf(figure).Pin({0.0f, 0.0f}, {520.0f, 90.0f}, {40.0f, 70.0f});
    ui::Text& device = Label(delay, "DeviceText", "", 30.0f, false, palette::kDimText, ui::TextAnchor::MiddleLeft, true);
    RectOf(device).Pin({0.0f, 0.0f}, {560.0f, 50.0f}, {40.0f, 20.0f});
    ui::Button& calibrate = TextButton(delay, kPlayerSettingsCalibrateName, "CALIBRATE", palette::kMagenta, palette::kInk, 40.0f);
    RectOf(calibrate).Pin({1.0f, 0.0f}, {300.0f, 100.0f}, {-30.0f, 40.0f});
    // Names this scene as the one to come back to. The handler itself leaves the stored return
    // scene alone.
    calibrate.onClick.Subscribe([] { OpenCalibration(kPlayerSettingsScene); });
    settings.DelayText = &figure;
    settings.DeviceText = &device;

    ui::Text& note = Label(screen, "Note", "Volumes and vibration apply from the next level you start.", 32.0f, false,
                           palette::kDimText);
    RectOf(note).Pin({0.5f, 1.0f}, {kRowWidth, 100.0f}, {0.0f, -1300.0f});
}

// Has to run before OpenPlayerSettings is used, which otherwise logs a message and stays in the
// current scene.
void RegisterPlayerSettingsScene() { engine::SceneManager::Register(kPlayerSettingsScene, BuildPlayerSettingsScene); }

} // namespace scenes
