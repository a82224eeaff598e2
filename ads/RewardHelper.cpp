/*
 * Runs one placement's rewarded attempt: it shows an ad at once or polls for one behind a spinner,
 * and after the wait runs out may grant a free reward instead. The manager's events arrive on the
 * ad network's thread and pass through a shared Relay, whose mutex and live pointer let Dispose()
 * cut them off. ShowReward() can be called again to restart the wait, but not after Dispose().
 */
#include "ads/RewardHelper.h"

#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/Routine.h"
#include "diagnostics/Format.h"
#include "platform/device/Device.h"

using engine::PlayerPrefs;

namespace {
constexpr std::string_view FREE_TOCKEN_FORMAT = "FR_{0}_{1}_{2}";
}

RewardHelper::RewardHelper(engine::Component& target, std::string placement, AdsButtonManager* button)
    : _target(&target), _placement(std::move(placement)), _mgr(button), relay_(std::make_shared<Relay>()) {
    relay_->live = this;
    AdsManager* manager = AdsManager::Instance();
    if (!manager) return;
    subscribedTo_ = manager;
    // The handlers capture the relay and not `this`, so one that runs late finds live null instead
    // of a destroyed helper. The manager raises OnAdsShown and OnAdsHidden for interstitials too,
    // and those are relayed as well.
    shownId_ = manager->OnAdsShown.Subscribe([relay = relay_](const void* sender, const AdsEventArgs& args) {
        std::lock_guard lock(relay->mutex);
        if (!relay->live) return;
        relay->live->OnRewardShown.Raise(sender, args);
        // The spinner belongs to the scene, which only the main thread touches.
        engine::MainThreadDispatcher::Instance().Enqueue([relay] {
            std::lock_guard inner(relay->mutex);
            if (relay->live) relay->live->SetSpinner(false);
        });
    });
    hiddenId_ = manager->OnAdsHidden.Subscribe([relay = relay_](const void* sender, const AdsEventArgs& args) {
        std::lock_guard lock(relay->mutex);
        if (relay->live) relay->live->OnRewardHide.Raise(sender, args);
    });
    earnedId_ = manager->OnAdsRewardEarned.Subscribe([relay = relay_](const void* sender, const AdsEventArgs& args) {
        std::lock_guard lock(relay->mutex);
        if (relay->live) relay->live->OnRewardEarn.Raise(sender, args);
    });
}

RewardHelper::~RewardHelper() { Dispose(); }

void RewardHelper::Dispose() {
    {
        // Waits for a relayed event in flight; none starts after this.
        std::lock_guard lock(relay_->mutex);
        relay_->live = nullptr;
    }
    // A destroyed manager has cleared Instance(), so this test keeps the stored pointer from being
    // used after its object is gone.
    if (subscribedTo_ && AdsManager::Instance() == subscribedTo_) {
        subscribedTo_->OnAdsShown.Unsubscribe(shownId_);
        subscribedTo_->OnAdsHidden.Unsubscribe(hiddenId_);
        subscribedTo_->OnAdsRewardEarned.Unsubscribe(earnedId_);
    }
    subscribedTo_ = nullptr;
    if (routine) {
        if (_target) _target->StopCoroutine(routine);
        routine = {};
    }
    SetSpinner(false);
}

// A kept handle alone is not enough: the target must still exist and still be running the routine.
bool RewardHelper::IsWaiting() const { return routine && _target && _target->IsRunning(routine); }

void RewardHelper::SetSpinner(bool start) {
    if (AdsButtonManager* button = _mgr.Get()) button->StartProgress(start);
}

void RewardHelper::Raise(engine::EventHandler<AdsEventArgs> RewardHelper::*event, const void* sender,
                         const AdsEventArgs& args) {
    const std::shared_ptr<Relay> relay = relay_; // the helper may be disposed of by a handler
    std::lock_guard lock(relay->mutex);
    if (relay->live) (relay->live->*event).Raise(sender, args);
}

std::string RewardHelper::GetFreeTocken() {
    const platform::Device::CalendarDate today = platform::Device::LocalDate();
    // Year 2000, month 3, day 7 gives "FR_2000_3_7", so the text changes at local midnight.
    return Logging::Format(FREE_TOCKEN_FORMAT, today.year, today.month, today.day);
}

void RewardHelper::ShowReward() {
    Log::Debug(TAG, "Try to shown reward ads for placement: " + _placement);
    {
        std::lock_guard lock(relay_->mutex);
        if (!relay_->live) {
            Log::Error(TAG, "Can't show a reward for placement '" + _placement + "': the helper was disposed of");
            return;
        }
    }
    REWARD_DETECT = 0;
    // Stops an earlier wait first; two routines would advance the same REWARD_DETECT and both
    // request ads.
    if (routine) {
        if (_target) _target->StopCoroutine(routine);
        routine = {};
    }
    if (AdsManager::ShowRewardedAds(_placement)) {
        Log::Debug(TAG, "Rewarded ads shown for placement: " + _placement);
        return;
    }
    Log::Debug(TAG, "Reawarded ad for placement '" + _placement + "' not ready yet, start waiting...");
    SetSpinner(true);
    engine::Component* target = _target.Get();
    if (!target) {
        Log::Error(TAG, "Can't wait for a rewarded ad for placement '" + _placement + "': its screen is gone");
        return;
    }
    routine = target->StartCoroutine(WaitForAd(), "RewardHelper.WaitForAd");
}

engine::Routine RewardHelper::WaitForAd() {
    // ShowReward() has just tried, so each round waits before it tries. With a limit of 10 and a
    // step of 3, say, the counter runs 0, 3, 6, 9: four tries over 12 s.
    while (REWARD_DETECT < REWARD_DETECT_MAX) {
        co_await engine::WaitForSeconds(static_cast<float>(REWARD_DETECT_TIMEOUT));
        Log::Debug(TAG, "Reawarded ad for placement '{0}' not ready yet, waiting for {1} sec", _placement,
                   REWARD_DETECT);
        REWARD_DETECT += REWARD_DETECT_TIMEOUT;
        if (AdsManager::ShowRewardedAds(_placement)) {
            // The spinner is left on here; the relayed OnAdsShown turns it off once the ad is
            // displayed.
            routine = {};
            co_return;
        }
    }
    // Requests an ad for a later attempt, as this one has stopped waiting.
    AdsManager::LoadRewarded();
    Log::Debug(TAG, "Reawarded ad for placement '" + _placement + "' not ready yet, timeout detected, skip waiting");
    SetSpinner(false);
    // Cleared before any event is raised, so a handler that calls Dispose() or ShowReward() does
    // not stop the routine it is running in.
    routine = {};

    const std::string tocken = GetFreeTocken();
    const bool reachable = platform::Device::IsInternetReachable();
    Log::Debug(TAG, "Checking free reward for tocken: {0}, network not reachable: {1}", tocken, !reachable);
    // A handler may dispose of this helper: nothing of it is touched after the event.
    if (reachable && PlayerPrefs::GetString(Prefs::F_R_T_S) != tocken) {
        Log::Debug(TAG, "Earn free reward");
        // Stored before the event, so an attempt started by a handler finds today's text and gets
        // no second free reward. The key holds no placement, so all helpers share one free reward
        // per day.
        PlayerPrefs::SetString(Prefs::F_R_T_S, tocken);
        // The sender is this helper, while relayed events carry the ads manager as sender.
        Raise(&RewardHelper::OnRewardEarn, this, AdsEventArgs{});
        PlayerPrefs::Save();
    } else {
        Log::Debug(TAG, "Network is not reachable or free tocken exist");
        Raise(&RewardHelper::OnRewardFailed, this, AdsEventArgs{});
    }
}
