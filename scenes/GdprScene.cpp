/*
 * Builds the consent screen shown before play: a framed card with the message, two links and the
 * accept button, over a glowing background. The three clicks go to a GDPRManager on the screen
 * object, which shows the terms or the policy or takes the consent. The manager also receives
 * pointers to the accept button and the loading overlay.
 */
#include "scenes/GdprScene.h"

#include "ads/GDPRManager.h"
#include "engine/Engine.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {
namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// A link: underlined cyan words that press like a button.
ui::Button& Link(GameObject& parent, const char* name, const char* caption) {
    // Invisible, but it fills the whole link, so a press beside the letters counts as well.
    GameObject& object = Panel(parent, name, {1.0f, 1.0f, 1.0f, 0.0f});
    auto& button = object.AddComponent<ui::Button>();
    ui::Text& label = Label(object, "Label", caption, 44.0f, true, palette::kCyan);
    // The pressed colour then tints the words; on the panel, with its alpha of 0, it would not
    // show.
    button.targetGraphic = &label;
    button.colors.pressedColor = {0.6f, 0.6f, 0.7f, 1.0f};
    RectOf(label).Stretch();
    GameObject& line = Panel(object, "Underline", {palette::kCyan.r, palette::kCyan.g, palette::kCyan.b, 0.7f});
    RectOf(line).Pin({0.5f, 0.0f}, {300.0f, 4.0f}, {0.0f, 14.0f});
    // The line lies over the link and must not take presses from it.
    line.GetComponent<ui::Image>()->raycastTarget = false;
    line.AddComponent<TextUnderline>().text = &label;
    return button;
}
} // namespace

void BuildGdprScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("GdprCanvas");
    GameObject& root = canvas.gameObject();
    GameObject& background = Panel(root, "Background", palette::kNight);
    RectOf(background).Stretch();
    ui::Image& glow = Icon(background, "Glow", art::Glow(), {palette::kMagenta.r, palette::kMagenta.g, palette::kMagenta.b, 0.3f});
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 0.5f}, {1700.0f, 1500.0f}, {0.0f, 300.0f});

    GameObject& screen = Element(root, "ConsentScreen").gameObject();
    RectOf(screen).Stretch();
    TraceAsScreen(screen);
    auto& manager = screen.AddComponent<GDPRManager>();

    GameObject& edge = Panel(screen, "Edge", palette::kCardEdge, true);
    // Same centre as the box and 6 units larger each way, so 3 units show as a border. It comes
    // first so that the box covers it.
    RectOf(edge).Pin({0.5f, 0.5f}, {926.0f, 1286.0f}, {0.0f, 40.0f});
    GameObject& box = Panel(screen, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {920.0f, 1280.0f}, {0.0f, 40.0f});

    ui::Text& title = Label(box, "Title", "BEFORE YOU PLAY", 72.0f, true, palette::kText);
    RectOf(title).Pin({0.5f, 1.0f}, {840.0f, 110.0f}, {0.0f, -80.0f});
    GameObject& underline = Panel(box, "Underline", palette::kMagenta, true);
    RectOf(underline).Pin({0.5f, 1.0f}, {240.0f, 10.0f}, {0.0f, -200.0f});
    ui::Text& text = Label(box, "Message",
                           "Plexa is free to play. It shows ads and counts how the game is played, so that we can keep "
                           "it free and make it better.\n\nBy tapping Accept you agree to our Terms of Use and our "
                           "Privacy Policy.",
                           44.0f, false, palette::kDimText, ui::TextAnchor::UpperCenter);
    text.lineSpacing = 1.15f;
    // The text area ends 770 below the top of the 1280 high box, which is 510 above the bottom,
    // exactly at the top edge of the terms link (420 + 90). A longer message has no room to spare.
    RectOf(text).Pin({0.5f, 1.0f}, {780.0f, 520.0f}, {0.0f, -250.0f});

    ui::Button& terms = Link(box, kTermsName, "Terms of Use");
    RectOf(terms).Pin({0.5f, 0.0f}, {420.0f, 90.0f}, {0.0f, 420.0f});
    terms.onClick.Subscribe([&manager] { manager.ShowTerms(); });
    ui::Button& policy = Link(box, kPolicyName, "Privacy Policy");
    RectOf(policy).Pin({0.5f, 0.0f}, {420.0f, 90.0f}, {0.0f, 320.0f});
    policy.onClick.Subscribe([&manager] { manager.ShowPolicy(); });

    ui::Button& accept = TextButton(box, kAcceptName, "ACCEPT", palette::kMagenta, palette::kText, 60.0f);
    RectOf(accept).Pin({0.5f, 0.0f}, {620.0f, 150.0f}, {0.0f, 110.0f});
    accept.onClick.Subscribe([&manager] { manager.Accept(); });
    manager.AcceptBtn = &accept;
    // A child of the root, not of the screen, so hiding the screen does not hide the overlay.
    manager.LoadingScreen = &LoadingOverlay(root, kGdprLoadingName);
}

void RegisterGdprScene() { engine::SceneManager::Register(kGdprScene, BuildGdprScene); }

} // namespace scenes
