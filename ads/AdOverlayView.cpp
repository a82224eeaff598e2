/*
 * Builds the overlay's objects once and then, every frame, copies the local network's ad state
 * onto them. Control runs in a loop: Create() subscribes the buttons to calls on the network, and
 * Update() polls Overlay() and Banner() and adjusts texts and visibility. A tap changes nothing in
 * the view itself; its effect appears when a later Update() reads the new state. When the active
 * network is not the local one, taps and updates do nothing.
 */
#include "ads/AdOverlayView.h"

#include <cmath>
#include <memory>
#include <string>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/LocalAdNetwork.h"

namespace ui = engine::ui;
using platform::ads::AdFormat;
using platform::ads::LocalAdNetwork;

namespace {
constexpr int kAboveEverything = 1000;

std::shared_ptr<LocalAdNetwork> Network() {
    // The cast gives null when another kind of network is active, so each caller tests the result.
    // Looking it up per call means that no button handler holds on to a network.
    return std::dynamic_pointer_cast<LocalAdNetwork>(platform::ads::AdNetwork::Get());
}

ui::Text& AddText(engine::GameObject& parent, const char* name, float size, glm::vec2 point, glm::vec2 box) {
    ui::RectTransform& rect = ui::RectTransform::Create(name, parent.transform());
    rect.Pin(point, box);
    auto& text = rect.gameObject().AddComponent<ui::Text>();
    text.fontSize = size;
    text.bold = true;
    text.alignment = ui::TextAnchor::MiddleCenter;
    return text;
}
} // namespace

AdOverlayView& AdOverlayView::Create() {
    engine::GameObject& root = engine::GameObject::Create("AdsOverlay");
    engine::DontDestroyOnLoad(root);
    root.AddComponent<ui::RectTransform>();
    root.AddComponent<ui::Canvas>().sortingOrder = kAboveEverything;
    // The view sits on the root, while only the two children below are switched on and off, so
    // hiding both does not switch off the object that has to show them again.
    auto& view = root.AddComponent<AdOverlayView>();

    // The full-screen ad: a tap anywhere on it is a click on the ad.
    ui::RectTransform& screenRect = ui::RectTransform::Create("AdScreen", root.transform());
    screenRect.Stretch();
    engine::GameObject& screen = screenRect.gameObject();
    screen.AddComponent<ui::Image>().color = {0.08f, 0.1f, 0.2f, 0.96f};
    screen.AddComponent<ui::Button>().onClick.Subscribe([] {
        if (auto network = Network()) network->Click();
    });
    view.title_ = &AddText(screen, "Title", 80.0f, {0.5f, 0.62f}, {1000.0f, 200.0f});
    view.countdown_ = &AddText(screen, "Countdown", 56.0f, {0.5f, 0.5f}, {1000.0f, 140.0f});

    ui::RectTransform& closeRect = ui::RectTransform::Create("Close", screen.transform());
    closeRect.Pin({0.88f, 0.94f}, {200.0f, 110.0f});
    closeRect.gameObject().AddComponent<ui::Image>().color = {1.0f, 1.0f, 1.0f, 0.25f};
    view.close_ = &closeRect.gameObject().AddComponent<ui::Button>();
    view.close_->onClick.Subscribe([] {
        if (auto network = Network()) network->Close();
    });
    view.closeLabel_ = &AddText(closeRect.gameObject(), "Label", 48.0f, {0.5f, 0.5f}, {200.0f, 110.0f});
    view.screen_ = &screen;
    // Both parts start hidden; Update() shows them once the network reports something to show.
    screen.SetActive(false);

    // The banner strip along the bottom edge, within the room the screens leave for it.
    ui::RectTransform& bannerRect = ui::RectTransform::Create("Banner", root.transform());
    bannerRect.Pin({0.5f, 0.0f}, {1080.0f, 96.0f});
    bannerRect.gameObject().AddComponent<ui::Image>().color = {0.95f, 0.95f, 0.95f, 0.9f};
    bannerRect.gameObject().AddComponent<ui::Button>().onClick.Subscribe([] {
        if (auto network = Network()) network->ClickBanner();
    });
    ui::Text& bannerText = AddText(bannerRect.gameObject(), "Label", 40.0f, {0.5f, 0.5f}, {1000.0f, 96.0f});
    bannerText.text = "ADVERTISEMENT";
    bannerText.color = {0.1f, 0.1f, 0.2f, 1.0f};
    view.banner_ = &bannerRect.gameObject();
    bannerRect.gameObject().SetActive(false);
    return view;
}

void AdOverlayView::Update() {
    const auto network = Network();
    if (!network || !screen_ || !banner_) return;
    const platform::ads::AdOverlay ad = network->Overlay();
    // Comparing first limits SetActive() to the frames where the state changes.
    if (ad.visible != screen_->activeSelf()) screen_->SetActive(ad.visible);
    if (ad.visible) {
        const bool rewarded = ad.format == AdFormat::Rewarded;
        title_->text = rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT";
        if (rewarded) {
            // Rounded up, so "0 s" appears only when no time is left: length 15 and 12.3 shown
            // leave 2.7, displayed as 3. The max() covers a secondsShown beyond the length.
            const int left = static_cast<int>(std::ceil(std::max(0.0, ad.length - ad.secondsShown)));
            countdown_->text = ad.watchedToEnd ? "Reward earned" : "Reward in " + std::to_string(left) + " s";
            close_->interactable = true;
        } else {
            countdown_->text = ad.canClose ? "" : "Close in a moment";
            close_->interactable = ad.canClose;
        }
        closeLabel_->text = close_->interactable ? "CLOSE" : "...";
        // Waits for watchedToEnd because closing a rewarded video sooner gives up its reward.
        if (rewarded && ad.watchedToEnd && autoCloseWatched) network->Close();
    }
    const platform::ads::BannerStrip strip = network->Banner();
    // A full-screen ad hides the banner. The ad value is the copy taken at the top, so after an
    // automatic close the banner returns in a later Update() at the earliest.
    const bool showBanner = strip.visible && strip.loaded && !ad.visible;
    if (showBanner != banner_->activeSelf()) banner_->SetActive(showBanner);
}
