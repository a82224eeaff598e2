/*
 * Builds the screens that lie over a running level and connects them to the GameManager.
 * BuildLevelScreens makes one canvas, calls a builder for each larger screen and stores the
 * returned objects in the manager's fields; the builders put most screens together hidden, and
 * showing them is left to whoever holds those pointers. Button handlers capture the manager or a
 * screen component by reference, so these have to outlive the buttons. The results panel must be
 * built before the final step, which reads the list container that the panel stored in the
 * manager. Two small components, OverlayFade and RingSpin, move the game-over shade and the
 * count-down ring.
 */
#include "scenes/LevelScreens.h"

#include <cmath>
#include <string>
#include <vector>

#include "ads/AdsButtonManager.h"
#include "ads/RewardAdsDispatcher.h"
#include "engine/Animator.h"
#include "engine/Time.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "widgets/CounterAnimator.h"
#include "frontend/LevelViewManager.h"
#include "frontend/LoadingScreenManager.h"
#include "frontend/MenuManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/ReviveScreenManager.h"
#include "gameplay/WinScreenManager.h"
#include "scenes/LevelCard.h"
#include "scenes/MainScene.h"
#include "scenes/PlayerSettingsScene.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// The game-over overlay fades in while its animation plays.
class OverlayFade : public engine::Cloneable<OverlayFade> {
public:
    // Shared with the clip that BuildLevelScreens adds, so the shade reaches full opacity just as
    // the clip ends. Changing the length here changes both together.
    static constexpr float kLength = 1.0f;
    static constexpr float kOpacity = 0.85f;
    engine::Ref<engine::Animation> animation;
    engine::Ref<ui::Image> image;
    static auto References() { return std::tuple(&OverlayFade::animation, &OverlayFade::image); }
    void LateUpdate() override {
        // Both references are filled in after the component is added, so a frame without either of
        // them leaves the image alone.
        if (!animation || !image) return;
        // The opacity is worked out from the clip's time, not added up per frame: at 0.5 s it is
        // 0.85 * 0.5 = 0.425. Once the clip has stopped after at least one play, the branch below
        // holds 0.85; before the first play neither branch runs and the image keeps the colour it
        // was built with.
        if (animation->isPlaying()) image->color.a = kOpacity * std::min(1.0f, animation->time() / kLength);
        else if (animation->playCount() > 0) image->color.a = kOpacity;
    }
};

// The count-down's ring turns while it shows, on unscaled time.
class RingSpin : public engine::Cloneable<RingSpin> {
public:
    void Update() override {
        // The angle drops by 240 for each unscaled second, so a frame of 0.1 s turns the ring by
        // 24. Unscaled time keeps it turning even when the time scale is 0.
        angle_ -= engine::Time::unscaledDeltaTime() * 240.0f;
        transform().SetLocalRotation(engine::EulerToQuat({0.0f, 0.0f, angle_}));
    }

private:
    // Counts on downwards without wrapping; the whole rotation is set from it each frame, so no
    // error builds up in the transform itself.
    float angle_ = 0.0f;
};

// A shade over the whole screen that takes the pointer.
GameObject& Screen(GameObject& parent, const char* name, glm::vec4 colour = palette::kShade) {
    GameObject& screen = Panel(parent, name, colour);
    RectOf(screen).Stretch();
    TraceAsScreen(screen);
    // Screens made here start hidden. Their contents can still be built and wired afterwards,
    // since the builders work on the returned reference.
    screen.SetActive(false);
    return screen;
}

// A box with a title, a message and an OK button that closes the box's screen.
ui::Button& MessageBox(GameObject& screen, const char* title, const char* message) {
    GameObject& box = Panel(screen, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {880.0f, 600.0f});
    RectOf(Label(box, "Title", title, 56.0f, true, palette::kSun)).Pin({0.5f, 1.0f}, {800.0f, 90.0f}, {0.0f, -60.0f});
    RectOf(Label(box, "Message", message, 40.0f, false, palette::kDimText)).Pin({0.5f, 0.5f}, {760.0f, 200.0f}, {0.0f, 20.0f});
    ui::Button& ok = TextButton(box, "OkButton", "OK", palette::kCyan, palette::kInk, 52.0f);
    RectOf(ok).Pin({0.5f, 0.0f}, {320.0f, 120.0f}, {0.0f, 50.0f});
    // The button comes back without a handler, so closing is up to the caller: the revive screen
    // subscribes to it directly, and the results panel hands it to its WinScreenManager as
    // NoAdsBtn.
    return ok;
}

// A video button's look: the camera icon, and the spinner while the video is waited for.
AdsButtonManager& VideoLook(GameObject& button, glm::vec2 at, glm::vec4 colour, GameObject** iconOut = nullptr) {
    auto& look = button.AddComponent<AdsButtonManager>();
    ui::Image& camera = Icon(button, "AdIcon", art::Camera(), colour);
    // The camera and the spinner are pinned at the same point, so one takes the other's place when
    // the look changes. That is why the spinner starts inactive below.
    RectOf(camera).Pin({0.0f, 0.5f}, {60.0f, 40.0f}, at);
    ui::Image& spinner = Icon(button, "AdProgress", art::SpinnerArc(), colour);
    RectOf(spinner).Pin({0.0f, 0.5f}, {56.0f, 56.0f}, at);
    spinner.gameObject().SetActive(false);
    look.AdBanner = &camera;
    look.Progress = &spinner;
    // Optional result: the revive screen asks for the icon's object to pass it on, while the gems
    // reward button leaves the pointer null.
    if (iconOut) *iconOut = &camera.gameObject();
    return look;
}

// Returns the hidden pause screen with its buttons already subscribed. Continue, replay, menu and
// settings each hand over to a method of the manager; the gear is the exception and leaves for
// another scene by itself.
GameObject& PauseScreen(GameObject& root, GameManager& manager) {
    GameObject& screen = Screen(root, kPauseScreenName);
    ui::Image& glow = Icon(screen, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.3f));
    RectOf(glow).Pin({0.5f, 0.6f}, {1100.0f, 1100.0f});
    RectOf(Label(screen, "Title", "PAUSED", 120.0f, true, palette::kMagenta)).Pin({0.5f, 0.72f}, {900.0f, 160.0f});
    GameObject& underline = Panel(screen, "Underline", palette::kCyan, true);
    RectOf(underline).Pin({0.5f, 0.72f}, {300.0f, 10.0f}, {0.0f, -92.0f});

    ui::Button& resume = TextButton(screen, "ContinueButton", "CONTINUE", palette::kCyan, palette::kInk, 60.0f);
    RectOf(resume).Pin({0.5f, 0.5f}, {640.0f, 150.0f}, {0.0f, 40.0f});
    resume.onClick.Subscribe([&manager] { manager.RemovePauseDelegate(); });
    ui::Button& replay = TextButton(screen, "ReplayButton", "REPLAY", palette::kMagenta, palette::kText, 56.0f);
    RectOf(replay).Pin({0.5f, 0.5f}, {640.0f, 140.0f}, {0.0f, -140.0f});
    replay.onClick.Subscribe([&manager] { manager.PauseReplayDelegate(); });
    ui::Button& menu = TextButton(screen, "MenuButton", "MENU", palette::kCard, palette::kText, 56.0f);
    RectOf(menu).Pin({0.5f, 0.5f}, {640.0f, 140.0f}, {0.0f, -310.0f});
    menu.onClick.Subscribe([&manager] { manager.PauseMainDelegate(); });
    ui::Button& tuning = TextButton(screen, "SettingsButton", "SETTINGS", palette::kCard, palette::kDimText, 40.0f);
    RectOf(tuning).Pin({0.5f, 0.0f}, {400.0f, 110.0f}, {0.0f, 160.0f});
    tuning.onClick.Subscribe([&manager] { manager.MenuButton(); });
    ui::Button& player = GearButton(screen, kPlayerSettingsButtonName, 110.0f);
    // The settings button is 400 wide and centred, so it ends at 200; the gear is 110 wide around
    // 275 and starts at 220. That leaves a gap of 20 between them, and both stand 160 above the
    // bottom edge.
    RectOf(player).Pin({0.5f, 0.0f}, {110.0f, 110.0f}, {275.0f, 160.0f});
    player.onClick.Subscribe([] {
        // The scene passed here is the one the settings screen's BACK button will load.
        OpenPlayerSettings(kGameScene);
        // This way out does not go through RemovePauseDelegate, so the handler puts the time scale
        // back to 1 itself. The scale is global, and a paused value would otherwise carry over
        // into the scene opened next.
        engine::Time::SetTimeScale(1.0f);
    });
    return screen;
}

// Builds the screen around a ReviveScreenManager that sits on the screen object. The builder only
// creates the parts and fills the component's fields; of the buttons, just the error box's OK gets
// its handler here.
GameObject& ReviveScreen(GameObject& root, GameManager& manager) {
    GameObject& screen = Screen(root, kReviveScreenName);
    auto& revive = screen.AddComponent<ReviveScreenManager>();
    ui::Image& glow = Icon(screen, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.35f));
    RectOf(glow).Pin({0.5f, 0.62f}, {1100.0f, 1100.0f});
    RectOf(Label(screen, "Title", "CONTINUE?", 110.0f, true, palette::kText)).Pin({0.5f, 0.8f}, {900.0f, 150.0f});

    // The count-down: a number in a turning ring.
    GameObject& progress = Element(screen, "Progress").gameObject();
    RectOf(progress).Pin({0.5f, 0.6f}, {340.0f, 340.0f});
    Icon(progress, "Disc", art::Circle(), palette::Alpha(palette::kCard, 1.0f)).GetComponent<ui::RectTransform>()->Stretch();
    ui::Image& ring = Icon(progress, "Ring", art::SpinnerArc(), palette::kCyan);
    RectOf(ring).Stretch();
    ring.gameObject().AddComponent<RingSpin>();
    ui::Text& number = Label(progress, "ProgressText", "3", 170.0f, true, palette::kSun);
    RectOf(number).Stretch();
    revive.Progress = &progress;
    revive.ProgressText = &number;
    revive.ProgressAnimator = &progress.AddComponent<engine::Animator>();
    // The count-down starts hidden apart from the screen, so activating the screen alone does not
    // show the ring; the component has the object as Progress to switch it on.
    progress.SetActive(false);

    ui::Button& reviveButton = TextButton(screen, "ReviveBtn", "", palette::kSun, palette::kInk);
    RectOf(reviveButton).Pin({0.5f, 0.38f}, {620.0f, 160.0f});
    // Filled in by VideoLook on the next line and stored in AdsButton further down, so the
    // component can reach the camera icon on its own, apart from the button.
    GameObject* adIcon = nullptr;
    VideoLook(reviveButton.gameObject(), {70.0f, 0.0f}, palette::kInk, &adIcon);
    ui::Text& caption = Label(reviveButton.gameObject(), "ContinueLabel", "REVIVE", 64.0f, true, palette::kInk);
    // Centred on the button's right part; the layout check moves it for the video icon.
    RectOf(caption).Pin({0.5f, 0.5f}, {420.0f, 120.0f}, {-62.0f, -31.0f});
    // Has to come after Pin, which sets the anchors too. On the 620 x 160 button the new anchor
    // lies at (384.4, 112) from the lower left corner, and the offset (-62, -31) brings the
    // caption's centre to (322.4, 81), close to the middle of the button.
    RectOf(caption).anchorMin = RectOf(caption).anchorMax = {0.62f, 0.7f};
    revive.ReviveBtn = &reviveButton;
    revive.ContinueLabel = &caption.gameObject();
    revive.AdsButton = adIcon;

    ui::Button& decline = TextButton(screen, "NoThxBtn", "NO, THANKS", palette::kCard, palette::kDimText, 44.0f);
    RectOf(decline).Pin({0.5f, 0.27f}, {480.0f, 120.0f});
    revive.NoThxBtn = &decline;

    // A child of the revive screen, so it can be seen only while that screen is active as well. It
    // has its own active flag and starts hidden.
    GameObject& error = Screen(screen, "RewardErrorScreen");
    ui::Button& ok = MessageBox(error, "NO VIDEO RIGHT NOW", "We couldn't show a video. Check your connection and try again.");
    // The captured component sits on the screen that holds this button, so it is not left behind
    // by the button's own removal.
    ok.onClick.Subscribe([&revive] { revive.HideRewardError(); });
    revive.RewardErrorScreen = &error;
    (void)manager;
    return screen;
}

// A stat box: a caption over a big number and a line below it.
struct StatBox {
    // The references point at live objects in the scene, so the struct can be dropped once they
    // are wired. The box is included so that a caller can add parts to it, as the gems box does
    // with its icon.
    GameObject& box;
    ui::Text& value;
    ui::Text& line;
};
// Makes one box with placeholder texts and returns the parts that change later. With a width of
// 470, the two boxes placed at x = -250 and x = 250 span -485 to -15 and 15 to 485, which leaves a
// gap of 30.
StatBox Stat(GameObject& parent, const char* name, const char* caption, glm::vec2 at, glm::vec4 accent) {
    GameObject& box = Panel(parent, name, palette::kCard, true);
    RectOf(box).Pin({0.5f, 1.0f}, {470.0f, 230.0f}, at);
    GameObject& bar = Panel(box, "Accent", accent, true);
    RectOf(bar).Pin({0.5f, 1.0f}, {120.0f, 8.0f}, {0.0f, -18.0f});
    RectOf(Label(box, "Caption", caption, 32.0f, true, palette::kDimText)).Pin({0.5f, 1.0f}, {420.0f, 44.0f}, {0.0f, -36.0f});
    ui::Text& value = Label(box, "Value", "0", 76.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    RectOf(value).Pin({0.5f, 0.5f}, {420.0f, 80.0f}, {0.0f, -7.0f});
    ui::Text& line = Label(box, "Line", "", 32.0f, false, palette::kDimText, ui::TextAnchor::MiddleCenter, true);
    RectOf(line).Pin({0.5f, 0.0f}, {420.0f, 44.0f}, {0.0f, 20.0f});
    return {box, value, line};
}

// Builds the panel from the top down and fills two owners on the way: the WinScreenManager on the
// panel gets the texts, stars and reward parts, and the GameManager gets the list container. The
// heights depend on each other, so moving one block means checking the blocks above and below it.
GameObject& ResultsPanel(GameObject& root, GameManager& manager) {
    GameObject& panel = Screen(root, kResultsPanelName, palette::kNight);
    auto& win = panel.AddComponent<WinScreenManager>();
    ui::Image& glow = Icon(panel, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.32f));
    // Lets the glow stretch into a wide 1700 x 1100 oval. The pause and revive screens use a
    // square glow and don't need this.
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 1.0f}, {1700.0f, 1100.0f}, {0.0f, 150.0f});
    ui::Image& low = Icon(panel, "LowGlow", art::Glow(), palette::Alpha(palette::kCyan, 0.12f));
    low.preserveAspect = false;
    RectOf(low).Pin({0.5f, 0.0f}, {1800.0f, 900.0f}, {0.0f, -380.0f});

    // Title and author.
    ui::Text& name = Label(panel, "LevelName", "", 76.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    RectOf(name).Pin({0.5f, 1.0f}, {960.0f, 100.0f}, {0.0f, -60.0f});
    ui::Text& author = Label(panel, "LevelAuthor", "", 40.0f, false, palette::kDimText, ui::TextAnchor::MiddleCenter, true);
    RectOf(author).Pin({0.5f, 1.0f}, {960.0f, 56.0f}, {0.0f, -160.0f});
    win.LevelName = &name;
    win.LevelAuthor = &author;

    // Three stars, the middle one raised.
    ui::Image* stars[3];
    for (int i = 0; i < 3; ++i) {
        const std::string starName = "Star" + std::to_string(i + 1);
        stars[i] = &Icon(panel, starName.c_str(), art::StarOutline(), palette::kSun);
        // For i = 0, 1, 2 the x offset is -200, 0 and 200. The middle star sits at -250 instead of
        // -280, which raises it by 30.
        RectOf(*stars[i]).Pin({0.5f, 1.0f}, {92.0f, 112.0f}, {-200.0f + 200.0f * static_cast<float>(i), i == 1 ? -250.0f : -280.0f});
    }
    win.Star1 = stars[0];
    win.Star2 = stars[1];
    win.Star3 = stars[2];
    // All three stars begin with the outline art; the component gets the other picture here so it
    // can change them.
    win.HighlightedStar = art::Star();

    // Score, with the best score or the new-best badge under it.
    ui::Text& scoreCaption = Label(panel, "ScoreCaption", "SCORE", 34.0f, true, palette::kDimText);
    RectOf(scoreCaption).Pin({0.5f, 1.0f}, {600.0f, 50.0f}, {0.0f, -440.0f});
    ui::Text& score = Label(panel, "Score", "0", 140.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    RectOf(score).Pin({0.5f, 1.0f}, {900.0f, 160.0f}, {0.0f, -485.0f});
    ui::Text& best = Label(panel, "BestScore", "Best Score: 0", 40.0f, false, palette::kDimText);
    RectOf(best).Pin({0.5f, 1.0f}, {800.0f, 60.0f}, {0.0f, -650.0f});
    GameObject& badge = Panel(panel, "NewBest", palette::kSun, true);
    RectOf(badge).Pin({0.5f, 1.0f}, {340.0f, 70.0f}, {0.0f, -645.0f});
    RectOf(Label(badge, "Label", "NEW BEST!", 40.0f, true, palette::kInk)).Stretch();
    // The badge covers nearly the same strip as the best-score line, 645 to 715 below the top
    // against 650 to 710, so the two are not meant to show together and the badge starts hidden.
    badge.SetActive(false);
    win.Score = &score;
    win.BestScore = &best;
    win.NewBest = &badge;

    // The longest streak and the gems.
    StatBox streak = Stat(panel, "StreakBox", "STREAK", {-250.0f, -740.0f}, palette::kCyan);
    streak.line.text = "Highest: 0";
    win.Combo = &streak.value;
    win.MaxCombo = &streak.line;
    StatBox gems = Stat(panel, "GemsBox", "GEMS", {250.0f, -740.0f}, palette::kMagenta);
    // Replaces the placement made by Stat: the number becomes narrower and moves 40 to the right,
    // which makes room for the gem icon centred at x = -120.
    RectOf(gems.value).Pin({0.5f, 0.5f}, {320.0f, 80.0f}, {40.0f, -7.0f});
    // Stat names this object \"Value\" in both boxes; the new name tells the gems figure apart
    // from the streak's.
    gems.value.gameObject().SetName("GemsLabel");
    gems.value.gameObject().AddComponent<CounterAnimator>();
    ui::Image& gem = Icon(gems.box, "GemIcon", art::Gem(), palette::kMagenta);
    RectOf(gem).Pin({0.5f, 0.5f}, {70.0f, 70.0f}, {-120.0f, -7.0f});
    gems.line.text = "earned";
    win.GemsLabel = &gems.value;

    // The suggested levels.
    RectOf(Label(panel, "ListTitle", "PLAY NEXT", 36.0f, true, palette::kDimText)).Pin({0.5f, 1.0f}, {600.0f, 50.0f}, {0.0f, -1000.0f});
    GameObject& list = Element(panel, kResultsListName).gameObject();
    // The list fills the panel from 290 above the bottom to 1060 below the top, so on a panel 1920
    // high it gets 570.
    Place(RectOf(list), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 290.0f}, {0.0f, -1060.0f});
    auto& menu = list.AddComponent<MenuManager>();
    // The main scene uses the same MenuManager class and leaves this flag alone; here it has to be
    // cleared to mark the list as the short one on the results panel.
    menu.isMainList = false;
    list.AddComponent<RewardAdsDispatcher>();
    GameObject& scrollObject = Element(list, "Scroll").gameObject();
    RectOf(scrollObject).Stretch();
    auto& scroll = scrollObject.AddComponent<ui::ScrollRect>();
    scroll.horizontal = false;
    GameObject& viewport = Element(scrollObject, "Viewport").gameObject();
    RectOf(viewport).Stretch();
    viewport.AddComponent<ui::RectMask2D>();
    // Fully transparent, yet it gives the viewport a surface that the pointer can hit, so a drag
    // that starts in the space between two cards still finds a target.
    viewport.AddComponent<ui::Image>().color = {1.0f, 1.0f, 1.0f, 0.0f};
    auto& content = Element(viewport, kLevelListName);
    content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    // With the pivot and both anchors on the top edge, the content grows downwards as cards are
    // added, and the first card stays at the top.
    content.pivot = {0.5f, 1.0f};
    content.sizeDelta = {0.0f, 0.0f};
    auto& column = content.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 24.0f;
    column.padding = {40.0f, 40.0f, 12.0f, 24.0f};
    // The height set above is 0, and the fitter replaces it with what the column needs. Three
    // cards, for example, need their own heights, two gaps of 24 and the padding. Without it the
    // scroll would have no content height to work with.
    content.gameObject().AddComponent<ui::ContentSizeFitter>().verticalFit = ui::FitMode::PreferredSize;
    scroll.content = &content;
    scroll.viewport = &RectOf(viewport);
    menu.LevelList = &content.transform();
    menu.LevelView = &BuildLevelCardTemplate(list);
    win.WinScreenListContainer = &list;
    // Stored in the manager as well as in the win component, because BuildLevelScreens finds the
    // list's MenuManager through this field.
    manager.WinScreenListContainer = &list;

    // The buttons along the bottom, the gems reward above them.
    GameObject& row = Element(panel, "WinScreenButtons").gameObject();
    // Low enough that the gems reward button fits between the row and the list's lower edge.
    RectOf(row).Pin({0.5f, 0.0f}, {1000.0f, 130.0f}, {0.0f, 40.0f});
    ui::Button& replay = TextButton(row, "ReplayButton", "REPLAY", palette::kMagenta, palette::kText, 56.0f);
    RectOf(replay).Pin({0.0f, 0.5f}, {480.0f, 130.0f});
    replay.onClick.Subscribe([&manager] { manager.CompletionReplayDelegate(); });
    ui::Button& menuButton = TextButton(row, "MenuButton", "MENU", palette::kCyan, palette::kInk, 56.0f);
    RectOf(menuButton).Pin({1.0f, 0.5f}, {480.0f, 130.0f});
    menuButton.onClick.Subscribe([&manager] { manager.CompletionMainDelegate(); });
    ui::Button& reward = TextButton(row, "GemsRewardBtn", "", palette::kSun, palette::kInk);
    // The row reaches from 40 to 170 above the bottom. This button hangs from 105 above the row's
    // top, so it spans 175 to 275 and stays clear of the list, which begins at 290.
    RectOf(reward).Pin({0.5f, 1.0f}, {560.0f, 100.0f}, {0.0f, 105.0f});
    VideoLook(reward.gameObject(), {50.0f, 0.0f}, palette::kInk);
    ui::Text& triple = Label(reward.gameObject(), "Label", "GEMS x3", 46.0f, true, palette::kInk);
    Place(RectOf(triple), {0.0f, 0.0f}, {1.0f, 1.0f}, {110.0f, 0.0f}, {-20.0f, 0.0f});
    // Hidden until the win component, which gets the button below, offers the reward. The button
    // gets no click handler in this function.
    reward.gameObject().SetActive(false);
    win.GemsRewardBtn = &reward;
    win.WinScreenButtonsContainer = &row;

    GameObject& noAds = Screen(panel, "NoAdsScree");
    win.NoAdsBtn = &MessageBox(noAds, "NO VIDEO RIGHT NOW", "We couldn't show a video. Your gems are safe: try again in a moment.");
    win.NoAdsScree = &noAds;
    return panel;
}

} // namespace

// Creates everything under one root and leaves the results in the manager's public fields. Call it
// once per level scene, as each call makes a new canvas and overwrites those fields.
void BuildLevelScreens(GameManager& manager) {
    ui::Canvas& canvas = MakeCanvas("LevelScreens", 10);
    GameObject& root = canvas.gameObject();

    ui::Button& pause = TextButton(root, kPauseButtonName, "II", palette::kCard, palette::kText, 56.0f);
    RectOf(pause).Pin({0.0f, 1.0f}, {120.0f, 120.0f}, {90.0f, -190.0f});
    pause.onClick.Subscribe([&manager] { manager.SetPauseDelegate(); });

    GameObject& die = Panel(root, kDieScreenName, palette::Alpha(palette::kMagenta, 0.22f));
    RectOf(die).Stretch();
    // Unlike the screens made with Screen, this tint lets the pointer through, so what lies
    // beneath still gets its presses while it shows.
    die.GetComponent<ui::Image>()->raycastTarget = false;
    RectOf(Label(die, "Label", "BOOM!", 150.0f, true, palette::kText)).Pin({0.5f, 0.62f}, {900.0f, 200.0f});
    TraceAsScreen(die);
    die.SetActive(false);
    manager.DieScreen = &die;

    GameObject& over = Panel(root, kGameOverName, palette::kNight);
    RectOf(over).Stretch();
    auto& fadeClip = over.AddComponent<engine::Animation>();
    // The clip is given just a name and a length. It serves as a clock: OverlayFade reads its time
    // and does the actual fading.
    fadeClip.AddClip("GameOver", OverlayFade::kLength);
    fadeClip.SetClip("GameOver");
    auto& fade = over.AddComponent<OverlayFade>();
    fade.animation = &fadeClip;
    fade.image = over.GetComponent<ui::Image>();
    over.SetActive(false);
    manager.gameOverScreen = &over;

    manager.reviveScreen = &ReviveScreen(root, manager);
    manager.buttonsPanel = &ResultsPanel(root, manager);
    manager.pauseScreen = &PauseScreen(root, manager);
    manager.LoadingScreen = &LoadingOverlay(root, kLevelLoadingName);
    // Must follow both ResultsPanel and LoadingOverlay, since it joins what they made: the
    // suggested levels' menu gets the same loading overlay as the manager. With no container, or
    // no MenuManager on it, the step is skipped.
    if (auto* menu = manager.WinScreenListContainer ? manager.WinScreenListContainer->GetComponent<MenuManager>() : nullptr)
        menu->LoadingScreen = manager.LoadingScreen;
}

} // namespace scenes
