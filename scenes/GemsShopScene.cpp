#include "scenes/GemsShopScene.h"

#include "ads/AdsButtonManager.h"
#include "engine/Scene.h"
#include "scenes/GemsCounter.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"
#include "shop/GemsShopManager.h"
#include "shop/GemsViewManager.h"
#include "shop/Locker.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// The video button: the camera while idle, the spinner while a video is waited for.
ui::Button& VideoButton(GameObject& parent) {
    ui::Button& button = TextButton(parent, "FreeAdsButton", "", palette::kSun, palette::kInk);
    GameObject& object = button.gameObject();
    auto& look = object.AddComponent<AdsButtonManager>();
    ui::Image& camera = Icon(object, "AdIcon", art::Camera(), palette::kInk);
    RectOf(camera).Pin({0.0f, 0.5f}, {72.0f, 48.0f}, {48.0f, 0.0f});
    ui::Image& spinner = Icon(object, "AdProgress", art::SpinnerArc(), palette::kInk);
    RectOf(spinner).Pin({0.0f, 0.5f}, {64.0f, 64.0f}, {52.0f, 0.0f});
    spinner.gameObject().SetActive(false);
    look.AdBanner = &camera;
    look.Progress = &spinner;
    ui::Text& caption = Label(object, "Caption", "WATCH", 56.0f, true, palette::kInk);
    Place(RectOf(caption), {0.0f, 0.0f}, {1.0f, 1.0f}, {120.0f, 0.0f}, {-30.0f, 0.0f});
    return button;
}

GameObject& NoAdsScreen(GameObject& root, UI::GemsShopManager& shop) {
    GameObject& screen = Panel(root, "NoAdsScreen", palette::kShade);
    RectOf(screen).Stretch();
    GameObject& box = Panel(screen, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {880.0f, 600.0f});
    RectOf(Label(box, "Title", "NO VIDEO RIGHT NOW", 56.0f, true, palette::kSun)).Pin({0.5f, 1.0f}, {800.0f, 90.0f}, {0.0f, -60.0f});
    RectOf(Label(box, "Message", "No video is available right now. Try again later.", 40.0f, false, palette::kDimText))
        .Pin({0.5f, 0.5f}, {760.0f, 200.0f}, {0.0f, 20.0f});
    ui::Button& ok = TextButton(box, "NoAdsScreenCloseBtn", "OK", palette::kCyan, palette::kInk, 52.0f);
    RectOf(ok).Pin({0.5f, 0.0f}, {320.0f, 120.0f}, {0.0f, 50.0f});
    shop.NoAdsScreen = &screen;
    shop.NoAdsScreenCloseBtn = &ok;
    TraceAsScreen(screen);
    screen.SetActive(false);
    return screen;
}

} // namespace

void BuildGemsShopScene(engine::Scene&) {
    ui::Canvas& canvas = MakeCanvas("GemsShopCanvas", kGemsShopSortingOrder);
    GameObject& root = canvas.gameObject();
    auto& shop = root.AddComponent<UI::GemsShopManager>();

    // The screen under the shop dims and hears no touch while the shop is open.
    GameObject& backdrop = Panel(root, "Backdrop", palette::kShade);
    RectOf(backdrop).Stretch();
    TraceAsScreen(backdrop);

    // Where the list shows its counter: the balance stays in the same place, over the shade.
    GameObject& counter = BuildGemsCounter(root, {1.0f, 1.0f}, {-28.0f, -62.0f});
    counter.GetComponent<ui::Image>()->color.a = 1.0f; // the list's own counter lies right under it
    if (auto* view = counter.GetComponent<UI::GemsViewManager>(); view && view->addGemButton && view->gemsLabel) {
        view->addGemButton->gameObject().SetActive(false); // the shop is open already
        RectOf(*view->gemsLabel).SetOffsetMax({-26.0f, 0.0f});
    }

    // Why the shop opened, when a price was not covered: between the balance and the panel.
    ui::Text& reason = Label(root, "ReasonLabel", "", 44.0f, true, palette::kSun, ui::TextAnchor::MiddleCenter, true);
    RectOf(reason).Pin({0.5f, 1.0f}, {960.0f, 80.0f}, {0.0f, -230.0f});
    reason.gameObject().SetActive(false);
    shop.ReasonLabel = &reason;

    GameObject& edge = Panel(root, "Edge", palette::kCardEdge, true);
    RectOf(edge).Pin({0.5f, 0.5f}, {886.0f, 1126.0f}, {0.0f, 20.0f});
    GameObject& panel = Panel(root, "ShopPanel", palette::kCard, true);
    RectOf(panel).Pin({0.5f, 0.5f}, {880.0f, 1120.0f}, {0.0f, 20.0f});

    RectOf(Label(panel, "Title", "GEMS", 104.0f, true, palette::kMagenta)).Pin({0.5f, 1.0f}, {700.0f, 130.0f}, {0.0f, -50.0f});
    RectOf(Panel(panel, "Underline", palette::kCyan, true)).Pin({0.5f, 1.0f}, {240.0f, 10.0f}, {0.0f, -186.0f});

    // The free slot: the gem, the amount on offer and the way to take it.
    GameObject& slot = Panel(panel, "FreeSlot", palette::Alpha(palette::kNight, 0.7f), true);
    RectOf(slot).Pin({0.5f, 1.0f}, {760.0f, 640.0f}, {0.0f, -240.0f});
    ui::Image& glow = Icon(slot, "Glow", art::Glow(), palette::Alpha(palette::kMagenta, 0.45f));
    RectOf(glow).Pin({0.5f, 1.0f}, {460.0f, 460.0f}, {0.0f, 20.0f});
    RectOf(Icon(slot, "GemIcon", art::Gem(), palette::kMagenta)).Pin({0.5f, 1.0f}, {200.0f, 200.0f}, {0.0f, -80.0f});
    ui::Text& amount = Label(slot, "FreeGemsLabel", "+100", 96.0f, true, palette::kSun);
    RectOf(amount).Pin({0.5f, 1.0f}, {600.0f, 120.0f}, {0.0f, -300.0f});
    shop.FreeGemsLabel = &amount;

    // The gift and the video share one place; the locker keeps a double tap on the first off the second.
    ui::Button& gift = TextButton(slot, "FreeGemsBtn", "FREE", palette::kCyan, palette::kInk, 60.0f);
    RectOf(gift).Pin({0.5f, 0.0f}, {520.0f, 140.0f}, {0.0f, 50.0f});
    shop.FreeGemsBtn = &gift;
    ui::Button& video = VideoButton(slot);
    RectOf(video).Pin({0.5f, 0.0f}, {520.0f, 140.0f}, {0.0f, 50.0f});
    video.gameObject().SetActive(false);
    shop.FreeAdsButton = &video;

    ui::Button& close = TextButton(panel, "CloseBtn", "CLOSE", palette::Alpha(palette::kMagenta, 0.9f), palette::kText, 52.0f);
    RectOf(close).Pin({0.5f, 0.0f}, {420.0f, 120.0f}, {0.0f, 60.0f});
    shop.CloseBtn = &close;

    auto& locker = root.AddComponent<UI::Locker>();
    locker.Targets = {&close, &gift, &video};

    NoAdsScreen(root, shop);
}

void RegisterGemsShopScene() { engine::SceneManager::Register(UI::GemsShopManager::kScene, BuildGemsShopScene); }

} // namespace scenes
