#include "scenes/MainScene.h"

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
#include "frontend/CounterAnimator.h"
#include "frontend/LevelViewManager.h"
#include "frontend/LoadingScreenManager.h"
#include "frontend/MenuManager.h"
#include "frontend/PreviewManager.h"
#include "frontend/ScrollDetect.h"
#include "platform/audio/AudioSource.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"
#include "shop/Gems.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

constexpr float kCardHeight = 260.0f;
constexpr float kTopBarHeight = 230.0f;

// Corners of `rect` as offsets from its anchors.
ui::RectTransform& Place(ui::RectTransform& rect, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 offsetMin,
                         glm::vec2 offsetMax) {
    rect.SetAnchors(anchorMin, anchorMax);
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = glm::vec2(0.0f);
    rect.sizeDelta = glm::vec2(0.0f);
    rect.SetOffsetMin(offsetMin);
    rect.SetOffsetMax(offsetMax);
    return rect;
}
ui::RectTransform& RectOf(GameObject& object) { return *object.GetComponent<ui::RectTransform>(); }
ui::RectTransform& RectOf(engine::Component& component) { return *component.GetComponent<ui::RectTransform>(); }

// The equalizer over a playing card's cover: four bars that dance while it is shown.
class EqualizerBars : public engine::Cloneable<EqualizerBars> {
public:
    std::vector<engine::Ref<ui::RectTransform>> bars;
    void RemapReferences(const engine::CloneMap& map) override {
        for (auto& bar : bars) map(bar);
    }
    void Update() override {
        time_ += engine::Time::unscaledDeltaTime();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (!bars[i]) continue;
            const float phase = static_cast<float>(i) * 1.7f;
            const float speed = 7.0f + static_cast<float>(i) * 1.3f;
            bars[i]->sizeDelta.y = 24.0f + 70.0f * std::abs(std::sin(time_ * speed + phase));
        }
    }

private:
    float time_ = 0.0f;
};

// The scrollbar shows while the list is dragged and fades out while its out animation plays.
class ScrollbarFade : public engine::Cloneable<ScrollbarFade> {
public:
    static constexpr float kFade = 0.4f;
    engine::Ref<engine::Animation> animation;
    engine::Ref<ui::CanvasGroup> group;
    engine::Ref<ui::ScrollRect> scroll;
    void RemapReferences(const engine::CloneMap& map) override {
        map(animation);
        map(group);
        map(scroll);
    }
    void LateUpdate() override {
        if (!animation || !group) return;
        if (scroll && scroll->isDragging()) {
            group->alpha = 1.0f;
        } else if (animation->isPlaying()) {
            group->alpha = std::max(0.0f, 1.0f - animation->time() / kFade);
            fading_ = true;
        } else if (fading_) {
            group->alpha = 0.0f;
            fading_ = false;
        }
    }

private:
    bool fading_ = false;
};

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

    GameObject& gems = Panel(bar, "GemsCounter", palette::kCard, true);
    RectOf(gems).Pin({1.0f, 1.0f}, {250.0f, 96.0f}, {-28.0f, -62.0f});
    ui::Image& gem = Icon(gems, "GemIcon", art::Gem(), palette::kMagenta);
    RectOf(gem).Pin({0.0f, 0.5f}, {60.0f, 60.0f}, {18.0f, 0.0f});
    ui::Text& count = Label(gems, "GemsLabel", UI::Gems::ToGemsString(UI::Gems::Count()), 44.0f, true, palette::kText,
                            ui::TextAnchor::MiddleRight, true);
    Place(RectOf(count), {0.0f, 0.0f}, {1.0f, 1.0f}, {86.0f, 0.0f}, {-22.0f, 0.0f});
    count.gameObject().AddComponent<CounterAnimator>();
    menu.GemsLabel = &count.gameObject();
    return bar;
}

// The card template: every card of the list is a copy of it.
GameObject& CardTemplate(GameObject& parent) {
    GameObject& card = Element(parent, kLevelViewName).gameObject();
    card.GetComponent<ui::RectTransform>()->sizeDelta = {1000.0f, kCardHeight};
    auto& view = card.AddComponent<LevelViewManager>();

    GameObject& edge = Panel(card, "Edge", palette::kCardEdge, true);
    RectOf(edge).Stretch({-3.0f, -3.0f, -3.0f, -3.0f});
    edge.GetComponent<ui::Image>()->raycastTarget = false;
    GameObject& body = Panel(card, "Body", palette::kCard, true);
    RectOf(body).Stretch();

    // The cover with the preview on it.
    GameObject& frame = Element(card, "CoverFrame").gameObject();
    RectOf(frame).Pin({0.0f, 0.5f}, {220.0f, 220.0f}, {20.0f, 0.0f});
    auto& cover = Element(frame, "Cover").gameObject().AddComponent<ui::RawImage>();
    RectOf(cover).Stretch();
    cover.texture = art::CoverPlaceholder();
    cover.raycastTarget = false;
    view.Cover = &cover;

    GameObject& preview = Panel(frame, "Preview", {1.0f, 1.0f, 1.0f, 0.0f});
    RectOf(preview).Stretch();
    auto& previewButton = preview.AddComponent<ui::Button>();
    previewButton.interactable = false;
    view.Preview = &previewButton;
    GameObject& previewIcon = Icon(preview, "PreviewIcon", art::Circle(), {0.02f, 0.01f, 0.06f, 0.6f}).gameObject();
    RectOf(previewIcon).Pin({0.5f, 0.5f}, {100.0f, 100.0f});
    Icon(previewIcon, "Symbol", art::PlaySymbol(), palette::kText).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {52.0f, 52.0f}, {4.0f, 0.0f});
    auto& previewIconButton = previewIcon.AddComponent<ui::Button>();
    previewIconButton.transition = ui::Transition::None;
    view.PreviewIcon = &previewIconButton;
    previewIcon.SetActive(false);

    GameObject& spinner = Icon(frame, "SongSpinner", art::SpinnerArc(), palette::kCyan).gameObject();
    RectOf(spinner).Pin({0.5f, 0.5f}, {96.0f, 96.0f});
    spinner.AddComponent<LoadingScreenManager>().Progress = &spinner.transform();
    spinner.SetActive(false);
    view.SongSpinner = &spinner;

    GameObject& fade = Panel(frame, "PreviewFade", {0.02f, 0.01f, 0.06f, 0.6f});
    RectOf(fade).Stretch();
    GameObject& equalizer = Element(fade, "Equalizer").gameObject();
    RectOf(equalizer).Pin({0.5f, 0.5f}, {120.0f, 100.0f});
    view.Equalizer = &equalizer.AddComponent<engine::Animator>();
    auto& bars = equalizer.AddComponent<EqualizerBars>();
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Bar" + std::to_string(i + 1);
        GameObject& bar = Panel(equalizer, name.c_str(), i % 2 == 0 ? palette::kCyan : palette::kMagenta, true);
        auto& rect = RectOf(bar);
        rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
        rect.pivot = {0.5f, 0.0f};
        rect.sizeDelta = {20.0f, 40.0f};
        rect.anchoredPosition = {15.0f + 30.0f * static_cast<float>(i), 4.0f};
        bar.GetComponent<ui::Image>()->raycastTarget = false;
        bars.bars.emplace_back(&rect);
    }
    GameObject& stop = Panel(fade, "Stop", {1.0f, 1.0f, 1.0f, 0.0f});
    RectOf(stop).Stretch();
    auto& stopButton = stop.AddComponent<ui::Button>();
    stopButton.interactable = false;
    view.Stop = &stopButton;
    Icon(stop, "Symbol", art::StopSymbol(), palette::kText).GetComponent<ui::RectTransform>()->Pin({1.0f, 0.0f}, {48.0f, 48.0f}, {-12.0f, 12.0f});
    fade.SetActive(false);
    view.PreviewFade = &fade;

    GameObject& lock = Icon(frame, "UnlockIcon", art::Circle(), {0.02f, 0.01f, 0.06f, 0.8f}).gameObject();
    RectOf(lock).Pin({0.0f, 1.0f}, {76.0f, 76.0f}, {8.0f, -8.0f});
    Icon(lock, "Symbol", art::Lock(), palette::kSun).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {40.0f, 50.0f});
    lock.SetActive(false);
    view.UnlockIcon = &lock;

    // Title, author, difficulty and stars.
    constexpr float kLeft = 264.0f;
    constexpr float kRight = -266.0f;
    ui::Text& name = Label(card, "Name", "", 50.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(name), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -88.0f}, {kRight, -22.0f});
    view.levelName = &name;
    ui::Text& author = Label(card, "Author", "", 36.0f, false, palette::kDimText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(author), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -138.0f}, {kRight, -90.0f});
    view.Author = &author;
    ui::Text& difficulty = Label(card, "Difficulty", "EASY", 32.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(difficulty), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -186.0f}, {kRight, -142.0f});
    view.Difficulty = &difficulty;

    GameObject& progress = Element(card, "ProgressSection").gameObject();
    Place(RectOf(progress), {0.0f, 0.0f}, {0.0f, 0.0f}, {kLeft, 14.0f}, {kLeft + 260.0f, 80.0f});
    ui::Image* stars[3];
    for (int i = 0; i < 3; ++i) {
        const std::string starName = "Star" + std::to_string(i + 1);
        stars[i] = &Icon(progress, starName.c_str(), art::StarOutline(), palette::kSun);
        auto& rect = RectOf(*stars[i]);
        rect.SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
        rect.pivot = {0.5f, 0.5f};
        rect.sizeDelta = {40.0f, 50.0f};
        rect.anchoredPosition = {26.0f + 72.0f * static_cast<float>(i), 0.0f};
    }
    view.Star1 = stars[0];
    view.Star2 = stars[1];
    view.Star3 = stars[2];
    view.HighlightedStar = art::Star();
    view.ProgressSection = &progress;

    // Play, or the ways to unlock.
    ui::Button& play = TextButton(card, "Play", "PLAY", palette::kCyan, palette::kInk, 48.0f);
    RectOf(play).Pin({1.0f, 0.5f}, {220.0f, 120.0f}, {-22.0f, 0.0f});
    view.Play = &play;

    GameObject& unlock = Element(card, "UnlockSection").gameObject();
    RectOf(unlock).Pin({1.0f, 0.5f}, {220.0f, 228.0f}, {-22.0f, 0.0f});
    auto& column = unlock.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 20.0f;
    column.childAlignment = ui::TextAnchor::MiddleCenter;

    GameObject& gemObject = Panel(unlock, "GemBtn", palette::kMagenta, true);
    RectOf(gemObject).sizeDelta = {220.0f, 104.0f};
    auto& gemButton = gemObject.AddComponent<ui::Button>();
    gemButton.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    Icon(gemObject, "GemIcon", art::Gem(), palette::kText).GetComponent<ui::RectTransform>()->Pin({0.0f, 0.5f}, {54.0f, 54.0f}, {18.0f, 0.0f});
    ui::Text& price = Label(gemObject, "GemsLabel", "0", 44.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    Place(RectOf(price), {0.0f, 0.0f}, {1.0f, 1.0f}, {76.0f, 0.0f}, {-12.0f, 0.0f});
    view.GemBtn = &gemButton;
    view.GemsLabel = &price;

    GameObject& adObject = Panel(unlock, "Unlock", palette::kSun, true);
    RectOf(adObject).sizeDelta = {220.0f, 104.0f};
    auto& adButton = adObject.AddComponent<ui::Button>();
    adButton.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    auto& adLook = adObject.AddComponent<AdsButtonManager>();
    ui::Image& camera = Icon(adObject, "AdIcon", art::Camera(), palette::kInk);
    RectOf(camera).Pin({0.0f, 0.5f}, {54.0f, 36.0f}, {16.0f, 0.0f});
    ui::Image& adSpinner = Icon(adObject, "AdProgress", art::SpinnerArc(), palette::kInk);
    RectOf(adSpinner).Pin({0.0f, 0.5f}, {52.0f, 52.0f}, {18.0f, 0.0f});
    adSpinner.gameObject().SetActive(false);
    adLook.AdBanner = &camera;
    adLook.Progress = &adSpinner;
    ui::Text& watch = Label(adObject, "Label", "WATCH", 34.0f, true, palette::kInk, ui::TextAnchor::MiddleCenter, true);
    Place(RectOf(watch), {0.0f, 0.0f}, {1.0f, 1.0f}, {74.0f, 0.0f}, {-8.0f, 0.0f});
    view.Unlock = &adButton;
    unlock.SetActive(false);
    view.UnlockSection = &unlock;

    card.SetActive(false);
    return card;
}

GameObject& RewardError(GameObject& parent, MenuManager& menu) {
    GameObject& screen = Panel(parent, kRewardErrorName, palette::kShade);
    RectOf(screen).Stretch();
    GameObject& box = Panel(screen, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {880.0f, 600.0f});
    ui::Text& title = Label(box, "Title", "NO VIDEO RIGHT NOW", 56.0f, true, palette::kSun);
    RectOf(title).Pin({0.5f, 1.0f}, {800.0f, 90.0f}, {0.0f, -60.0f});
    ui::Text& text = Label(box, "Message", "We couldn't show a video. Check your connection and try again in a moment.",
                           40.0f, false, palette::kDimText);
    RectOf(text).Pin({0.5f, 0.5f}, {760.0f, 200.0f}, {0.0f, 20.0f});
    ui::Button& ok = TextButton(box, "OkButton", "OK", palette::kCyan, palette::kInk, 52.0f);
    RectOf(ok).Pin({0.5f, 0.0f}, {320.0f, 120.0f}, {0.0f, 50.0f});
    ok.onClick.Subscribe([&menu] { menu.HideRewardError(); });
    TraceAsScreen(screen);
    screen.SetActive(false);
    return screen;
}

} // namespace

void BuildMainScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("MainCanvas");
    GameObject& root = canvas.gameObject();

    GameObject& background = Panel(root, "Background", palette::kNight);
    RectOf(background).Stretch();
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
    preview.MainSound = &sound;

    GameObject& uiRoot = Element(menuObject, "UI").gameObject();
    RectOf(uiRoot).Stretch();
    TraceAsScreen(uiRoot);
    menu.UI = &uiRoot;
    TopBar(uiRoot, menu);

    // The scrolling list; its lower edge leaves room for the banner (the list's banner check).
    GameObject& scrollObject = Element(uiRoot, "LevelScroll").gameObject();
    Place(RectOf(scrollObject), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 100.0f}, {0.0f, -kTopBarHeight});
    auto& scroll = scrollObject.AddComponent<ui::ScrollRect>();
    scroll.horizontal = false;
    GameObject& viewport = Element(scrollObject, "Viewport").gameObject();
    RectOf(viewport).Stretch();
    viewport.AddComponent<ui::RectMask2D>();
    auto& hit = viewport.AddComponent<ui::Image>(); // the list takes drags between its cards too
    hit.color = {1.0f, 1.0f, 1.0f, 0.0f};
    auto& content = Element(viewport, kLevelListName);
    content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    content.pivot = {0.5f, 1.0f};
    content.sizeDelta = {0.0f, 0.0f};
    auto& list = content.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    list.spacing = 28.0f;
    list.padding = {40.0f, 40.0f, 24.0f, 40.0f};
    content.gameObject().AddComponent<ui::ContentSizeFitter>().verticalFit = ui::FitMode::PreferredSize;
    scroll.content = &content;
    scroll.viewport = RectOf(viewport).GetComponent<ui::RectTransform>();
    menu.LevelList = &content.transform();
    menu.Scroll = &scroll;

    // A thin scrollbar that shows while the player drags and fades out after.
    GameObject& barObject = Panel(scrollObject, "Scrollbar", {1.0f, 1.0f, 1.0f, 0.1f}, true);
    Place(RectOf(barObject), {1.0f, 0.0f}, {1.0f, 1.0f}, {-16.0f, 12.0f}, {-6.0f, -12.0f});
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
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
    detect.OutAnimation = &out;

    menu.LevelView = &CardTemplate(menuObject);
    menu.RewardErrorScreen = &RewardError(menuObject, menu);
    menu.LoadingScreen = &LoadingOverlay(root, kMenuLoadingName);
}

void RegisterMainScene() { engine::SceneManager::Register(kMainScene, BuildMainScene); }

} // namespace scenes
