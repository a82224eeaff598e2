#pragma once
// Advertising. This first version has the events and calls the level scene relies on; the ad
// network behind it comes later, so no ad is ever shown and nothing is raised yet.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

struct AdsEventArgs {
    std::string placement;
};

class AdsManager : public engine::Component {
public:
    static constexpr const char* TAG = "AdsManager";
    // The running manager, or null when the scene flow has not created one.
    static AdsManager* Instance();

    engine::EventHandler<AdsEventArgs> OnAdsShown;
    engine::EventHandler<AdsEventArgs> OnAdsHidden;
    engine::EventHandler<AdsEventArgs> OnAdsRewardEarned;

    void ShowBanner();
    void HideBanner();
    bool bannerShown() const { return bannerShown_; }

    void Awake() override;
    void OnDestroy() override;

private:
    bool bannerShown_ = false;
};
