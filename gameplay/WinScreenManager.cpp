/*
 * Fills the panel of a won level and runs the rewarded video that triples its gems. SetLevelId
 * comes before SetScore and SetCombo, which build their preference keys from the stored id, and
 * SetGems comes before a reward, which is worked out from the stored amount. One request is
 * current at a time: the helper and the attempt number identify it, and hiding the panel ends it.
 * The layout is worked out again on showing and whenever the gem button may have changed.
 */
#include "gameplay/WinScreenManager.h"

#include "ads/AdsButtonManager.h"
#include "ads/RewardHelper.h"
#include "ads/SessionSettings.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "widgets/CounterAnimator.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"
#include "shop/Gems.h"

using engine::PlayerPrefs;
using Utils::Extensions;

namespace {
constexpr float kButtonsRaiseForBanner = 70.0f;
constexpr float kListBottomWithAds = 270.0f;
constexpr float kListBottomWithoutAds = 215.0f;
constexpr float kListBottomForReward = 75.0f;

engine::ui::RectTransform* RectOf(engine::GameObject* object) {
    return object ? object->GetComponent<engine::ui::RectTransform>() : nullptr;
}
} // namespace

WinScreenManager::WinScreenManager() = default;

// Queued work keeps a weak reference to this flag, so it can learn that the panel is gone without
// touching it.
WinScreenManager::~WinScreenManager() {
    if (alive_) *alive_ = false;
}

void WinScreenManager::Awake() {
    // The starting position is kept once, and CheckLayout measures from it, so repeated layouts do
    // not add up.
    if (auto* rect = RectOf(WinScreenButtonsContainer.Get())) buttonsPosition = {rect->anchoredPosition, 0.0f};
    else if (WinScreenButtonsContainer) buttonsPosition = WinScreenButtonsContainer->transform().localPosition();
    if (NoAdsBtn)
        subscriptions_.push_back(engine::Subscribe(NoAdsBtn->onClick, [this] {
            if (NoAdsScree) NoAdsScree->SetActive(false);
        }));
    if (GemsRewardBtn) subscriptions_.push_back(engine::Subscribe(GemsRewardBtn->onClick, [this] { GemsReward(); }));
}

void WinScreenManager::OnEnable() { CheckLayout(); }

void WinScreenManager::OnDisable() { DropHelper(); }

void WinScreenManager::OnDestroy() {
    *alive_ = false;
    subscriptions_.clear();
    DropHelper();
}

void WinScreenManager::DropHelper() {
    // The new number makes work still queued for the earlier request drop itself. It advances even
    // when there is no helper.
    ++attempt_;
    if (_helper) _helper->Dispose();
    _helper.reset();
}

void WinScreenManager::CheckLayout() {
    const bool ads = SessionSettings::IsAdsEnabled();
    // From a starting y of 100 the row sits at 170 with ads and at 100 without, however often this
    // runs.
    const glm::vec2 row{buttonsPosition.x, buttonsPosition.y + (ads ? kButtonsRaiseForBanner : 0.0f)};
    if (auto* rect = RectOf(WinScreenButtonsContainer.Get())) rect->SetAnchoredPosition(row);
    else if (WinScreenButtonsContainer) WinScreenButtonsContainer->transform().SetLocalPosition({row, 0.0f});
    if (auto* list = RectOf(WinScreenListContainer.Get())) {
        float bottom = ads ? kListBottomWithAds : kListBottomWithoutAds;
        // Asks for the button's own flag, which holds even while the panel around it is hidden.
        // With ads and the button shown the bottom is 270 + 75 = 345; with neither it is 215.
        if (GemsRewardBtn && GemsRewardBtn->gameObject().activeSelf()) bottom += kListBottomForReward;
        list->SetOffsetMin({list->offsetMin().x, bottom});
    }
}

void WinScreenManager::SetLevelName(const std::string& name) {
    if (LevelName) LevelName->text = name;
}

void WinScreenManager::SetLevelAuthor(const std::string& author) {
    if (LevelAuthor) LevelAuthor->text = author;
}

void WinScreenManager::SetLevelId(int id) {
    // Kept even for a level the catalogue lacks, because the score and combo keys need it.
    levelId_ = id;
    // A level the catalogue lacks keeps the panel's own texts.
    if (const auto level = JsonHandler::GetInstance().GetLevel(id)) {
        SetLevelName(level->name);
        SetLevelAuthor(level->author);
    }
}

void WinScreenManager::SetScore(int s) {
    if (Score) Score->text = std::to_string(s);
    // Without a stored record the best is 0, so a first score of 0 or more counts as a new best.
    const int best = PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_SCORE_XI_I, levelId_), 0);
    const bool newBest = s >= best; // a tie counts as a new best
    if (BestScore) {
        BestScore->text = Extensions::FormatWith("Best Score: {0}", best);
        BestScore->gameObject().SetActive(!newBest);
    }
    if (NewBest) NewBest->SetActive(newBest);
}

void WinScreenManager::SetCombo(int c) {
    if (Combo) Combo->text = std::to_string(c);
    // The current combo is the fallback, so a level without a record shows it as the highest.
    const int highest = PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_COMBO_XI_I, levelId_), c);
    if (MaxCombo) MaxCombo->text = Extensions::FormatWith("Highest: {0}", highest);
}

void WinScreenManager::SetLevelProgress(float p) {
    // Stars add up: a count of 2 lights the first and the second.
    const int n = Utils::Common::GetStarCount(p);
    if (n >= 1 && Star1) LightStar(*Star1);
    if (n >= 2 && Star2) LightStar(*Star2);
    if (n == 3 && Star3) LightStar(*Star3);
}

// The shift is relative to where the star is now, so each call lowers it by another 3.5 units:
// from 10 to 6.5, then to 3.
void WinScreenManager::LightStar(engine::ui::Image& star) {
    star.sprite = HighlightedStar;
    star.transform().SetLocalScale({1.74f, 1.4f, 1.0f});
    if (auto* rect = star.GetComponent<engine::ui::RectTransform>()) {
        rect->SetAnchoredPosition(rect->anchoredPosition - glm::vec2(0.0f, 3.5f));
    } else {
        glm::vec3 p = star.transform().localPosition();
        p.y -= 3.5f;
        star.transform().SetLocalPosition(p);
    }
}

void WinScreenManager::SetGems(int g) {
    gems_ = g;
    // The gems are credited at once, not when the label has finished counting, so each call pays
    // out again.
    UI::Gems::Add(g);
    GEMS += g;
    // Set before CheckLayout, which reads this button's state to place the list.
    if (GemsRewardBtn) GemsRewardBtn->gameObject().SetActive(g > 0);
    CheckLayout();
    ShowGems(g);
}

void WinScreenManager::ShowGems(int n) {
    if (!GemsLabel) return;
    if (n <= 0) {
        GemsLabel->text = "0";
        return;
    }
    // The counter runs from 0 on each call, so after a reward it counts up to the full tripled
    // amount again.
    if (auto* counter = GemsLabel->GetComponent<CounterAnimator>()) counter->Animate(0, n);
    else GemsLabel->text = UI::Gems::ToGemsString(n);
}

void WinScreenManager::GemsReward() {
    // Ends any earlier request and advances the number, so it must run before `attempt` is
    // captured below.
    DropHelper();
    AdsButtonManager* look = GemsRewardBtn ? GemsRewardBtn->GetComponentInChildren<AdsButtonManager>(true) : nullptr;
    _helper = std::make_unique<RewardHelper>(*this, REWARD_PLACEMENT, look);
    const std::uint64_t attempt = attempt_;
    std::weak_ptr<bool> alive = alive_;
    // Posted in every case: the wallet and the panel belong to the main thread. A reward for a
    // request that is over (the panel hidden, the scene left, another request) adds nothing.
    const auto post = [this, alive, attempt](std::function<void()> work) {
        engine::MainThreadDispatcher::Instance().Enqueue([this, alive, attempt, work = std::move(work)] {
            // Tested first, since the next line reads members that no longer exist once the panel
            // is destroyed.
            if (auto live = alive.lock(); !live || !*live) return;
            if (attempt != attempt_ || !_helper || !gameObject().activeInHierarchy()) return;
            work();
        });
    };
    _helper->OnRewardEarn.Subscribe([this, post](const void*, const AdsEventArgs&) {
        post([this] {
            DropHelper(); // one reward per request: a second earned event adds nothing
            if (GemsRewardBtn) GemsRewardBtn->gameObject().SetActive(false);
            CheckLayout();
            // SetGems has already paid the first share: for 10 gems this adds 20 and the label
            // shows 30.
            UI::Gems::Add(gems_ * 2);
            GEMS += gems_ * 2;
            ShowGems(gems_ * 3);
        });
    });
    // A failure leaves the helper and the number alone, so the request stays current and a reward
    // that still arrives for it is paid.
    _helper->OnRewardFailed.Subscribe([this, post](const void*, const AdsEventArgs&) {
        post([this] {
            if (NoAdsScree) NoAdsScree->SetActive(true);
        });
    });
    // Called after both handlers are attached, so an event raised straight away is not missed.
    _helper->ShowReward();
}
