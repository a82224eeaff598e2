#pragma once
// Draws the local ad network's full-screen ads and banner with the game's UI, on a canvas
// above every scene, and passes the player's taps back to the network: a tap on the ad is a
// click, the close button closes it (an interstitial only once it may be closed; a rewarded
// video closed before its end gives no reward). Lives on an object that survives scene
// changes. Main thread; reads the network's state once per frame.
#include "engine/Component.h"
#include "engine/ui/Ui.h"

class AdOverlayView : public engine::Component {
public:
    static constexpr const char* TAG = "AdOverlayView";

    // Builds the view's objects on a new object that survives scene changes.
    static AdOverlayView& Create();

    // Close a rewarded video by itself once it was watched to its end (the bot's runs).
    bool autoCloseWatched = false;

    void Update() override;

private:
    engine::Ref<engine::GameObject> screen_;
    engine::Ref<engine::ui::Text> title_;
    engine::Ref<engine::ui::Text> countdown_;
    engine::Ref<engine::ui::Button> close_;
    engine::Ref<engine::ui::Text> closeLabel_;
    engine::Ref<engine::GameObject> banner_;
};
