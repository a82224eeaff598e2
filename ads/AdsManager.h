#pragma once
// Advertising: the one place where the game talks to the ad network. It initialises the
// network with the player's consent, keeps one interstitial, one rewarded and one banner unit,
// reloads them after each use and with a growing pause after a failed load, paces
// interstitials, and turns the network's callbacks into three events and analytics events.
//
// Lifecycle: the first manager to wake becomes Instance() for the rest of the run, moves to
// the scene that survives scene loads and listens to the network's callbacks; a manager woken
// while one is live only calls Initialize(). Destroying the live manager (the end of a run)
// stops its listening and clears Instance().
//
// Threads: operations are called on the main thread. The network's callbacks arrive on its
// own thread; the handlers update the class-wide state and raise the events there, so a
// subscriber that touches scenes, UI, audio or the wallet posts its work through
// engine::MainThreadDispatcher. Subscribing and unsubscribing are safe from any thread.
//
// Whether ads are wanted at all is the callers' business (SessionSettings).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "platform/ads/AdNetwork.h"

// The ad events carry nothing but their sender, the ads manager.
struct AdsEventArgs {};

class AdsManager : public engine::Component, private platform::ads::IAdListener {
public:
    static constexpr const char* TAG = "AdsManager";

    static constexpr std::string_view AD_TYPE_INTERSTITIAL = "interstitial";
    static constexpr std::string_view AD_TYPE_REWARDED = "rewarded";
    static constexpr std::string_view AD_TYPE_BANNER = "banner";
    static constexpr std::string_view AD_RESULT_SUCCESS = "success";
    static constexpr std::string_view AD_RESULT_NOT_AVAILIBLE = "not_available";
    static constexpr std::string_view AD_RESULT_INTER_TIMEOUT = "interstitial_timeout";

    // Minimum pause, in seconds, between a full-screen ad closing and the next interstitial.
    static constexpr std::int64_t interstitialThresholdSec = 40;
    // Longest pause between two loads of a unit after failed loads: 2^6 seconds.
    static constexpr int MAX_RETRY_EXPONENT = 6;

    // The live manager, or null before the first one woke.
    static AdsManager* Instance();

    // Raised with the manager as sender: a full-screen ad started displaying, was closed, or
    // earned its reward.
    engine::EventHandler<AdsEventArgs> OnAdsShown;
    engine::EventHandler<AdsEventArgs> OnAdsHidden;
    engine::EventHandler<AdsEventArgs> OnAdsRewardEarned;

    // Failed loads since the last successful one, per unit.
    std::atomic<std::int32_t> interstitialRetryAttempt{0};
    std::atomic<std::int32_t> rewardedRetryAttempt{0};

    // ---- operations ----
    static void Initialize();
    static void SetConsentEnabled(bool enabled);
    static void LoadInterstitial();
    static void LoadRewarded();
    // True when an interstitial is being shown: OnAdsHidden follows when it closes.
    static bool ShowInterstitialAds(std::string_view placement);
    // True when the rewarded ad is being shown.
    static bool ShowRewardedAds(std::string_view placement);
    static bool IsRewardedReady();
    // An empty placement records "selector".
    static void ShowBanner(std::string_view placement = {});
    static void HideBanner();
    // One advertising analytics event with "ad_type", "placement", "result" and "connection".
    static void NotifyAds(std::string_view event_name, std::string_view type, std::string_view placement,
                          std::string_view result);

    // ---- class-wide state ----
    // The placements last asked for; empty until the first request.
    static std::string banner_placement();
    static std::string inter_placement();
    static std::string reward_placement();
    // Local clock, in 100-nanosecond ticks, when the last full-screen ad closed; -1 never.
    static std::int64_t interstitialLastShown();
    // A full-screen ad of the unit is up and its outcome has not been reported yet.
    static bool interNeedAdsWatchNotify();
    static bool rewardNeedAdsWatchNotify();
    // Back to the state of a fresh run (tests).
    static void ResetClassState();

    // Ad unit identifiers and the account key, from the shipped settings.
    static std::string INTER_ADUNIT_ID();
    static std::string REWARD_ADUNIT_ID();
    static std::string BANNER_ADUNIT_ID();
    static std::string SDK_KEY();

    void Awake() override;
    void OnDestroy() override;

private:
    static void OnSdkInitialized();
    // Schedules the unit's next load 2^min(6, attempt) seconds from now, on the main thread.
    static void ScheduleRetry(bool interstitial, std::int32_t attempt);

    void OnBannerAdLoaded(const std::string& adUnitId) override;
    void OnBannerAdLoadFailed(const std::string& adUnitId, int errorCode) override;
    void OnBannerAdClicked(const std::string& adUnitId) override;
    void OnInterstitialLoaded(const std::string& adUnitId) override;
    void OnInterstitialLoadFailed(const std::string& adUnitId, int errorCode) override;
    void OnInterstitialDisplayed(const std::string& adUnitId) override;
    void OnInterstitialDisplayFailed(const std::string& adUnitId, int errorCode) override;
    void OnInterstitialClicked(const std::string& adUnitId) override;
    void OnInterstitialHidden(const std::string& adUnitId) override;
    void OnRewardedLoaded(const std::string& adUnitId) override;
    void OnRewardedLoadFailed(const std::string& adUnitId, int errorCode) override;
    void OnRewardedDisplayed(const std::string& adUnitId) override;
    void OnRewardedDisplayFailed(const std::string& adUnitId, int errorCode) override;
    void OnRewardedReceivedReward(const std::string& adUnitId, const platform::ads::AdReward& reward) override;
    void OnRewardedClicked(const std::string& adUnitId) override;
    void OnRewardedHidden(const std::string& adUnitId) override;

    std::weak_ptr<platform::ads::IAdNetwork> listeningTo_;
};
