#pragma once
// The ad-mediation service, as the ads manager uses it: initialisation with the account key,
// the player's consent, one interstitial and one rewarded unit (load, ready, show with a
// placement), a banner unit (create, show, hide), and seventeen callbacks.
//
// Threads: operations may be called from any thread. Callbacks arrive on the network's own
// thread (or, for a test network, on whichever thread pumps it), never inside an operation;
// a listener that touches scenes, UI or the wallet posts its work to the main thread.
//
// Lifetime: one network serves the process, reached through AdNetwork::Get(). A listener
// stays registered until RemoveListener, which returns only when no callback to it is running.
#include <functional>
#include <memory>
#include <string>

namespace platform::ads {

enum class AdFormat {
    Interstitial,
    Rewarded,
    Banner
};

enum class BannerPosition {
    TopCenter,
    BottomCenter
};

// What the network says a rewarded ad is worth; the game fixes its own rewards.
struct AdReward {
    std::string label;
    int amount = 0;
};

// Error codes the network reports with failed loads and failed displays.
namespace ErrorCode {
inline constexpr int NoFill = 204;
inline constexpr int NotInitialized = -1;
inline constexpr int NoNetwork = -1009;
inline constexpr int NotReady = -24;
inline constexpr int AlreadyShowing = -23;
inline constexpr int DisplayFailed = -5001;
} // namespace ErrorCode

class IAdListener {
public:
    virtual ~IAdListener() = default;

    virtual void OnBannerAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnBannerAdLoadFailed(const std::string& adUnitId, int errorCode) = 0;
    virtual void OnBannerAdClicked(const std::string& adUnitId) = 0;

    virtual void OnInterstitialLoaded(const std::string& adUnitId) = 0;
    virtual void OnInterstitialLoadFailed(const std::string& adUnitId, int errorCode) = 0;
    virtual void OnInterstitialDisplayed(const std::string& adUnitId) = 0;
    virtual void OnInterstitialDisplayFailed(const std::string& adUnitId, int errorCode) = 0;
    virtual void OnInterstitialClicked(const std::string& adUnitId) = 0;
    virtual void OnInterstitialHidden(const std::string& adUnitId) = 0;

    virtual void OnRewardedLoaded(const std::string& adUnitId) = 0;
    virtual void OnRewardedLoadFailed(const std::string& adUnitId, int errorCode) = 0;
    virtual void OnRewardedDisplayed(const std::string& adUnitId) = 0;
    virtual void OnRewardedDisplayFailed(const std::string& adUnitId, int errorCode) = 0;
    virtual void OnRewardedReceivedReward(const std::string& adUnitId, const AdReward& reward) = 0;
    virtual void OnRewardedClicked(const std::string& adUnitId) = 0;
    virtual void OnRewardedHidden(const std::string& adUnitId) = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;

    virtual bool IsInitialized() const = 0;
    virtual void SetSdkKey(std::string key) = 0;
    // `onInitialized` is called once, on the callback thread, when initialisation is complete
    // (also when it already was).
    virtual void InitializeSdk(std::function<void()> onInitialized) = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) = 0;

    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    virtual void AddListener(IAdListener& listener) = 0;
    virtual void RemoveListener(IAdListener& listener) = 0;
};

// The one network of the process. Until one is installed, the first Get() makes the local ad
// network from the shipped settings, with callbacks on a thread of its own.
class AdNetwork {
public:
    static std::shared_ptr<IAdNetwork> Get();
    // Replaces the network (tests install their own before anything uses ads); null goes
    // back to the default on the next Get().
    static void Install(std::shared_ptr<IAdNetwork> network);

    AdNetwork() = delete;
};

} // namespace platform::ads
