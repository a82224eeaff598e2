#pragma once
// The one road to every ad reward (a revive, extra gems, unlocking a level or a blade, free
// gems). A screen makes a RewardHelper for its placement, subscribes to the four events and
// calls ShowReward(): a ready rewarded ad shows at once; otherwise the button's spinner turns
// and the helper tries again every 2 seconds for 60 seconds. If no ad came by then, the player
// still gets the reward once per local calendar day (shared by every placement) provided the
// device can reach the internet; otherwise the screen hears OnRewardFailed.
//
// While it lives the helper relays every OnAdsShown, OnAdsHidden and OnAdsRewardEarned of the
// ads manager, whatever ad they belong to, so a screen disposes its helper as soon as its
// attempt is over or another one starts.
//
// Lifecycle: owned by the screen; Dispose() (or destruction) unsubscribes, stops the wait and
// hides the spinner, and from its return on the helper raises nothing more.
//
// Threads: construction, ShowReward, the waiting routine and Dispose run on the main thread.
// Relayed events run on the thread the ads manager raised them on, usually the ad network's;
// OnRewardEarn for the free reward and OnRewardFailed run on the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ads/AdsManager.h"
#include "ads/AdsButtonManager.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

class RewardHelper {
public:
    static constexpr const char* TAG = "RewardHelper";
    static constexpr std::int32_t REWARD_DETECT_TIMEOUT = 2; // seconds between two show attempts
    static constexpr std::int32_t REWARD_DETECT_MAX = 60; // seconds after which waiting stops

    // `target` runs the waiting routine; `button` may be null.
    RewardHelper(engine::Component& target, std::string placement, AdsButtonManager* button);
    ~RewardHelper();
    RewardHelper(const RewardHelper&) = delete;
    RewardHelper& operator=(const RewardHelper&) = delete;

    engine::EventHandler<AdsEventArgs> OnRewardShown;
    engine::EventHandler<AdsEventArgs> OnRewardHide;
    engine::EventHandler<AdsEventArgs> OnRewardEarn;
    engine::EventHandler<AdsEventArgs> OnRewardFailed;

    void ShowReward();
    void Dispose();

    // Today's free-reward day stamp, "FR_<year>_<month>_<day>" by the local date.
    static std::string GetFreeTocken();

    // Seconds waited so far in the current attempt.
    std::int32_t REWARD_DETECT = 0;
    bool IsWaiting() const;
    const std::string& placement() const { return _placement; }

private:
    // Shared with the relay handlers, which may still be running on the ad network's thread
    // while the helper goes away: they raise only while `live` holds, under `mutex`.
    struct Relay {
        std::recursive_mutex mutex;
        RewardHelper* live = nullptr;
    };

    engine::Routine WaitForAd();
    void Raise(engine::EventHandler<AdsEventArgs> RewardHelper::*event, const void* sender, const AdsEventArgs& args);
    void SetSpinner(bool start);

    engine::Ref<engine::Component> _target;
    std::string _placement;
    engine::Ref<AdsButtonManager> _mgr;
    engine::RoutineHandle routine;

    std::shared_ptr<Relay> relay_;
    AdsManager* subscribedTo_ = nullptr;
    engine::SubscriptionId shownId_ = 0;
    engine::SubscriptionId hiddenId_ = 0;
    engine::SubscriptionId earnedId_ = 0;
};
