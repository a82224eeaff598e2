/*
 * Builds the settings screen in code: a back button, a switch for the performance overlays, a
 * strip for the audio delay and a scrolling list. The list starts empty. PhxController receives a
 * row template, a heading template and the list's content object as the parent for the rows. The
 * switch and the strip work apart from it, through callbacks that change the stored value and then
 * read it back for their text.
 */
#include "scenes/SettingsScene.h"

#include <string>

#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "platform/audio/AudioSystem.h"
#include "scenes/CalibrationScene.h"
#include "scenes/Widgets.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LatencyCalibration.h"
#include "gameplay/PhxController.h"
#include "gameplay/SettingController.h"

using engine::GameObject;

namespace scenes {
namespace {

namespace ui = engine::ui;

const glm::vec4 kBackgroundColour{0.05f, 0.05f, 0.12f, 1.0f};
const glm::vec4 kRowColour{1.0f, 1.0f, 1.0f, 0.08f};
const glm::vec4 kTextColour{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kDimTextColour{0.75f, 0.78f, 0.85f, 1.0f};
const glm::vec4 kHeadingColour{1.0f, 0.85f, 0.3f, 1.0f};
const glm::vec4 kBarColour{1.0f, 1.0f, 1.0f, 0.2f};
const glm::vec4 kFillColour{0.3f, 0.9f, 1.0f, 0.9f};
const glm::vec4 kHandleColour{1.0f, 1.0f, 1.0f, 1.0f};

constexpr float kRowHeight = 300.0f;
constexpr float kHeadingHeight = 120.0f;
// Shared by the strip and by the top margin of the list below it, so the two move together.
constexpr float kCalibrationHeight = 150.0f;

// A text in a rectangle of its own under `parent`.
ui::Text& Label(GameObject& parent, const char* name, float size, bool bold, glm::vec4 colour, ui::TextAnchor alignment) {
    // Leaves the rectangle unplaced: the caller has to pin or stretch it.
    ui::RectTransform& rect = ui::RectTransform::Create(name, parent.transform());
    auto& label = rect.gameObject().AddComponent<ui::Text>();
    label.fontSize = size;
    label.bold = bold;
    label.color = colour;
    label.alignment = alignment;
    return label;
}

// Dereferences without a check, so the component must sit on an object that has a RectTransform.
ui::RectTransform& RectOf(engine::Component& component) { return *component.GetComponent<ui::RectTransform>(); }

// A coloured rectangle pinned to a point of its parent.
GameObject& Panel(GameObject& parent, const char* name, glm::vec2 point, glm::vec2 size, glm::vec4 colour) {
    ui::RectTransform& rect = ui::RectTransform::Create(name, parent.transform());
    rect.Pin(point, size);
    rect.gameObject().AddComponent<ui::Image>().color = colour;
    return rect.gameObject();
}

// A rounded button, as the rest of the game's.
ui::Button& TextButton(GameObject& parent, const char* name, const char* caption, glm::vec2 point, glm::vec2 size,
                       glm::vec2 position) {
    // The look comes from the shared widgets, and this wrapper fixes the colours and font size and
    // does the placing.
    ui::Button& button = widgets::TextButton(parent, name, caption, widgets::palette::kCyan, widgets::palette::kInk, 40.0f);
    auto& rect = *button.GetComponent<ui::RectTransform>();
    rect.Pin(point, size);
    rect.SetAnchoredPosition(position);
    return button;
}

// The slider of a row: a track with its fill and a handle that follows the value.
ui::Slider& RowSlider(GameObject& row) {
    ui::RectTransform& rect = ui::RectTransform::Create("Slider", row.transform());
    rect.SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    // The anchors span the row, so this is a change to its width: a row of 1000 gets a bar of 640,
    // with 180 left at both ends for the range texts.
    rect.sizeDelta = {-360.0f, 40.0f};
    rect.anchoredPosition = {0.0f, -10.0f};
    rect.gameObject().AddComponent<ui::Image>().color = kBarColour;
    auto& slider = rect.gameObject().AddComponent<ui::Slider>();
    auto& fillArea = ui::RectTransform::Create("Fill Area", rect.transform());
    fillArea.Stretch();
    auto& fill = ui::RectTransform::Create("Fill", fillArea.transform());
    fill.Stretch();
    fill.gameObject().AddComponent<ui::Image>().color = kFillColour;
    auto& handleArea = ui::RectTransform::Create("Handle Slide Area", rect.transform());
    handleArea.Stretch();
    auto& handle = ui::RectTransform::Create("Handle", handleArea.transform());
    handle.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    // The height adds to the stretched anchors, so on the 40-unit track the handle stands 80 high
    // and 48 wide.
    handle.sizeDelta = {48.0f, 40.0f};
    handle.gameObject().AddComponent<ui::Image>().color = kHandleColour;
    slider.fillRect = &fill;
    slider.handleRect = &handle;
    return slider;
}

// The on/off switch of a row (shown only for on/off preferences).
ui::Toggle& RowToggle(GameObject& row) {
    ui::RectTransform& rect = ui::RectTransform::Create("Toggle", row.transform());
    rect.SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    rect.sizeDelta = {-60.0f, 90.0f};
    rect.anchoredPosition = {0.0f, 30.0f};
    auto& toggle = rect.gameObject().AddComponent<ui::Toggle>();
    GameObject& box = Panel(rect.gameObject(), "Background", {0.0f, 0.5f}, {70.0f, 70.0f}, kBarColour);
    box.GetComponent<ui::RectTransform>()->SetAnchoredPosition({35.0f, 0.0f});
    GameObject& mark = Panel(box, "Checkmark", {0.5f, 0.5f}, {50.0f, 50.0f}, kFillColour);
    auto& label = Label(rect.gameObject(), "Label", 48.0f, false, kTextColour, ui::TextAnchor::MiddleLeft);
    // The box covers the first 70 units, so the label starts 30 units after it.
    RectOf(label).Stretch({100.0f, 0.0f, 0.0f, 0.0f});
    toggle.targetGraphic = box.GetComponent<ui::Image>();
    toggle.graphic = mark.GetComponent<ui::Image>();
    toggle.label = &label;
    return toggle;
}

// The row template: title and reset button on top, the slider between its range ends, the
// description below.
SettingController& RowTemplate(GameObject& templates) {
    ui::RectTransform& rect = ui::RectTransform::Create("SettingElement", templates.transform());
    rect.sizeDelta = {1000.0f, kRowHeight};
    // The column's layout works from this preferred height, so it has to agree with the
    // rectangle's own height.
    rect.gameObject().AddComponent<ui::LayoutElement>().preferredHeight = kRowHeight;
    rect.gameObject().AddComponent<ui::Image>().color = kRowColour;
    GameObject& row = rect.gameObject();
    auto& controller = row.AddComponent<SettingController>();

    ui::Text& title = Label(row, "Title", 48.0f, false, kTextColour, ui::TextAnchor::MiddleLeft);
    RectOf(title).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    RectOf(title).pivot = {0.5f, 1.0f};
    // On a row of 1000 the title is 700 wide and runs from 30 to 730. The reset button starts at
    // 780, so a wider title would run into it.
    RectOf(title).sizeDelta = {-300.0f, 90.0f};
    RectOf(title).anchoredPosition = {-120.0f, -10.0f};

    ui::Button& reset = TextButton(row, "ResetButton", "Сброс", {1.0f, 1.0f}, {200.0f, 80.0f}, {-120.0f, -55.0f});
    widgets::TouchArea(reset);

    ui::Slider& slider = RowSlider(row);
    // Grown downwards only: the reset button stands just above the bar's right end.
    ui::RectTransform& reach = widgets::TouchArea(slider);
    // Moves the growth above the bar to below it and keeps the total. With 30 units on both sides,
    // the bottom goes from -30 to -60 and the top from 30 to 0. The bottom has to be set first,
    // because it reads the top's old offset.
    reach.SetOffsetMin({reach.offsetMin().x, reach.offsetMin().y - reach.offsetMax().y});
    reach.SetOffsetMax({reach.offsetMax().x, 0.0f});
    ui::Text& minText = Label(row, "MinValue", 40.0f, false, kDimTextColour, ui::TextAnchor::MiddleCenter);
    // 160 wide and centred 90 from the row's edge, so it ends at 170, just short of the bar at
    // 180.
    RectOf(minText).Pin({0.0f, 0.5f}, {160.0f, 60.0f}, {90.0f, -10.0f});
    ui::Text& maxText = Label(row, "MaxValue", 40.0f, false, kDimTextColour, ui::TextAnchor::MiddleCenter);
    RectOf(maxText).Pin({1.0f, 0.5f}, {160.0f, 60.0f}, {-90.0f, -10.0f});

    ui::Text& description = Label(row, "Description", 34.0f, false, kDimTextColour, ui::TextAnchor::MiddleLeft);
    RectOf(description).SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    RectOf(description).pivot = {0.5f, 0.0f};
    RectOf(description).sizeDelta = {-60.0f, 80.0f};
    RectOf(description).anchoredPosition = {0.0f, 10.0f};

    ui::Toggle& toggle = RowToggle(row);

    // The controller reaches the row's parts through these fields, so a part added to the template
    // needs its field set here as well.
    controller.TitleText = &title;
    controller.MinValueText = &minText;
    controller.MaxValueText = &maxText;
    controller.DescriptionText = &description;
    controller.mSlider = &slider;
    controller.mResetButton = &reset;
    controller.mToggle = &toggle;
    return controller;
}

// The text keeps to the lower left, which leaves the spare height above it as a gap from the rows
// before.
GameObject& HeaderTemplate(GameObject& templates) {
    ui::RectTransform& rect = ui::RectTransform::Create("SettingsHeader", templates.transform());
    rect.sizeDelta = {1000.0f, kHeadingHeight};
    rect.gameObject().AddComponent<ui::LayoutElement>().preferredHeight = kHeadingHeight;
    ui::Text& text = Label(rect.gameObject(), "Text", 60.0f, true, kHeadingColour, ui::TextAnchor::LowerLeft);
    RectOf(text).Stretch({30.0f, 30.0f, 0.0f, 10.0f});
    return rect.gameObject();
}

// The output device's audio delay, with the way to measure it again and to clear it.
void CalibrationStrip(GameObject& canvasObject) {
    GameObject& strip = Panel(canvasObject, "Calibration", {0.5f, 1.0f}, {1000.0f, kCalibrationHeight - 20.0f}, kRowColour);
    // The offset is to the strip's centre. The strip is 130 high and spans 180 to 310 below the
    // top, which leaves 20 units before the list at 330.
    RectOf(*strip.GetComponent<ui::Image>()).SetAnchoredPosition({0.0f, -180.0f - (kCalibrationHeight - 20.0f) / 2.0f});
    ui::Text& figure = Label(strip, kSettingsCalibrationTextName, 38.0f, false, kTextColour, ui::TextAnchor::MiddleLeft);
    // The right margin of 500 keeps the text off the buttons, the first of which starts at 520.
    RectOf(figure).Stretch({30.0f, 500.0f, 10.0f, 60.0f});
    ui::Text& deviceName = Label(strip, "CalibrationDevice", 30.0f, false, kDimTextColour, ui::TextAnchor::MiddleLeft);
    RectOf(deviceName).Stretch({30.0f, 500.0f, 70.0f, 10.0f});
    // Used for the first fill and again after a reset. It holds Refs and tests them, so a text
    // that has been destroyed is skipped. The device is asked for on each call, so both lines
    // describe the current output.
    const auto show = [text = engine::Ref<ui::Text>(&figure), name = engine::Ref<ui::Text>(&deviceName)] {
        const std::string device = LatencyCalibration::CurrentDevice();
        if (ui::Text* t = text.Get()) t->text = "Audio delay: " + std::to_string(LatencyCalibration::StoredMs(device)) + " ms";
        if (ui::Text* t = name.Get()) t->text = "Output: " + device;
    };
    show();
    ui::Button& calibrate = TextButton(strip, kSettingsCalibrateName, "CALIBRATE", {1.0f, 0.5f}, {280.0f, 90.0f}, {-340.0f, 0.0f});
    calibrate.onClick.Subscribe([] { OpenCalibration(kSettingsScene); });
    ui::Button& reset = TextButton(strip, kSettingsCalibrationResetName, "RESET", {1.0f, 0.5f}, {170.0f, 90.0f}, {-100.0f, 0.0f});
    // The stored delay and the one the audio backend is applying are separate, so both are
    // cleared. show() comes last because it reads the stored figure again.
    reset.onClick.Subscribe([show] {
        const std::string device = LatencyCalibration::CurrentDevice();
        LatencyCalibration::Forget(device);
        platform::AudioSystem::Instance().backend().SetOutputCalibration(0.0);
        GameTrace::Event("calibration").Int("ms", 0).Text("device", device).Text("state", "reset");
        show();
    });
}

} // namespace

// Order matters in places: the templates come before the controller that is given them, and the
// background is the canvas's first child so that the rest draws over it.
void BuildSettingsScene(engine::Scene&) {
    // Row and heading templates under an inactive root: only their copies in the list run.
    GameObject& templates = GameObject::Create("Templates");
    templates.AddComponent<ui::RectTransform>();
    // Switched off before the row and heading are added, so they are inactive from the moment they
    // join it.
    templates.SetActive(false);
    SettingController& rowTemplate = RowTemplate(templates);
    GameObject& headerTemplate = HeaderTemplate(templates);

    // UI, laid out on a 1080 x 1920 canvas.
    GameObject& canvasObject = GameObject::Create("Canvas");
    canvasObject.AddComponent<ui::RectTransform>();
    canvasObject.AddComponent<ui::Canvas>();
    ui::RectTransform& background = ui::RectTransform::Create("Background", canvasObject.transform());
    background.Stretch();
    background.gameObject().AddComponent<ui::Image>().color = kBackgroundColour;

    ui::Button& back = TextButton(canvasObject, kSettingsBackName, "Назад", {0.0f, 1.0f}, {240.0f, 110.0f},
                                  {160.0f, -85.0f});

    // The adaptive-quality overlays over the level (frame time, window average, preset).
    ui::Button& overlays = TextButton(canvasObject, kSettingsOverlaysName, "", {1.0f, 1.0f}, {300.0f, 110.0f}, {-190.0f, -85.0f});
    // The caption's text sits on a child object, so it is looked up below the button. The callback
    // can keep a plain pointer, as the button that holds the callback also holds the caption.
    ui::Text* overlaysLabel = overlays.gameObject().GetComponentInChildren<ui::Text>(true);
    const auto showOverlays = [overlaysLabel] {
        // A preference that was never saved reads as 0, which shows as off.
        overlaysLabel->text = engine::PlayerPrefs::GetInt(Prefs::PERF_OVERLAYS_I, 0) != 0 ? "FPS: ON" : "FPS: OFF";
    };
    showOverlays();
    overlays.onClick.Subscribe([showOverlays] {
        // Flips the stored value and not a copy held by the button: 0 becomes 1, and any other
        // number becomes 0. The caption is then read back from the preferences, so it can't drift
        // from what is stored.
        engine::PlayerPrefs::SetInt(Prefs::PERF_OVERLAYS_I, engine::PlayerPrefs::GetInt(Prefs::PERF_OVERLAYS_I, 0) != 0 ? 0 : 1);
        engine::PlayerPrefs::Save();
        showOverlays();
    });

    CalibrationStrip(canvasObject);

    // The list scrolls vertically; its content grows with the rows.
    ui::RectTransform& list = ui::RectTransform::Create(kSettingsListName, canvasObject.transform());
    // The list starts 330 units from the top, below the header buttons and the calibration strip,
    // and fills the rest of the canvas.
    list.Stretch({0.0f, 0.0f, 180.0f + kCalibrationHeight, 0.0f});
    list.gameObject().AddComponent<ui::Image>().color = glm::vec4(0.0f);
    list.gameObject().AddComponent<ui::RectMask2D>();
    auto& scroll = list.gameObject().AddComponent<ui::ScrollRect>();
    scroll.horizontal = false;
    ui::RectTransform& content = ui::RectTransform::Create("Content", list.transform());
    content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    // Anchored and pivoted at the top edge, so the content grows downwards as rows are added and
    // the first row stays in place.
    content.pivot = {0.5f, 1.0f};
    content.sizeDelta = {0.0f, 0.0f};
    auto& column = content.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    // Side paddings of 40 leave 1000 of the 1080 units, the width the templates are made for.
    column.padding = {40.0f, 40.0f, 10.0f, 60.0f};
    column.spacing = 20.0f;
    // Takes its height from the column. One heading and two rows give 10 + 120 + 20 + 300 + 20 +
    // 300 + 60 = 830, and the scroll range follows from that.
    content.gameObject().AddComponent<ui::ContentSizeFitter>().verticalFit = ui::FitMode::PreferredSize;
    scroll.content = &content;

    auto& panel = GameObject::Create("PhxController").AddComponent<PhxController>();
    // These three fields are the controller's whole link to the screen built here, and they have
    // to be set before it fills the list.
    panel.SettingElement = &rowTemplate;
    panel.SettingsHeader = &headerTemplate;
    panel.Parent = &content.gameObject();

    // Holds a Ref, so a press after the controller is gone does nothing.
    back.onClick.Subscribe([controller = engine::Ref<PhxController>(&panel)] {
        if (PhxController* c = controller.Get()) c->Back();
    });
}

// Ties the scene's name to its builder, so this has to run before the scene is loaded by name.
void RegisterSettingsScene() { engine::SceneManager::Register(kSettingsScene, BuildSettingsScene); }

} // namespace scenes
