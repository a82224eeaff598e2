/*
 * Builds the main menu scene: a top bar, a scrolling level list with a scrollbar that fades, card
 * templates, an error box and a loading overlay. BuildMainScene creates the MenuManager first,
 * because the builders called after it store their parts in its fields. The manager's object is
 * the parent of the list and the templates, while the loading overlay hangs from the canvas root
 * beside it. The scrollbar is shared: ScrollDetect and ScrollbarFade hold the same animation, and
 * ScrollbarFade turns its time into opacity. RegisterMainScene ties the builder to the scene's
 * name.
 */
#include "scenes/MainScene.h"

#include "scenes/LevelCard.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ads/AdsButtonManager.h"
#include "ads/RewardAdsDispatcher.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "frontend/LevelViewManager.h"
#include "frontend/LoadingScreenManager.h"
#include "frontend/MenuManager.h"
#include "frontend/PreviewManager.h"
#include "frontend/ScrollDetect.h"
#include "platform/audio/AudioSource.h"
#include "scenes/CalibrationScene.h"
#include "scenes/GemsCounter.h"
#include "scenes/PlayerSettingsScene.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"
#include "shop/GemsViewManager.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// Used both for the bar's own height and for the list's upper edge, so the two meet without a gap
// or an overlap.
constexpr float kTopBarHeight = 230.0f;

// The scrollbar shows while the list is dragged and fades out while its out animation plays.
class ScrollbarFade : public engine::Cloneable<ScrollbarFade> {
public:
    // Both the clip's length and the divisor in the fade, so the bar reaches zero as the clip
    // ends.
    static constexpr float kFade = 0.4f;
    engine::Ref<engine::Animation> animation;
    engine::Ref<ui::CanvasGroup> group;
    engine::Ref<ui::ScrollRect> scroll;
    static auto References() {
        return std::tuple(&ScrollbarFade::animation, &ScrollbarFade::group, &ScrollbarFade::scroll);
    }
    // A drag wins over a running clip and holds the bar at full opacity. Otherwise the clip's time
    // sets it: at 0.1 s it is 1 - 0.1 / 0.4 = 0.75. The component does not start the clip; with no
    // drag, no clip and no fade left to finish, the opacity is left as it is.
    void LateUpdate() override {
        if (!animation || !group) return;
        if (scroll && scroll->isDragging()) {
            group->alpha = 1.0f;
        } else if (animation->isPlaying()) {
            group->alpha = std::max(0.0f, 1.0f - animation->time() / kFade);
            fading_ = true;
        } else if (fading_) {
            // The last frame of the clip may fall short of its end; at 0.39 s, for example, the
            // opacity is still 0.025. This step sets an exact zero once, then clears the flag.
            group->alpha = 0.0f;
            fading_ = false;
        }
    }

private:
    // Remembers that a fade was under way, so the closing zero is written after a fade and not on
    // every idle frame.
    bool fading_ = false;
};

// Fills in the menu's button and gems label while building the bar. SYNC and the gear get their
// handlers here, but the blade shop button is only handed to the menu.
GameObject& TopBar(GameObject& parent, MenuManager& menu) {
    GameObject& bar = Element(parent, "TopBar").gameObject();
    Place(RectOf(bar), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -kTopBarHeight}, {0.0f, 0.0f});

    ui::Text& title = Label(bar, "Title", "PLEXA", 104.0f, true, palette::kMagenta);
    RectOf(title).Pin({0.5f, 1.0f}, {520.0f, 130.0f}, {0.0f, -30.0f});
    GameObject& underline = Panel(bar, "Underline", palette::kCyan, true);
    RectOf(underline).Pin({0.5f, 1.0f}, {300.0f, 10.0f}, {0.0f, -168.0f});
    ui::Text& tagline = Label(bar, "Tagline", "SLICE TO THE BEAT", 30.0f, true, palette::kDimText);
    RectOf(tagline).Pin({0.5f, 1.0f}, {520.0f, 44.0f}, {0.0f, -182.0f});

    ui::Button& blades = TextButton(bar, "BladeShopButton", "BLADES", palette::kCyan, palette::kInk, 40.0f);
    RectOf(blades).Pin({0.0f, 1.0f}, {210.0f, 96.0f}, {28.0f, -62.0f});
    menu.BladeShopBtn = &blades;
    ui::Button& sync = TextButton(bar, "CalibrateButton", "SYNC", palette::kMagenta, palette::kInk, 30.0f);
    RectOf(sync).Pin({0.0f, 1.0f}, {210.0f, 60.0f}, {28.0f, -172.0f});
    TouchArea(sync);
    sync.onClick.Subscribe([] { OpenCalibration(kMainScene); });
    // The player's settings: in the gap between the left buttons and the title.
    ui::Button& gear = GearButton(bar, kPlayerSettingsButtonName, 88.0f);
    // The buttons on the left end at 28 + 210 = 238, so the gear starts 12 to the right of them.
    RectOf(gear).Pin({0.0f, 1.0f}, {88.0f, 88.0f}, {250.0f, -66.0f});
    gear.onClick.Subscribe([] { OpenPlayerSettings(kMainScene); });

    GameObject& gems = BuildGemsCounter(bar, {1.0f, 1.0f}, {-28.0f, -62.0f});
    // The counter's label belongs to the component that BuildGemsCounter may have added. If the
    // component or its label is absent, GemsLabel keeps its previous value.
    if (auto* view = gems.GetComponent<UI::GemsViewManager>(); view && view->gemsLabel)
        menu.GemsLabel = &view->gemsLabel->gameObject();
    return bar;
}

// Joins the shared no-video panel to this menu: its OK button calls back into the menu, which gets
// the returned panel as RewardErrorScreen and so has the object it needs to hide.
GameObject& RewardError(GameObject& parent, MenuManager& menu) {
    auto [screen, ok] = NoVideoPanel(parent, kRewardErrorName, "OkButton");
    ok.onClick.Subscribe([&menu] { menu.HideRewardError(); });
    return screen;
}

} // namespace

void BuildMainScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("MainCanvas");
    GameObject& root = canvas.gameObject();

    GameObject& background = Panel(root, "Background", palette::kNight);
    RectOf(background).Stretch();
    // The background covers the whole canvas, so it is taken out of pointer hits to keep it from
    // catching presses.
    background.GetComponent<ui::Image>()->raycastTarget = false;
    ui::Image& glow = Icon(background, "Glow", art::Glow(), {palette::kMagenta.r, palette::kMagenta.g, palette::kMagenta.b, 0.32f});
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 1.0f}, {1700.0f, 1100.0f}, {0.0f, 250.0f});
    ui::Image& low = Icon(background, "LowGlow", art::Glow(), {palette::kCyan.r, palette::kCyan.g, palette::kCyan.b, 0.12f});
    low.preserveAspect = false;
    RectOf(low).Pin({0.5f, 0.0f}, {1800.0f, 900.0f}, {0.0f, -380.0f});

    // The list's object sits above the cards: their messages come up to it, its broadcasts go down.
    GameObject& menuObject = Element(root, kMenuName).gameObject();
    RectOf(menuObject).Stretch();
    auto& menu = menuObject.AddComponent<MenuManager>();
    menuObject.AddComponent<RewardAdsDispatcher>();
    auto& sound = menuObject.AddComponent<platform::AudioSource>();
    auto& preview = menuObject.AddComponent<PreviewManager>();
    // The preview gets the audio source that sits on the same object, so both live and go
    // together.
    preview.MainSound = &sound;

    GameObject& uiRoot = Element(menuObject, "UI").gameObject();
    RectOf(uiRoot).Stretch();
    TraceAsScreen(uiRoot);
    // The menu gets the bar and the list as one object. The templates and the error box are made
    // under menuObject instead, so switching this object off does not hide them.
    menu.UI = &uiRoot;
    TopBar(uiRoot, menu);

    // The scrolling list; its lower edge leaves room for the banner (the list's banner check).
    GameObject& scrollObject = Element(uiRoot, "LevelScroll").gameObject();
    // Starts 100 above the bottom and ends 230 below the top, which leaves 1590 of a 1920 high
    // canvas for the list.
    Place(RectOf(scrollObject), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 100.0f}, {0.0f, -kTopBarHeight});
    auto [scroll, viewport, content] = MakeScrollView(scrollObject, kLevelListName, false);
    auto& list = content.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    list.spacing = 28.0f;
    list.padding = {40.0f, 40.0f, 24.0f, 40.0f};
    content.gameObject().AddComponent<ui::ContentSizeFitter>().verticalFit = ui::FitMode::PreferredSize;
    menu.LevelList = &content.transform();
    menu.Scroll = &scroll;

    // A thin scrollbar that shows while the player drags and fades out after.
    GameObject& barObject = Panel(scrollObject, "Scrollbar", {1.0f, 1.0f, 1.0f, 0.1f}, true);
    // The offsets from the right edge, -16 and -6, give a strip 10 wide, kept 12 away from the top
    // and bottom.
    Place(RectOf(barObject), {1.0f, 0.0f}, {1.0f, 1.0f}, {-16.0f, 12.0f}, {-6.0f, -12.0f});
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
    // The bar only shows the position. Together with blocksRaycasts = false below, this leaves
    // presses on it to the list underneath.
    bar.interactable = false;
    GameObject& handleArea = Element(barObject, "Sliding Area").gameObject();
    RectOf(handleArea).Stretch();
    GameObject& handle = Panel(handleArea, "Handle", {1.0f, 1.0f, 1.0f, 0.7f}, true);
    RectOf(handle).Stretch();
    bar.handleRect = &RectOf(handle);
    bar.targetGraphic = handle.GetComponent<ui::Image>();
    scroll.verticalScrollbar = &bar;
    auto& barGroup = barObject.AddComponent<ui::CanvasGroup>();
    barGroup.blocksRaycasts = false;
    // Starts invisible, and the first drag raises it to 1 through ScrollbarFade.
    barGroup.alpha = 0.0f;
    auto& out = barObject.AddComponent<engine::Animation>();
    out.AddClip("ScrollbarOut", ScrollbarFade::kFade);
    auto& fade = barObject.AddComponent<ScrollbarFade>();
    fade.animation = &out;
    fade.group = &barGroup;
    fade.scroll = &scroll;
    auto& detect = scrollObject.AddComponent<ScrollDetect>();
    detect.contentSR = &scroll;
    detect.Scroll = &bar;
    detect.Handle = handle.GetComponent<ui::Image>();
    // The same animation that ScrollbarFade watches: a play started through this reference is what
    // makes the bar fade.
    detect.OutAnimation = &out;

    menu.LevelView = &BuildLevelCardTemplate(menuObject);
    menu.SongsHeading = &BuildMySongsHeadingTemplate(menuObject);
    menu.SongView = &BuildMySongCardTemplate(menuObject);
    menu.RewardErrorScreen = &RewardError(menuObject, menu);
    // Placed under the canvas root and not under the menu's object, so it does not depend on that
    // object being active.
    menu.LoadingScreen = &LoadingOverlay(root, kMenuLoadingName);
}

// Only records the builder under the scene's name; nothing is created until the scene is loaded.
void RegisterMainScene() { engine::SceneManager::Register(kMainScene, BuildMainScene); }

} // namespace scenes
