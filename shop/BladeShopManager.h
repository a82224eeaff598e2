#pragma once
// The blade shop ("BladeShop"): a card per blade of the blade catalogue, the selected blade's
// model turning on a stand, its bonus, and the ways to get it: equip an open blade, or unlock
// a locked one with gems or with rewarded videos, one video at a time across visits. The shop
// opens over the level list (ShowAdditive, unloaded on close) or alone from the level's
// screens (Show, the level scene loaded again on close). OnSceneShown and OnSceneHide tell the
// level list.
//
// Lifecycle (main thread):
//   Awake        binds the buttons' clicks
//   first frame  builds the cards, selects the equipped blade (the first one when none is)
//                and makes it the equipped one, resumes the task queue
//   LoadWeapon   selects a blade: its buttons, its bonus, its model on the stand (from the model
//                cache, or when it arrives there; arrivals for other blades are ignored)
//   destroyed    stops listening to the model cache; the rewarded-video request goes. A reward
//                already on its way is counted to the blade it was asked for and to no other.
#include <memory>
#include <string>

#include "content/SceneNames.h"
#include "content/Records.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

class RewardHelper;

class BladeShopManager : public engine::Component {
public:
    static constexpr const char* TAG = "BladeShopManager";
    static constexpr float DEFAULT_SCALE = 4.0f;
    static constexpr const char* kScene = scenes::kBladeShopScene;
    static constexpr const char* kGameScene = scenes::kGameScene;
    static constexpr const char* REWARD_PLACEMENT = "blade_shop";
    static constexpr float kCrossLockSeconds = 0.5f;

    engine::Ref<engine::GameObject> Preview;
    engine::Ref<engine::Transform> ArmorList;
    engine::Ref<engine::GameObject> ArmorView;
    engine::Ref<engine::ui::ScrollRect> Scroll;
    engine::Ref<engine::ui::Button> CloseBtn;
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::GameObject> Equipped;
    engine::Ref<engine::ui::Button> Equip;
    engine::Ref<engine::ui::Text> BonusLabel;
    engine::Ref<engine::GameObject> NoAdsScreen;
    engine::Ref<engine::ui::Button> NoAdsButton;
    engine::Ref<engine::GameObject> FreeSection;
    engine::Ref<engine::GameObject> PaidSection;
    engine::Ref<engine::ui::Text> GemsLabel;
    engine::Ref<engine::ui::Slider> AdsSlider;
    engine::Ref<engine::ui::Text> AdsLabel;
    engine::Ref<engine::ui::Text> AdsCounter;
    engine::Ref<engine::ui::Button> GemsBuyBtn;
    engine::Ref<engine::ui::Button> AdsBuyBtn;

    static engine::Event<>& OnSceneShown();
    static engine::Event<>& OnSceneHide();
    static bool _additive;
    static bool loading;

    // Loads the shop over the current scenes, once however often it is asked while loading;
    // run it as a routine of the caller.
    static engine::Routine ShowAdditive();
    // The shop as the only scene.
    static void Show();

    BladeShopManager();
    ~BladeShopManager() override;

    void LoadWeapon(const BundleInfo& item);
    void EquipWeapon(const BundleInfo& item);
    void OnCloseDelegate() {}
    void Close();

    const BundleInfo& current() const { return _current; }
    RewardHelper* rewardRequest() const { return _helper.get(); }
    bool waitingForModel() const { return modelWait_ != 0; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void BuildCards();
    void SetButtons();
    void EquipPressed();
    void GemsPressed();
    void AdsPressed();
    void HideNoAds();
    void MakeEquipped(const BundleInfo& item);
    void ShowModel(const std::shared_ptr<const void>& model);
    void StopWaitingForModel();
    void DisposeHelper();
    void CrossLock(const engine::Ref<engine::ui::Button>& button, const char* name);
    engine::Routine Unlock(engine::Ref<engine::ui::Button> button);
    engine::Routine LoadGameScene();

    BundleInfo _current;
    bool hasCurrent_ = false;
    std::unique_ptr<RewardHelper> _helper;
    engine::SubscriptionId modelWait_ = 0;
    void* modelCache_ = nullptr; // the cache modelWait_ belongs to
};
