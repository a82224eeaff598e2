/*
 * Drives the revive screen from its count-down to the player's choice, which reaches the game
 * through IRevive. With ads off, a revive tap calls Revive at once; with ads on it creates a
 * RewardHelper, whose events go through Post to the main-thread queue. attempt_ numbers the
 * requests and DropHelper raises it, so queued work that carries an older number does nothing.
 * Queued work also holds alive_ weakly, to learn that the screen is gone before it touches a
 * member.
 */
#include "gameplay/ReviveScreenManager.h"

#include <string>

#include "ads/AdsButtonManager.h"
#include "ads/RewardHelper.h"
#include "ads/SessionSettings.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/ui/RectTransform.h"

ReviveScreenManager::ReviveScreenManager() = default;

ReviveScreenManager::~ReviveScreenManager() {
    if (alive_) *alive_ = false;
    if (adsStateId_ != 0) SessionSettings::OnAdsStateChanged.Unsubscribe(adsStateId_);
}

void ReviveScreenManager::Awake() {
    if (NoThxBtn) subscriptions_.push_back(engine::Subscribe(NoThxBtn->onClick, [this] { Decline(); }));
    if (ReviveBtn) subscriptions_.push_back(engine::Subscribe(ReviveBtn->onClick, [this] { RequestRevive(); }));
    CheckLayout();
    std::weak_ptr<bool> alive = alive_;
    // The event only queues the layout work. The screen may be destroyed before the queue runs, so
    // the weak flag is tested before `this` is used.
    adsStateId_ = SessionSettings::OnAdsStateChanged.Subscribe([this, alive](const void*, const AdsStateChangedArgs&) {
        engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
            if (auto live = alive.lock(); live && *live) CheckLayout();
        });
    });
}

void ReviveScreenManager::OnDestroy() {
    *alive_ = false;
    subscriptions_.clear();
    if (adsStateId_ != 0) SessionSettings::OnAdsStateChanged.Unsubscribe(adsStateId_);
    // Zero means not subscribed; the destructor makes the same test and so does not unsubscribe a
    // second time.
    adsStateId_ = 0;
    DropHelper();
}

void ReviveScreenManager::OnEnable() {
    if (ReviveBtn) ReviveBtn->interactable = true;
    if (NoThxBtn) NoThxBtn->interactable = true;
    StartCoroutine(CountDown(SessionSettings::IsAdsEnabled() ? kCountDownWithAds : 0), "CountDown");
}

void ReviveScreenManager::OnDisable() { DropHelper(); }

void ReviveScreenManager::DropHelper() {
    // Raised even when there is no helper. If a request captured 5, hiding the screen makes this
    // 6, and work still queued with 5 fails the test in Post.
    ++attempt_;
    if (_rhelper) _rhelper->Dispose();
    _rhelper.reset();
}

engine::Routine ReviveScreenManager::CountDown(int counter) {
    if (counter > 0) {
        if (Progress) Progress->SetActive(true);
        if (ProgressAnimator) ProgressAnimator->SetTrigger("Start");
        if (NoThxBtn) NoThxBtn->gameObject().SetActive(false);
    }
    // From 3 the text reads 3, 2, 1 for a second each, then 0 as the decline button returns. From
    // 0 the loop is skipped and the end state is set without a wait.
    while (counter > 0) {
        if (ProgressText) ProgressText->text = std::to_string(counter);
        counter -= 1;
        co_await engine::WaitForSeconds(1.0f);
    }
    if (ProgressText) ProgressText->text = "0";
    if (Progress) Progress->SetActive(false);
    if (NoThxBtn) NoThxBtn->gameObject().SetActive(true);
    if (_revive) _revive->NormalizeSound();
}

void ReviveScreenManager::CheckLayout() {
    const bool ads = SessionSettings::IsAdsEnabled();
    if (AdsButton) AdsButton->SetActive(ads);
    if (ContinueLabel) {
        // Only x depends on ads: the label sits further left while AdsButton is shown.
        const glm::vec2 at{ads ? -62.0f : -38.0f, -31.0f};
        if (auto* rect = ContinueLabel->GetComponent<engine::ui::RectTransform>()) rect->SetAnchoredPosition(at);
        else ContinueLabel->transform().SetLocalPosition({at, 0.0f});
    }
}

void ReviveScreenManager::HideRewardError() {
    if (RewardErrorScreen) RewardErrorScreen->SetActive(false);
}

void ReviveScreenManager::Decline() {
    // Dropped before Break, so a reward still in the queue can't revive a player who has declined.
    DropHelper();
    if (_revive) _revive->Break();
}

void ReviveScreenManager::Post(std::uint64_t attempt, std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    engine::MainThreadDispatcher::Instance().Enqueue([this, alive, attempt, work = std::move(work)] {
        // The screen was hidden or left, or another request began: this event is stale.
        if (auto live = alive.lock(); !live || !*live) return;
        if (attempt != attempt_ || !_rhelper || !gameObject().activeInHierarchy()) return;
        work();
    });
}

void ReviveScreenManager::RequestRevive() {
    DropHelper();
    if (!SessionSettings::IsAdsEnabled()) {
        if (_revive) {
            _revive->NormalizeSound();
            _revive->Revive();
        }
        return;
    }
    // Stays unusable while the video is pending; the failed and hide events below, or the next
    // OnEnable, make it usable again.
    if (ReviveBtn) ReviveBtn->interactable = false;
    AdsButtonManager* look = ReviveBtn ? ReviveBtn->GetComponentInChildren<AdsButtonManager>(true) : nullptr;
    _rhelper = std::make_unique<RewardHelper>(*this, REWARD_PLACEMENT, look);
    // Read after DropHelper has raised it, so the handlers below carry this request's own number.
    const std::uint64_t attempt = attempt_;
    _rhelper->OnRewardShown.Subscribe([this, attempt](const void*, const AdsEventArgs&) {
        Post(attempt, [this] {
            if (_revive) _revive->MuteSound();
        });
    });
    _rhelper->OnRewardEarn.Subscribe([this, attempt](const void*, const AdsEventArgs&) {
        Post(attempt, [this] {
            if (_revive) _revive->Revive();
        });
    });
    _rhelper->OnRewardFailed.Subscribe([this, attempt](const void*, const AdsEventArgs&) {
        Post(attempt, [this] {
            if (RewardErrorScreen) RewardErrorScreen->SetActive(true);
            if (ReviveBtn) ReviveBtn->interactable = true;
        });
    });
    _rhelper->OnRewardHide.Subscribe([this, attempt](const void*, const AdsEventArgs&) {
        Post(attempt, [this] {
            if (ReviveBtn) ReviveBtn->interactable = true;
        });
    });
    // Comes last, so that an event raised during the call already finds its handler.
    _rhelper->ShowReward();
}
