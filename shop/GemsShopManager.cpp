#include "shop/GemsShopManager.h"

#include "ads/AdsButtonManager.h"
#include "ads/RewardHelper.h"
#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/Scene.h"
#include "diagnostics/Format.h"
#include "diagnostics/GameTrace.h"
#include "shop/Gems.h"

namespace UI {
namespace {

// The load Show() asked for; it expires once the engine has built the scene (or is gone).
std::weak_ptr<engine::AsyncOperation> s_opening;
// The price that opened the shop, read by the shop that load builds; 0: opened to top up.
std::int32_t s_shortOf = 0;

std::string OfferText(std::int32_t gems) { return Logging::Format("+{0}", gems); }

// Main thread. Holds nothing of the shop: a video reward counts even if the shop closed meanwhile.
void CreditVideoGift() {
    Gems::Add(GemsShopManager::FREE_ADS_GEMS);
    GameTrace::Event("gift").Text("kind", "video").Int("amount", GemsShopManager::FREE_ADS_GEMS);
}

} // namespace

engine::Event<> GemsShopManager::OnSceneShown;
engine::Event<> GemsShopManager::OnSceneHide;

void GemsShopManager::ShowShortOf(std::int32_t price) {
    if (engine::SceneManager::IsLoaded(kScene)) return;
    if (auto opening = s_opening.lock(); opening && !opening->isDone()) return;
    Show();
    if (s_opening.lock()) s_shortOf = price;
}

std::string GemsShopManager::ShortOfText(std::int32_t price, std::int32_t balance) {
    const std::int32_t missing = price > balance ? price - balance : 0;
    return Logging::Format("Not enough gems: {0} more needed", Gems::ToGemsString(missing));
}

void GemsShopManager::Show() {
    s_shortOf = 0;
    if (engine::SceneManager::IsLoaded(kScene)) return;
    if (auto opening = s_opening.lock(); opening && !opening->isDone()) return;
    if (!engine::SceneManager::IsRegistered(kScene)) {
        Log::Debug(TAG, "Can't open the gems shop: the scene '{0}' is not registered", kScene);
        return;
    }
    Log::Debug(TAG, "Opening the gems shop");
    s_opening = engine::SceneManager::LoadSceneAsync(kScene, engine::LoadSceneMode::Additive);
}

GemsShopManager::GemsShopManager() = default;

// A copy is another shop: the references, none of the state.
GemsShopManager::GemsShopManager(const GemsShopManager& other) : Cloneable(other) {}

GemsShopManager::~GemsShopManager() = default;

// The whole scene is built by now: its objects are there for whoever hears the event.
void GemsShopManager::Awake() {
    _shown = true;
    OnSceneShown.Raise();
}

void GemsShopManager::Start() {
    _today = FreeGems::TodayStamp();
    ShowOffer(FreeGems::ClaimedOn(_today));
    if (ReasonLabel) {
        ReasonLabel->gameObject().SetActive(s_shortOf > 0);
        if (s_shortOf > 0) ReasonLabel->text = ShortOfText(s_shortOf, Gems::Count());
    }
    s_shortOf = 0;

    if (CloseBtn) CloseBtn->onClick.Subscribe([this] { Close(); });
    if (FreeGemsBtn) FreeGemsBtn->onClick.Subscribe([this] { ClaimDailyGift(); });
    if (FreeAdsButton) FreeAdsButton->onClick.Subscribe([this] { WatchVideo(); });
    if (NoAdsScreenCloseBtn)
        NoAdsScreenCloseBtn->onClick.Subscribe([this] {
            if (NoAdsScreen) NoAdsScreen->SetActive(false);
        });
}

void GemsShopManager::ShowOffer(bool claimed) {
    _claimedToday = claimed;
    if (FreeGemsBtn) FreeGemsBtn->gameObject().SetActive(!claimed);
    if (FreeAdsButton) FreeAdsButton->gameObject().SetActive(claimed);
    if (FreeGemsLabel) FreeGemsLabel->text = OfferText(claimed ? FREE_ADS_GEMS : FREE_GEMS);
}

void GemsShopManager::ClaimDailyGift() {
    // The day read at start: a shop left open past midnight still gives the day it offered.
    if (FreeGems::Claim(_today)) GameTrace::Event("gift").Text("kind", "daily").Int("amount", FREE_GEMS);
    ShowOffer(true);
}

void GemsShopManager::WatchVideo() {
    DisposeHelper();
    _helper = std::make_unique<RewardHelper>(*this, kPlacement,
                                             FreeAdsButton ? FreeAdsButton->GetComponent<AdsButtonManager>() : nullptr);
    // Either may come on the ad network's thread; both go to the main thread.
    _helper->OnRewardEarn.Subscribe(
        [](const void*, const AdsEventArgs&) { engine::MainThreadDispatcher::Instance().Enqueue(CreditVideoGift); });
    _helper->OnRewardFailed.Subscribe([screen = NoAdsScreen](const void*, const AdsEventArgs&) {
        engine::MainThreadDispatcher::Instance().Enqueue([screen] {
            if (screen) screen->SetActive(true);
        });
    });
    _helper->ShowReward();
}

void GemsShopManager::Close() {
    if (_closing) return;
    _closing = true;
    engine::SceneManager::UnloadSceneAsync(kScene);
}

void GemsShopManager::DisposeHelper() {
    if (!_helper) return;
    _helper->Dispose();
    _helper.reset();
}

void GemsShopManager::OnDestroy() {
    DisposeHelper();
    if (!_shown) return;
    _shown = false;
    OnSceneHide.Raise();
}

} // namespace UI
