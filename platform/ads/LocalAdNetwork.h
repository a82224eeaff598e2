#pragma once
// A local ad network with the operations and callbacks of the ad-mediation service: ads are
// "fetched" after a load delay, fill at a fill rate (or as a test scripted), and show as
// full-screen overlays that the player closes or clicks. It serves development builds and
// headless runs, and lets tests drive every callback the game listens to.
//
// Clock: the network's own seconds (steady time since creation, plus whatever AdvanceTime
// added; only AdvanceTime moves it in manual mode). Load and initialisation delays, the
// seconds an ad has been up and the end of a rewarded video are all on this clock.
//
// Threads: with `ownThread`, callbacks run on a thread the network owns, in due order. In
// manual mode they wait until someone calls Pump(), and run on that caller's thread, so a
// test decides both the moment and the thread. Operations, input and snapshots are safe from
// any thread; operations never call a listener themselves.
//
// Failures: an operation the network can't carry out (no key, not initialised, no banner)
// logs a "Can't" line; a load or show that can't succeed is reported through its failure
// callback with an error code from ErrorCode.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdLoadOutcome.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/CallbackClock.h"
#include "platform/ads/LocalBanner.h"

namespace platform {
class Settings;
}

namespace platform::ads {

class LocalAdNetwork final : public IAdNetwork {
public:
    static constexpr std::string_view TAG = "LocalAdNetwork";

    // Settings read by Options::FromSettings; each has the default below when absent.
    static constexpr std::string_view INIT_SECONDS = "ads.network.init_seconds";
    static constexpr std::string_view LOAD_SECONDS = "ads.network.load_seconds";
    static constexpr std::string_view FILL_RATE = "ads.network.fill_rate";
    static constexpr std::string_view FAILURE_CODES = "ads.network.failure_codes"; // "204,-1009"
    static constexpr std::string_view INTERSTITIAL_CLOSE_AFTER = "ads.network.interstitial_close_after";
    static constexpr std::string_view REWARDED_SECONDS = "ads.network.rewarded_seconds";
    static constexpr std::string_view BANNER_REFRESH_SECONDS = "ads.network.banner_refresh_seconds";

    struct Options {
        double initSeconds = 0.5;
        double loadSeconds = 1.0;
        double fillRate = 0.9; // share of loads that fill
        std::vector<int> failureCodes{ErrorCode::NoFill}; // taken in turn by loads that don't fill
        double interstitialCloseAfter = 5.0;
        double rewardedSeconds = 15.0;
        double bannerRefreshSeconds = 30.0; // 0: the banner loads once
        bool ownThread = true;
        std::uint32_t seed = 0; // of the fill draws; 0 picks one

        static Options FromSettings(const Settings& settings);
        // A test network: manual delivery, no delays, every load fills.
        static Options Manual();
    };

    // How one scripted load ends.
    using LoadOutcome = AdLoadOutcome;

    explicit LocalAdNetwork(Options options);
    // Stops the callback thread; callbacks not yet delivered are dropped.
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // ---- IAdNetwork ----
    bool IsInitialized() const override;
    void SetSdkKey(std::string key) override;
    void InitializeSdk(std::function<void()> onInitialized) override;
    void SetHasUserConsent(bool consent) override;
    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement) override;
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) override;
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    void AddListener(IAdListener& listener) override;
    void RemoveListener(IAdListener& listener) override;

    // ---- the player, through the overlay ----
    // Closes the full-screen ad; false when none is up or an interstitial can't be closed yet.
    // A rewarded video closed before its end gives no reward.
    bool Close();
    // A tap on the full-screen ad; false when none is up.
    bool Click();
    // A tap on the banner; false when it is not showing a creative.
    bool ClickBanner();
    AdOverlay Overlay() const;
    BannerStrip Banner() const;

    // ---- scripting and observation ----
    // The next loads of `format` end as listed, in order; afterwards the fill rate decides.
    void ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes);
    // The next show of `format` fails to display with `errorCode`.
    void ScriptDisplayFailure(AdFormat format, int errorCode = ErrorCode::DisplayFailed);
    // Loads asked for since creation, including those ignored because one was running.
    int LoadRequests(AdFormat format) const;
    bool HasUserConsent() const;
    std::string SdkKey() const;

    // ---- clock and delivery ----
    double Now() const;
    void AdvanceTime(double seconds);
    // Manual mode: runs every callback due by now on the calling thread, callbacks scheduled
    // meanwhile included; returns how many ran. Does nothing with `ownThread`.
    std::size_t Pump();
    std::size_t PendingCallbacks() const;

private:
    enum class UnitState {
        Empty,
        Loading,
        Ready
    };
    struct Unit {
        UnitState state = UnitState::Empty;
        std::deque<LoadOutcome> script;
        std::optional<int> displayFailure;
        int loadRequests = 0;
        std::uint64_t loadId = 0; // the load in flight
    };
    using Delivery = LocalBanner::Delivery;

    Unit& UnitOf(AdFormat format);
    const Unit& UnitOf(AdFormat format) const;
    void Deliver(const Delivery& delivery);

    LoadOutcome NextOutcomeLocked(Unit& unit);
    void Load(AdFormat format, const std::string& adUnitId);
    void FinishLoad(AdFormat format, const std::string& adUnitId, std::uint64_t loadId, LoadOutcome outcome);
    void Show(AdFormat format, const std::string& adUnitId, const std::string& placement);

    const Options options_;
    mutable std::mutex mutex_; // the network's state, the banner's included; taken before the clock's
    CallbackClock clock_;

    std::string sdkKey_;
    bool consent_ = false;
    bool initializing_ = false;
    bool initialized_ = false;
    std::vector<std::function<void()>> initCallbacks_;
    Unit interstitial_;
    Unit rewarded_;
    Unit bannerUnit_;
    std::uint64_t nextLoadId_ = 1;
    std::size_t nextFailureCode_ = 0;
    std::minstd_rand fillDraws_;

    AdOverlay overlay_;
    double overlayShownAt_ = 0.0;
    std::uint64_t showId_ = 0;
    std::uint64_t pendingRewardShow_ = 0; // the rewarded show whose reward is still to come
    LocalBanner banner_;

    std::vector<IAdListener*> listeners_;
};

} // namespace platform::ads
