/*
 * Runs the blade shop: it fills a list with a card for each blade, shows the selected one's model
 * on a stand, and lets the player equip it or unlock it with gems or rewarded videos. The selected
 * blade is the state the rest works on: LoadWeapon sets it, and SetButtons derives the visible
 * sections from it and from the saved progress, so it has to run after either changes. Two answers
 * can come late, a model from the cache and the result of a video, and both are checked against
 * the current selection before they touch the screen. Closing depends on how the shop was opened,
 * over another scene or in place of it.
 */
#include "shop/BladeShopManager.h"

#include <exception>

#include "ads/AdsButtonManager.h"
#include "ads/RewardHelper.h"
#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/ConfigManager.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "widgets/Extensions.h"
#include "diagnostics/GameTrace.h"
#include "caching/ModelCopy.h"
#include "shop/BladeViewManager.h"
#include "shop/BundleInfoExt.h"
#include "shop/Gems.h"
#include "shop/GemsShopManager.h"
#include "shop/Purchase.h"
#include "tasks/TaskManager.h"

using Utils::Extensions;

// How the shop was opened, for Close to read. It is static because the opening functions run
// without an instance.
bool BladeShopManager::_additive = false;
// True from the request until the additive scene is in, when IsLoaded can't yet tell that an
// opening is under way.
bool BladeShopManager::loading = false;

namespace {

// An unset or dead reference is skipped, so a scene may leave out parts of the shop.
void Shown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
template <class C>
void Shown(const engine::Ref<C>& component, bool shown) {
    // Switches the component's whole object, and so its children with it, not just the component.
    if (component) component->gameObject().SetActive(shown);
}
void Interactable(const engine::Ref<engine::ui::Button>& button, bool on) {
    if (button) button->interactable = on;
}

// Gives a pointer into the config's own list, not a copy, or null when the config throws.
// BuildCards treats null and an empty list alike.
const std::vector<BundleInfo>* Blades() {
    try {
        return &ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>().All();
    } catch (const std::exception& e) {
        Log::Error(BladeShopManager::TAG, std::string("Can't list the blades: ") + e.what());
        return nullptr;
    }
}

// `by` says how it was paid for, "gems" or "ads". Call it once per unlock, after the unlock is
// stored.
void SendSkinUnlock(const BundleInfo& blade, const char* by) {
    AnalyticsManager::SendEventNew("skin_unlock", AnalyticsManager::ParamsBuilder()
                                                      .WithParam("skin_type", std::string("weapon"))
                                                      .WithParam("skin_name", blade.name)
                                                      .WithParam("skin_rarity", std::string("common"))
                                                      .WithParam("unlock_type", std::string(by))
                                                      .Build());
    GameTrace::Event("unlock").Text("kind", "blade").Int("id", blade.id).Text("by", by);
}

} // namespace

engine::Event<>& BladeShopManager::OnSceneShown() {
    // A local static is built on first use, so subscribers needn't care about the order in which
    // other statics start, and it outlives each shop instance.
    static engine::Event<> event;
    return event;
}

engine::Event<>& BladeShopManager::OnSceneHide() {
    static engine::Event<> event;
    return event;
}

engine::Routine BladeShopManager::ShowAdditive() {
    // A second request during the load, or with the shop already open, ends here and raises no
    // event.
    if (loading || engine::SceneManager::IsLoaded(kScene)) co_return;
    if (!engine::SceneManager::IsRegistered(kScene)) {
        Log::Error(TAG, Logging::Format("Can't open the blade shop: no scene '{0}' in this build", kScene));
        co_return;
    }
    loading = true;
    const std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync(kScene, engine::LoadSceneMode::Additive);
    while (load && !load->isDone()) co_await engine::NextFrame();
    // Set before the event, so a listener that closes the shop at once makes Close unload this
    // scene rather than load the game.
    _additive = true;
    loading = false;
    OnSceneShown().Raise();
}

// Leaves _additive alone; at its usual false, Close goes on to load the game scene.
void BladeShopManager::Show() {
    if (!engine::SceneManager::IsRegistered(kScene)) {
        Log::Error(TAG, Logging::Format("Can't open the blade shop: no scene '{0}' in this build", kScene));
        return;
    }
    engine::SceneManager::LoadScene(kScene);
    OnSceneShown().Raise();
}

// Registers the method under its name, so a sender can select a blade by message without knowing
// this class.
BladeShopManager::BladeShopManager() { OnMessage("LoadWeapon", &BladeShopManager::LoadWeapon); }

// The same two steps as OnDestroy. Each clears what it released, so running both does no more than
// running one. The model subscription holds a bare `this` and must not outlive the object.
BladeShopManager::~BladeShopManager() {
    StopWaitingForModel();
    DisposeHelper();
}

void BladeShopManager::Awake() {
    if (Equip) Equip->onClick.Subscribe([this] { EquipPressed(); });
    if (CloseBtn) CloseBtn->onClick.Subscribe([this] { Close(); });
    if (GemsBuyBtn) GemsBuyBtn->onClick.Subscribe([this] { GemsPressed(); });
    if (AdsBuyBtn) AdsBuyBtn->onClick.Subscribe([this] { AdsPressed(); });
    if (NoAdsButton) NoAdsButton->onClick.Subscribe([this] { HideNoAds(); });
}

void BladeShopManager::Start() {
    BuildCards();
    TaskManager::TaskManager::GetInstance().Resume();
}

void BladeShopManager::BuildCards() {
    const std::vector<BundleInfo>* blades = Blades();
    // Cleared before the catalogue is tested, so old cards go even when there is nothing to put in
    // their place.
    if (ArmorList) Extensions::Clear(*ArmorList);
    if (!blades || blades->empty()) {
        // Nothing to sell: the stand and both sections stay empty.
        Log::Error(TAG, "Can't fill the blade shop: the blade catalogue is empty");
        Shown(FreeSection, false);
        Shown(PaidSection, false);
        Shown(Equipped, false);
        Shown(BonusLabel, false);
        return;
    }
    engine::Ref<engine::ui::RectTransform> equippedCard;
    if (ArmorList && ArmorView) {
        for (const BundleInfo& blade : *blades) {
            engine::GameObject& card = engine::Instantiate(*ArmorView, ArmorList.Get());
            card.SetName(blade.name); // scripts and tests tell the cards apart
            // A copy takes over the template's state, and the template may be kept inactive in the
            // scene.
            card.SetActive(true);
            if (auto* view = card.GetComponent<BladeViewManager>()) view->SetArmor(blade);
            // The first equipped blade wins, here and in the search below, so the card scrolled to
            // is the one on the stand.
            if (!equippedCard && BundleInfoExt::IsEquipped(blade)) equippedCard = card.GetComponent<engine::ui::RectTransform>();
        }
    }
    if (equippedCard && Scroll) StartCoroutine(Extensions::BringChildIntoView(*Scroll, *equippedCard), "BringChildIntoView");

    // With no blade equipped the first of the catalogue is selected. The list isn't empty at this
    // point, so front() is valid.
    const BundleInfo* selected = &blades->front();
    for (const BundleInfo& blade : *blades)
        if (BundleInfoExt::IsEquipped(blade)) {
            selected = &blade;
            break;
        }
    const BundleInfo first = *selected; // LoadWeapon's broadcast may reach code that reads the catalogue
    LoadWeapon(first);
    // A player without a valid BLADE_ID gets this blade on the first visit.
    BundleInfoExt::SetEquipped(first);
    gameObject().BroadcastMessage("WeaponEquipped", engine::MessageArg(first));
    SetButtons(); // it was offered for equipping a moment ago
}

void BladeShopManager::LoadWeapon(const BundleInfo& item) {
    Interactable(AdsBuyBtn, true);
    Interactable(GemsBuyBtn, true);
    // Drops every unlock that CrossLock has pending; both buttons were just made pressable, so
    // none is needed.
    CancelInvoke();
    _current = item;
    hasCurrent_ = true;
    DisposeHelper(); // a pending video for the previous blade no longer counts
    gameObject().BroadcastMessage("WeaponChanged", engine::MessageArg(item));
    SetButtons();

    auto& models = Caching::CacheManager::BundleCache();
    const std::string url = BundleInfoExt::url(item);
    Caching::ModelPtr model = models.Get(url, item.target, item.version);
    if (Preview) {
        Extensions::Clear(Preview->transform());
        // A scale of 0.5 or less counts as not set: 0 and 0.5 both give DEFAULT_SCALE, 0.8 stays
        // 0.8.
        const float s = item.scale > 0.5f ? item.scale : DEFAULT_SCALE;
        Preview->transform().SetLocalScale({s, s, s});
        Preview->transform().SetLocalPosition({0.0f, item.offset_y, 0.0f});
    }
    if (model) {
        // A wait begun for the blade before has nothing left to bring.
        StopWaitingForModel();
        ShowModel(model);
    } else if (!modelWait_) {
        // One wait serves any number of selections, because the handler compares with the blade
        // selected when the model arrives, not the one that started the wait. Picking three
        // uncached blades in a row still leaves a single subscription.
        modelCache_ = &models;
        modelWait_ = models.SubscribeObjectAdded([this](const void*, const Caching::ObjectAddedEventArgs& args) {
            // Other models may arrive through the same cache, so the name is compared first and
            // the cache is asked only for a match.
            if (!hasCurrent_ || args.Target != _current.target) return;
            // Blades of different packages may share a model name: only the selected blade's package counts.
            if (Caching::CacheManager::BundleCache().Get(BundleInfoExt::url(_current), _current.target, _current.version) != args.Asset)
                return;
            StopWaitingForModel();
            if (Preview) Extensions::Clear(Preview->transform());
            ShowModel(args.Asset);
        });
    }
    // Comes after the subscription, so a load that finishes at once is still heard.
    if (!model) models.Load(url, item.target, item.version);

    if (BonusLabel) {
        // The bonus goes before the label: a blade with both shows just the bonus, so 10 reads
        // "+10% crystals per level".
        if (item.bonus > 0) {
            BonusLabel->text = Logging::Format("+{0}% crystals per level", item.bonus);
            Shown(BonusLabel, true);
        } else if (!item.label.empty()) {
            BonusLabel->text = item.label;
            Shown(BonusLabel, true);
        } else {
            Shown(BonusLabel, false);
        }
    }
}

void BladeShopManager::ShowModel(const std::shared_ptr<const void>& model) {
    if (!Preview || !model) return;
    // The cache hands models out untyped and this cast checks nothing, so what arrives here must
    // be a ModelTemplate.
    scenes::PlaceModelCopy(*Preview, std::static_pointer_cast<const TaskManager::Misc::ModelTemplate>(model));
}

void BladeShopManager::StopWaitingForModel() {
    // The cache is the process's; only a test replaces it, and then this wait went with it.
    if (modelWait_ && modelCache_ == &Caching::CacheManager::BundleCache())
        Caching::CacheManager::BundleCache().UnsubscribeObjectAdded(modelWait_);
    // Zero stands for no wait; LoadWeapon tests it before subscribing again.
    modelWait_ = 0;
    modelCache_ = nullptr;
}

void BladeShopManager::SetButtons() {
    if (!hasCurrent_) return;
    // The states are tested from the strongest down: equipped, then unlocked, then for sale. An
    // equipped blade offers nothing, so it returns before the other two.
    if (BundleInfoExt::IsEquipped(_current)) {
        Shown(Equipped, true);
        Shown(FreeSection, false);
        Shown(PaidSection, false);
        return;
    }
    // Both ways to pay are hidden first and turned on again below as the blade allows; one blade
    // may offer both.
    Shown(AdsBuyBtn, false);
    Shown(GemsBuyBtn, false);
    Shown(Equipped, false);
    if (BundleInfoExt::IsUnlocked(_current)) {
        Shown(FreeSection, true);
        Shown(PaidSection, false);
        return;
    }
    Shown(PaidSection, true);
    Shown(FreeSection, false);
    if (BundleInfoExt::IsGems(_current)) {
        Shown(GemsBuyBtn, true);
        if (GemsLabel) GemsLabel->text = UI::Gems::ToGemsString(_current.gems);
    }
    if (BundleInfoExt::IsAds(_current)) {
        Shown(AdsBuyBtn, true);
        // With 2 of 5 videos watched the counter reads "2/5" and the slider stands at 2 on a range
        // from 0 to 5.
        const int watched = BundleInfoExt::GetAdsWatch(_current);
        if (AdsLabel) AdsLabel->text = Logging::Format("Watch {0} videos to open", _current.ads);
        if (AdsCounter) AdsCounter->text = Logging::Format("{0}/{1}", watched, _current.ads);
        if (AdsSlider) {
            // The range goes in before the value, so the value is never set against the range of
            // the blade shown before.
            AdsSlider->minValue = 0.0f;
            AdsSlider->maxValue = static_cast<float>(_current.ads);
            AdsSlider->SetValueWithoutNotify(static_cast<float>(watched));
        }
    }
}

// Saves, traces and tells the children, but leaves the buttons alone: callers follow it with
// SetButtons.
void BladeShopManager::MakeEquipped(const BundleInfo& item) {
    BundleInfoExt::SetEquipped(item);
    GameTrace::Event("equip").Int("blade", item.id);
    gameObject().BroadcastMessage("WeaponEquipped", engine::MessageArg(item));
}

// Like MakeEquipped without the trace event. It changes neither the selected blade nor the
// buttons.
void BladeShopManager::EquipWeapon(const BundleInfo& item) {
    BundleInfoExt::SetEquipped(item);
    gameObject().BroadcastMessage("WeaponEquipped", engine::MessageArg(item));
}

void BladeShopManager::EquipPressed() {
    if (!hasCurrent_) return;
    MakeEquipped(_current);
    SetButtons();
}

// The other way to pay waits half a second, so one tap can't start both.
void BladeShopManager::CrossLock(const engine::Ref<engine::ui::Button>& button, const char* name) {
    Interactable(button, false);
    // A repeated tap restarts the wait. With taps at 0 and 0.3 seconds the button opens at 0.8;
    // the first timer, left running, would open it at 0.5. The two callers use different names, so
    // neither cancels the other's timer.
    CancelInvoke(name);
    Invoke(name, kCrossLockSeconds, [button] { Interactable(button, true); });
}

void BladeShopManager::GemsPressed() {
    if (!hasCurrent_) return;
    CrossLock(AdsBuyBtn, "UnlockAds");
    DisposeHelper();
    // A copy, because the broadcast below may lead to another selection, and the events must still
    // speak of the blade that was bought.
    const BundleInfo blade = _current;
    if (!UI::Purchase::Blade(blade)) {
        UI::GemsShopManager::ShowShortOf(blade.gems); // too few gems; nothing is unlocked
        return;
    }
    Interactable(AdsBuyBtn, false);
    SendSkinUnlock(blade, "gems");
    // The purchase saved the blade as the equipped one with the payment.
    GameTrace::Event("equip").Int("blade", blade.id);
    // Told directly and not through MakeEquipped, which would save the blade a second time.
    gameObject().BroadcastMessage("WeaponEquipped", engine::MessageArg(blade));
    SetButtons();
}

void BladeShopManager::AdsPressed() {
    if (!hasCurrent_) return;
    CrossLock(GemsBuyBtn, "UnlockGems");
    // Copied into both handlers, since by the time the video ends the selection may be another
    // blade.
    const BundleInfo asked = _current;
    Log::Debug(TAG, "Try to shown reward ads for weaponId: {0}", asked.id);
    gameObject().SendMessageUpwards("NotifyRewardStarted", engine::MessageArg(asked.id));
    DisposeHelper();
    // Looks among inactive children too, and may find none; the helper is then given null.
    AdsButtonManager* indicator = AdsBuyBtn ? AdsBuyBtn->gameObject().GetComponentInChildren<AdsButtonManager>(true) : nullptr;
    _helper = std::make_unique<RewardHelper>(*this, REWARD_PLACEMENT, indicator);
    // The handlers hold a reference that can be asked whether the shop still exists, where a bare
    // `this` could be left dangling by a shop closed during the video.
    const engine::Ref<BladeShopManager> shop(this);
    _helper->OnRewardEarn.Subscribe([shop, asked](const void*, const AdsEventArgs&) {
        Log::Debug(TAG, "Reward for weapon {0} received, unlock it", asked.id);
        // The reward may come on the ad network's thread; the shop and the store are the main thread's.
        engine::MainThreadDispatcher::Instance().Enqueue([shop, asked] {
            // Counted to the blade it was asked for, even when the shop closed or moved on since.
            BundleInfoExt::AddAdsWatch(asked);
            bool unlocked = false;
            // The video is counted before this test, so the last one unlocks at once: with 3 asked
            // for and 2 watched, it makes 3 and opens the blade. A blade already unlocked, by gems
            // for instance, isn't unlocked or reported again.
            if (!BundleInfoExt::IsUnlocked(asked) && BundleInfoExt::GetAdsWatch(asked) >= asked.ads) {
                BundleInfoExt::Unlock(asked);
                SendSkinUnlock(asked, "ads");
                unlocked = true;
            }
            BladeShopManager* live = shop.Get();
            // From here on it is about the screen. When the shop is gone or shows another blade,
            // the progress above is already stored and nothing is equipped.
            if (!live || !live->hasCurrent_ || live->_current.id != asked.id) return;
            if (unlocked) live->MakeEquipped(asked);
            live->SetButtons();
        });
    });
    _helper->OnRewardFailed.Subscribe([shop, asked](const void*, const AdsEventArgs&) {
        BladeShopManager* live = shop.Get();
        if (!live) return;
        live->gameObject().SendMessageUpwards("NotifyRewardFailed", engine::MessageArg(asked.id));
        // The message takes the model's place on screen; HideNoAds swaps them back. No video is
        // counted on this path.
        Shown(live->NoAdsScreen, true);
        Shown(live->Preview, false);
    });
    // Started last, with both handlers in place, so an answer given at once isn't lost.
    _helper->ShowReward();
}

void BladeShopManager::HideNoAds() {
    Shown(NoAdsScreen, false);
    Shown(Preview, true);
}

void BladeShopManager::Close() {
    if (_additive) {
        engine::SceneManager::UnloadSceneAsync(kScene);
    } else {
        // Loading in place of the shop takes a routine, since the loading screen has to show
        // meanwhile. The tasks paused next are resumed by Start at the next opening.
        StartCoroutine(LoadGameScene(), "LoadGameScene");
        TaskManager::TaskManager::GetInstance().Pause();
    }
    // Reset after the branch above has read it. Being static, it would otherwise still be set when
    // the shop is next opened by Show.
    _additive = false;
    // Raised at once, while the unload or load may still be running.
    OnSceneHide().Raise();
}

engine::Routine BladeShopManager::LoadGameScene() {
    // The model makes way for the loading screen, and isn't shown again as the game scene replaces
    // this one.
    Shown(Preview, false);
    Shown(LoadingScreen, true);
    const std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync(kGameScene);
    while (load && !load->isDone()) co_await engine::NextFrame();
}

// Does nothing without a helper, so callers needn't check whether a video is pending. Dispose runs
// before the helper is released.
void BladeShopManager::DisposeHelper() {
    if (!_helper) return;
    _helper->Dispose();
    _helper.reset();
}

void BladeShopManager::OnDestroy() {
    StopWaitingForModel();
    DisposeHelper();
}
