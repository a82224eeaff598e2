#pragma once
// The gems shop, an overlay over the current screen (the scene "GemsShop"): the daily gift of
// FREE_GEMS, and once it is claimed, FREE_ADS_GEMS for every rewarded video watched.
//
// Lifecycle (main thread):
//   Show()       loads the shop over the current scene; once it is built it raises OnSceneShown
//   ShowShortOf(price)  the same, from a price the balance did not cover: a line at the shop's
//                top says how many gems are missing
//   first frame  offers the daily gift, or the video when today's gift is claimed (the day is
//                read once, here), and wires the buttons
//   CloseBtn     unloads the shop; its destruction raises OnSceneHide
//   destroyed    disposes the rewarded attempt, so nothing more reaches this shop
// A video reward may land on the ad network's thread: it is credited on the main thread, by
// work that holds nothing of the shop, so a reward that lands as the shop goes still counts.
#include <cstdint>
#include <memory>
#include <string>

#include "content/SceneNames.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"
#include "shop/FreeGems.h"

class RewardHelper;

namespace UI {

class GemsShopManager : public engine::Cloneable<GemsShopManager> {
public:
    static constexpr const char* TAG = "GemsShopManager";
    static constexpr const char* kScene = scenes::kGemsShopScene;
    static constexpr const char* kPlacement = "FREE_GEMS";
    static constexpr std::int32_t FREE_GEMS = FreeGems::FREE_GEMS;
    static constexpr std::int32_t FREE_ADS_GEMS = FreeGems::FREE_ADS_GEMS;

    engine::Ref<engine::ui::Button> CloseBtn;
    engine::Ref<engine::ui::Text> FreeGemsLabel;
    engine::Ref<engine::ui::Button> FreeGemsBtn;
    engine::Ref<engine::ui::Button> FreeAdsButton; // carries the AdsButtonManager
    engine::Ref<engine::GameObject> NoAdsScreen;
    engine::Ref<engine::ui::Button> NoAdsScreenCloseBtn;
    engine::Ref<engine::ui::Text> ReasonLabel; // why the shop opened, when a price was not covered
    static auto References() {
        using C = GemsShopManager;
        return std::tuple(&C::CloseBtn, &C::FreeGemsLabel, &C::FreeGemsBtn, &C::FreeAdsButton, &C::NoAdsScreen,
                          &C::NoAdsScreenCloseBtn, &C::ReasonLabel);
    }

    // The overlay opened and closed; raised on the main thread.
    static engine::Event<> OnSceneShown;
    static engine::Event<> OnSceneHide;

    // Opens the shop over the current scene; nothing while it is loading or open.
    static void Show();
    // Opens it after a tap on `price` that the balance could not pay: its top line says so.
    static void ShowShortOf(std::int32_t price);
    // The line a shop opened by ShowShortOf(price) shows with `balance` gems.
    static std::string ShortOfText(std::int32_t price, std::int32_t balance);

    GemsShopManager();
    GemsShopManager(const GemsShopManager& other);
    ~GemsShopManager() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The free slot's two states: today's gift, or the video.
    bool offersDailyGift() const { return !_claimedToday; }

private:
    void ShowOffer(bool claimed);
    void ClaimDailyGift();
    void WatchVideo();
    void Close();
    void DisposeHelper();

    std::unique_ptr<RewardHelper> _helper;
    std::string _today; // the day stamp read when the shop started
    bool _claimedToday = false;
    bool _shown = false; // OnSceneShown went out: OnSceneHide is owed
    bool _closing = false;
};

} // namespace UI
