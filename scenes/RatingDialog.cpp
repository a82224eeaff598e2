/*
 * Builds the popup out of widgets on a canvas of its own and turns a button press into a single
 * choice. Show stores the canvas object in root_, and the three buttons get callbacks from
 * PickOnClick that lead to Pick. Pick empties root_, destroys the canvas, opens the store page if
 * that was the choice, and then hands the choice to Choose. root_ is the one record of whether the
 * dialog is up, so Show and Pick both test it first.
 */
#include "scenes/RatingDialog.h"

#include <functional>
#include <memory>
#include <string>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {
namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

constexpr int kAboveTheScene = 500; // the ads overlay (1000) still covers it

void OpenStorePage() {
    const std::string listing = platform::Settings::Shipped().GetString(platform::Settings::STORE_LISTING_ID);
    const std::string url = platform::RatingPopup::StorePageUrl(listing);
    // Without a URL the press is logged and nothing opens. Pick still goes on to Choose, so the
    // choice counts as made.
    if (url.empty()) {
        Log::Error(RatingDialog::TAG, "Can't open the store page: no store listing ('" +
                                          std::string(platform::Settings::STORE_LISTING_ID) + "') in the settings");
        return;
    }
    platform::Device::OpenURL(url);
}

} // namespace

void RatingDialog::Show() {
    // Calling Show while the dialog is up keeps the existing one, so two canvases can't stack.
    if (root_) return;
    ui::Canvas& canvas = MakeCanvas(kRatingDialogName, kAboveTheScene);
    GameObject& root = canvas.gameObject();
    root_ = root;

    // The shade takes every press that misses the box, so the scene below waits for a choice.
    GameObject& shade = Panel(root, "Shade", palette::kShade);
    RectOf(shade).Stretch();
    TraceAsScreen(shade);
    GameObject& edge = Panel(shade, "Edge", palette::kCardEdge, true);
    // 6 units larger than the box both ways, so a rim 3 units wide shows around it.
    RectOf(edge).Pin({0.5f, 0.5f}, {866.0f, 826.0f});
    GameObject& box = Panel(shade, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {860.0f, 820.0f});

    ui::Text& title = Label(box, "Title", "ENJOYING PLEXA?", 68.0f, true, palette::kText);
    RectOf(title).Pin({0.5f, 1.0f}, {780.0f, 100.0f}, {0.0f, -80.0f});
    GameObject& underline = Panel(box, "Underline", palette::kMagenta, true);
    RectOf(underline).Pin({0.5f, 1.0f}, {200.0f, 10.0f}, {0.0f, -180.0f});
    ui::Text& text = Label(box, "Message", "A few stars in the store help other players find the beat.", 42.0f, false,
                           palette::kDimText, ui::TextAnchor::UpperCenter);
    text.lineSpacing = 1.15f;
    RectOf(text).Pin({0.5f, 1.0f}, {720.0f, 130.0f}, {0.0f, -230.0f});

    ui::Button& rateNow = TextButton(box, kRateNowName, "RATE NOW", palette::kMagenta, palette::kText, 54.0f);
    RectOf(rateNow).Pin({0.5f, 0.0f}, {600.0f, 130.0f}, {0.0f, 300.0f});
    rateNow.onClick.Subscribe(PickOnClick(Choice::RateNow));
    ui::Button& later = TextButton(box, kRateLaterName, "LATER", palette::kCyan, palette::kInk, 48.0f);
    RectOf(later).Pin({0.5f, 0.0f}, {600.0f, 110.0f}, {0.0f, 160.0f});
    later.onClick.Subscribe(PickOnClick(Choice::Later));
    ui::Button& noThanks = TextButton(box, kNoThanksName, "NO, THANKS", {1.0f, 1.0f, 1.0f, 0.0f}, palette::kDimText, 40.0f);
    RectOf(noThanks).Pin({0.5f, 0.0f}, {600.0f, 90.0f}, {0.0f, 50.0f});
    noThanks.onClick.Subscribe(PickOnClick(Choice::NeverRemind));
}

std::function<void()> RatingDialog::PickOnClick(Choice choice) {
    // The callback holds a plain `this`, so it tests the weak pointer before touching any member:
    // alive_ goes away with the popup.
    return [this, alive = std::weak_ptr<void>(alive_), choice] {
        if (!alive.expired()) Pick(choice);
    };
}

void RatingDialog::Pick(Choice choice) {
    // A second press before the dialog is gone at the end of the frame picks nothing.
    GameObject* root = root_.Get();
    if (!root) return;
    // Cleared before Choose runs, so Showing() is already false for the choice's action.
    root_.Reset();
    engine::Destroy(*root);
    if (choice == Choice::RateNow) OpenStorePage();
    Choose(choice);
}

} // namespace scenes
