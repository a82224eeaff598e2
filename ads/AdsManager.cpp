/*
 * Starts the ad network, requests and shows ads, and reports what became of them. A show request
 * records its placement under a mutex, because the network's callbacks name only the ad unit; the
 * handlers read the placement back for analytics and the trace. A full-screen ad that closed or
 * could not be displayed is followed at once by a new load, a failed load by a delayed one. The
 * placements, the last close time and the watch flags are file-wide and outlive a manager, while
 * the retry counters and the events belong to the manager object.
 */
#include "ads/AdsManager.h"

#include "diagnostics/GameTrace.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "ads/AdsAnalytics.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/MainThreadDispatcher.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"

using platform::ads::AdNetwork;

namespace {

constexpr std::string_view DEFAULT_BANNER_PLACEMENT = "selector";
constexpr double TICKS_PER_SECOND = 1e7;

std::atomic<AdsManager*> instance{nullptr};

// Written by the show requests on the main thread, read by the callbacks on the network's.
std::mutex placementMutex;
std::string bannerPlacement; // guarded by placementMutex
std::string interPlacement; // guarded by placementMutex
std::string rewardPlacement; // guarded by placementMutex

// -1 means that no full-screen ad has closed yet, which lets the first interstitial through
// without a pause.
std::atomic<std::int64_t> lastShown{-1};
// Both watch flags are set when an ad is displayed and cleared with exchange() by its first
// outcome, so one display gives at most one "video_ads_watch" event.
std::atomic<bool> interWatch{false};
std::atomic<bool> rewardWatch{false};
// The initialised handler is handed to the network once per initialisation.
std::atomic<bool> initHandlerPending{false};

std::int64_t NowTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Cuts the time down to whole 100-nanosecond ticks: 40 s is 400,000,000 of them, and dividing
    // by TICKS_PER_SECOND gives seconds again.
    return std::chrono::duration_cast<Ticks>(platform::Device::Now().time_since_epoch()).count();
}

void SetPlacement(std::string& field, std::string_view placement) {
    // A std::mutex can't be locked twice by one thread, so neither placement helper may be called
    // while placementMutex is held.
    std::lock_guard lock(placementMutex);
    field.assign(placement);
}

std::string GetPlacement(const std::string& field) {
    std::lock_guard lock(placementMutex);
    // The copy is made under the lock; a reference would let a callback read the string while a
    // show request rewrites it.
    return field;
}

std::string Setting(std::string_view key) { return platform::Settings::Shipped().GetString(key); }

} // namespace

AdsManager* AdsManager::Instance() { return instance.load(); }

std::string AdsManager::INTER_ADUNIT_ID() { return Setting(platform::Settings::AD_UNIT_INTERSTITIAL); }
std::string AdsManager::REWARD_ADUNIT_ID() { return Setting(platform::Settings::AD_UNIT_REWARDED); }
std::string AdsManager::BANNER_ADUNIT_ID() { return Setting(platform::Settings::AD_UNIT_BANNER); }
std::string AdsManager::SDK_KEY() { return Setting(platform::Settings::AD_MEDIATION_KEY); }

std::string AdsManager::banner_placement() { return GetPlacement(bannerPlacement); }
std::string AdsManager::inter_placement() { return GetPlacement(interPlacement); }
std::string AdsManager::reward_placement() { return GetPlacement(rewardPlacement); }
std::int64_t AdsManager::interstitialLastShown() { return lastShown.load(); }
bool AdsManager::interNeedAdsWatchNotify() { return interWatch.load(); }
bool AdsManager::rewardNeedAdsWatchNotify() { return rewardWatch.load(); }

// Leaves the live manager, its listening and its retry counters as they are. The strings are
// cleared directly, because SetPlacement would lock the mutex already held here.
void AdsManager::ResetClassState() {
    {
        std::lock_guard lock(placementMutex);
        bannerPlacement.clear();
        interPlacement.clear();
        rewardPlacement.clear();
    }
    lastShown.store(-1);
    interWatch.store(false);
    rewardWatch.store(false);
    initHandlerPending.store(false);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void AdsManager::Awake() {
    AdsManager* none = nullptr;
    // Succeeds only while no manager is live, so one manager at a time registers as listener and
    // each callback is handled once.
    if (instance.compare_exchange_strong(none, this)) {
        engine::DontDestroyOnLoad(gameObject());
        const auto network = AdNetwork::Get();
        network->AddListener(*this);
        // Remembered as a weak pointer, so that OnDestroy leaves the very network joined here
        // without keeping it alive.
        listeningTo_ = network;
        Log::Debug(TAG, "Ads manager is live");
    } else {
        Log::Debug(TAG, "An ads manager is already live; this one only initialises");
    }
    Initialize();
}

void AdsManager::OnDestroy() {
    // A manager that lost the race in Awake never registered, and must not clear the live one's
    // Instance().
    if (instance.load() != this) return;
    if (const auto network = listeningTo_.lock()) network->RemoveListener(*this);
    listeningTo_.reset();
    instance.store(nullptr);
}

// Lines of the run's trace, written on the main thread whichever thread the network calls on.
static void TraceAd(std::string_view kind, std::string placement, const char* what) {
    // The task runs after this call has returned, so it owns copies of kind and placement. Only
    // the pointer of `what` is kept: pass a string literal.
    engine::MainThreadDispatcher::Instance().Enqueue([kind = std::string(kind), placement = std::move(placement), what] {
        GameTrace::Event("ad").Text("kind", kind).Text("placement", placement).Text("state", what);
    });
}

// ---------------------------------------------------------------------------------------------
// Operations

void AdsManager::Initialize() {
    const auto network = AdNetwork::Get();
    if (network->IsInitialized()) return;
    Log::Debug(TAG, "Initialize(): starting the ad network");
    // Show requests call Initialize() again while the network is still starting. exchange()
    // returns true for those repeats, which then pass an empty handler; otherwise OnSdkInitialized
    // could run twice and create the banner twice.
    const bool handOver = !initHandlerPending.exchange(true);
    network->SetSdkKey(SDK_KEY());
    network->InitializeSdk(handOver ? std::function<void()>(&AdsManager::OnSdkInitialized) : nullptr);
}

void AdsManager::OnSdkInitialized() {
    // Cleared first, so that a later initialisation can hand the handler over again.
    initHandlerPending.store(false);
    const std::string banner = BANNER_ADUNIT_ID();
    Log::Debug(TAG, "Ad network initialised, creating banner {0}", banner);
    AdNetwork::Get()->CreateBanner(banner, platform::ads::BannerPosition::BottomCenter);
}

void AdsManager::SetConsentEnabled(bool enabled) {
    Log::Debug(TAG, "User consent set to: {0}", enabled);
    const auto network = AdNetwork::Get();
    network->SetHasUserConsent(enabled);
    // Loads both full-screen units only if consent is given and the network is already up.
    // Withdrawn consent is passed on without starting a load.
    if (enabled && network->IsInitialized()) {
        LoadInterstitial();
        LoadRewarded();
    }
}

void AdsManager::LoadInterstitial() {
    const std::string unit = INTER_ADUNIT_ID();
    Log::Debug(TAG, "Loading interstitial ad {0}", unit);
    AdNetwork::Get()->LoadInterstitial(unit);
}

void AdsManager::LoadRewarded() {
    const std::string unit = REWARD_ADUNIT_ID();
    Log::Debug(TAG, "Loading rewarded ad {0}", unit);
    AdNetwork::Get()->LoadRewardedAd(unit);
}

bool AdsManager::ShowInterstitialAds(std::string_view placement) {
    const auto network = AdNetwork::Get();
    if (!network->IsInitialized()) {
        Log::Debug(TAG, "ShowInterstitialAds({0}): the ad network is not initialised", placement);
        // Starts the network for a later request; this one is lost, and sends no analytics event.
        Initialize();
        return false;
    }
    // Stored before the ad is shown, since OnInterstitialDisplayed and the handlers after it read
    // it on the network's thread.
    SetPlacement(interPlacement, placement);
    const std::string unit = INTER_ADUNIT_ID();
    if (network->IsInterstitialReady(unit)) {
        const std::int64_t last = lastShown.load();
        // A clock turned back since the last close does not hold interstitials back for good.
        const double elapsed = last < 0 ? std::numeric_limits<double>::infinity()
                                        : static_cast<double>(NowTicks() - last) / TICKS_PER_SECOND;
        // The comparison is strict: 39.5 s or exactly 40 s after the last close is held back, 40.1
        // s passes. With no close yet, elapsed is infinite and passes. A clock set back by 100 s
        // gives about -100, which passes through the second test.
        if (elapsed > static_cast<double>(interstitialThresholdSec) || elapsed < 0.0) {
            Log::Debug(TAG, "Showing interstitial ad {0} for placement {1}", unit, placement);
            network->ShowInterstitial(unit, std::string(placement));
            NotifyAds("video_ads_available", AD_TYPE_INTERSTITIAL, placement, AD_RESULT_SUCCESS);
            return true;
        }
        Log::Debug(TAG, "Interstitial for placement {0} held back: {1} s since the last ad", placement, elapsed);
        // The loaded ad stays unused here, so no new load is requested.
        NotifyAds("video_ads_available", AD_TYPE_INTERSTITIAL, placement, AD_RESULT_INTER_TIMEOUT);
        return false;
    }
    Log::Debug(TAG, "Interstitial ad {0} not ready for placement {1}", unit, placement);
    // Asks for an ad now, so that a later request may find one ready.
    LoadInterstitial();
    NotifyAds("video_ads_available", AD_TYPE_INTERSTITIAL, placement, AD_RESULT_NOT_AVAILIBLE);
    return false;
}

// Has no pause of its own, unlike interstitials. False covers both a network still starting and an
// ad not ready; RewardHelper takes either as the sign to start or go on waiting.
bool AdsManager::ShowRewardedAds(std::string_view placement) {
    const auto network = AdNetwork::Get();
    if (!network->IsInitialized()) {
        Log::Debug(TAG, "ShowRewardedAds({0}): the ad network is not initialised", placement);
        Initialize();
        return false;
    }
    SetPlacement(rewardPlacement, placement);
    const std::string unit = REWARD_ADUNIT_ID();
    if (network->IsRewardedAdReady(unit)) {
        Log::Debug(TAG, "Showing rewarded ad {0} for placement {1}", unit, placement);
        network->ShowRewardedAd(unit, std::string(placement));
        NotifyAds("video_ads_available", AD_TYPE_REWARDED, placement, AD_RESULT_SUCCESS);
        return true;
    }
    Log::Debug(TAG, "Rewarded ad {0} not ready for placement {1}", unit, placement);
    // Requests no load here. RewardHelper::WaitForAd calls this method repeatedly, and each try
    // that finds no ad sends this event again.
    NotifyAds("video_ads_available", AD_TYPE_REWARDED, placement, AD_RESULT_NOT_AVAILIBLE);
    return false;
}

// Neither records a placement nor sends an event, so asking does not disturb what the callbacks
// report.
bool AdsManager::IsRewardedReady() { return AdNetwork::Get()->IsRewardedAdReady(REWARD_ADUNIT_ID()); }

void AdsManager::ShowBanner(std::string_view placement) {
    // Recorded before the initialisation check, so a banner that loads later is reported under
    // this placement even if this call returns early.
    SetPlacement(bannerPlacement, placement.empty() ? DEFAULT_BANNER_PLACEMENT : placement);
    const auto network = AdNetwork::Get();
    if (!network->IsInitialized()) {
        Log::Debug(TAG, "ShowBanner({0}): the ad network is not initialised", placement);
        Initialize();
        return;
    }
    const std::string unit = BANNER_ADUNIT_ID();
    Log::Debug(TAG, "Showing banner {0}", unit);
    network->ShowBanner(unit);
    // Uses the stored placement instead of the argument, so that an empty one is traced as
    // "selector".
    TraceAd(AD_TYPE_BANNER, banner_placement(), "shown");
}

void AdsManager::HideBanner() {
    const std::string unit = BANNER_ADUNIT_ID();
    Log::Debug(TAG, "Hiding banner {0}", unit);
    AdNetwork::Get()->HideBanner(unit);
    TraceAd(AD_TYPE_BANNER, banner_placement(), "closed");
}

void AdsManager::NotifyAds(std::string_view event_name, std::string_view type, std::string_view placement,
                           std::string_view result) {
    // Sampled when the event is sent, not when the ad was loaded or requested.
    const bool connection =
        platform::Device::InternetReachability() != platform::Device::Reachability::NotReachable;
    const AdsAnalytics::Params params{
        {"ad_type", std::string(type)},
        {"placement", std::string(placement)},
        {"result", std::string(result)},
        {"connection", connection},
    };
    AdsAnalytics::SendEventNew(event_name, &params);
}

void AdsManager::ScheduleRetry(bool interstitial, std::int32_t attempt) {
    // Attempt 1 waits 2 s, attempt 3 waits 8 s and attempt 6 waits 64 s; from then on the clamp
    // holds the delay at 64 s and keeps the shift in range.
    const int exponent = std::clamp(attempt, 0, MAX_RETRY_EXPONENT);
    const float delay = static_cast<float>(1 << exponent);
    // Delayed calls belong to the main thread; the failure arrives on the network's.
    engine::MainThreadDispatcher::Instance().Enqueue([interstitial, delay] {
        // Looked up when the task runs instead of being captured: the manager that saw the failure
        // may be destroyed by then, and without a live one the retry is dropped.
        AdsManager* manager = Instance();
        if (!manager) return;
        if (interstitial) manager->Invoke("LoadInterstitial", delay, &AdsManager::LoadInterstitial);
        else manager->Invoke("LoadRewarded", delay, &AdsManager::LoadRewarded);
    });
}

// ---------------------------------------------------------------------------------------------
// Network callbacks (the network's thread)

void AdsManager::OnBannerAdLoaded(const std::string& adUnitId) {
    Log::Debug(TAG, "Banner ad {0} loaded", adUnitId);
    // Banners have no watch flag: each successful load counts as "watched", so a reloaded banner
    // is reported again.
    NotifyAds("video_ads_watch", AD_TYPE_BANNER, banner_placement(), "watched");
}

void AdsManager::OnBannerAdLoadFailed(const std::string& adUnitId, int errorCode) {
    Log::Debug(TAG, "Banner ad {0} failed to load with error code {1}", adUnitId, errorCode);
}

void AdsManager::OnBannerAdClicked(const std::string& adUnitId) { Log::Debug(TAG, "Banner ad {0} clicked", adUnitId); }

void AdsManager::OnInterstitialLoaded(const std::string& adUnitId) {
    Log::Debug(TAG, "Interstitial ad {0} loaded", adUnitId);
    // The next failure counts as attempt 1 and waits 2 s again.
    interstitialRetryAttempt.store(0);
}

void AdsManager::OnInterstitialLoadFailed(const std::string& adUnitId, int errorCode) {
    // fetch_add returns the old count, so adding 1 includes this failure: the first one gives
    // attempt 1.
    const std::int32_t attempt = interstitialRetryAttempt.fetch_add(1) + 1;
    Log::Debug(TAG, "Interstitial ad {0} failed to load with error code {1}, attempt {2}", adUnitId, errorCode,
               attempt);
    ScheduleRetry(true, attempt);
}

void AdsManager::OnInterstitialDisplayed(const std::string& adUnitId) {
    Log::Debug(TAG, "Interstitial ad {0} displayed", adUnitId);
    NotifyAds("video_ads_started", AD_TYPE_INTERSTITIAL, inter_placement(), "start");
    TraceAd(AD_TYPE_INTERSTITIAL, inter_placement(), "shown");
    OnAdsShown.Raise(this, AdsEventArgs{});
    // Arms the single outcome report that a click or the close will use up.
    interWatch.store(true);
}

void AdsManager::OnInterstitialDisplayFailed(const std::string& adUnitId, int errorCode) {
    Log::Debug(TAG, "Interstitial ad {0} failed to display with error code {1}", adUnitId, errorCode);
    // Replaces the ad that could not be displayed. lastShown stays untouched, so a failed display
    // does not start the 40 s pause.
    LoadInterstitial();
    NotifyAds("video_ads_started", AD_TYPE_INTERSTITIAL, inter_placement(), "failed");
    TraceAd(AD_TYPE_INTERSTITIAL, inter_placement(), "failed");
}

void AdsManager::OnInterstitialClicked(const std::string& adUnitId) {
    Log::Debug(TAG, "Interstitial ad {0} clicked", adUnitId);
    // A click uses up the report, so closing the ad afterwards does not add "canceled".
    if (interWatch.exchange(false)) NotifyAds("video_ads_watch", AD_TYPE_INTERSTITIAL, inter_placement(), "clicked");
}

void AdsManager::OnInterstitialHidden(const std::string& adUnitId) {
    Log::Debug(TAG, "Interstitial ad {0} hidden", adUnitId);
    // Set before OnAdsHidden is raised, so a subscriber that asks for another interstitial at once
    // is already held back by the new close time.
    lastShown.store(NowTicks());
    LoadInterstitial();
    TraceAd(AD_TYPE_INTERSTITIAL, inter_placement(), "closed");
    OnAdsHidden.Raise(this, AdsEventArgs{});
    // Reached with the flag still set only if the ad was closed without a reported click.
    if (interWatch.exchange(false)) NotifyAds("video_ads_watch", AD_TYPE_INTERSTITIAL, inter_placement(), "canceled");
}

void AdsManager::OnRewardedLoaded(const std::string& adUnitId) {
    Log::Debug(TAG, "Rewarded ad {0} loaded", adUnitId);
    rewardedRetryAttempt.store(0);
}

void AdsManager::OnRewardedLoadFailed(const std::string& adUnitId, int errorCode) {
    const std::int32_t attempt = rewardedRetryAttempt.fetch_add(1) + 1;
    Log::Debug(TAG, "Rewarded ad {0} failed to load with error code {1}, attempt {2}", adUnitId, errorCode, attempt);
    // Counted apart from interstitials, so failures of one unit do not lengthen the other's pause.
    ScheduleRetry(false, attempt);
}

void AdsManager::OnRewardedDisplayed(const std::string& adUnitId) {
    Log::Debug(TAG, "Rewarded ad {0} displayed", adUnitId);
    NotifyAds("video_ads_started", AD_TYPE_REWARDED, reward_placement(), "start");
    TraceAd(AD_TYPE_REWARDED, reward_placement(), "shown");
    OnAdsShown.Raise(this, AdsEventArgs{});
    rewardWatch.store(true);
}

void AdsManager::OnRewardedDisplayFailed(const std::string& adUnitId, int errorCode) {
    Log::Debug(TAG, "Rewarded ad {0} failed to display with error code {1}", adUnitId, errorCode);
    // As with interstitials, a display failure requests a fresh ad at once and leaves the close
    // time alone.
    LoadRewarded();
    NotifyAds("video_ads_started", AD_TYPE_REWARDED, reward_placement(), "failed");
    TraceAd(AD_TYPE_REWARDED, reward_placement(), "failed");
}

void AdsManager::OnRewardedReceivedReward(const std::string& adUnitId, const platform::ads::AdReward&) {
    Log::Debug(TAG, "Rewarded ad {0} earned its reward", adUnitId);
    TraceAd(AD_TYPE_REWARDED, reward_placement(), "rewarded");
    // Raised whatever the watch flag says: a player who clicked the ad first still earns the
    // reward, although analytics keeps "clicked" and gets no "watched".
    OnAdsRewardEarned.Raise(this, AdsEventArgs{});
    if (rewardWatch.exchange(false)) NotifyAds("video_ads_watch", AD_TYPE_REWARDED, reward_placement(), "watched");
}

void AdsManager::OnRewardedClicked(const std::string& adUnitId) {
    Log::Debug(TAG, "Rewarded ad {0} clicked", adUnitId);
    if (rewardWatch.exchange(false)) NotifyAds("video_ads_watch", AD_TYPE_REWARDED, reward_placement(), "clicked");
}

void AdsManager::OnRewardedHidden(const std::string& adUnitId) {
    Log::Debug(TAG, "Rewarded ad {0} hidden", adUnitId);
    // Shares lastShown with interstitials, so a rewarded ad that has just closed also holds back
    // the next interstitial for 40 s.
    lastShown.store(NowTicks());
    LoadRewarded();
    TraceAd(AD_TYPE_REWARDED, reward_placement(), "closed");
    OnAdsHidden.Raise(this, AdsEventArgs{});
    // Sent only if neither a reward nor a click has been reported for this display.
    if (rewardWatch.exchange(false)) NotifyAds("video_ads_watch", AD_TYPE_REWARDED, reward_placement(), "canceled");
}
