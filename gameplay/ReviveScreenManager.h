#pragma once
// The revive screen after a bomb: a count-down (3 while ads are on, 0 without), a revive
// button (a rewarded video while ads are on, free otherwise) and a decline button that shows
// once the count-down is over. The level controller does the reviving (IRevive).
//
// Lifecycle (main thread):
//   Awake      binds the two buttons, checks the layout, follows the ads switch
//   OnEnable   (shown) starts the count-down, makes both buttons usable
//   OnDisable  (hidden) lets the rewarded video request go: a reward that arrives later
//              revives nothing
//   OnDestroy  stops following the ads switch
// The video's events come from the ad network's thread; their work is posted to the main
// thread and dropped there when the request it belongs to is over.
#include <cstdint>
#include <memory>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class RewardHelper;

class ReviveScreenManager : public engine::Component {
public:
    static constexpr const char* TAG = "ReviveScreenManager";
    static constexpr const char* REWARD_PLACEMENT = "revive";
    static constexpr int kCountDownWithAds = 3;

    class IRevive {
    public:
        virtual ~IRevive() = default;
        virtual void Break() = 0;
        virtual void Revive() = 0;
        virtual void MuteSound() = 0;
        virtual void NormalizeSound() = 0;
    };

    engine::Ref<engine::GameObject> Progress;
    engine::Ref<engine::ui::Text> ProgressText;
    engine::Ref<engine::Animator> ProgressAnimator;
    engine::Ref<engine::GameObject> RewardErrorScreen;
    engine::Ref<engine::GameObject> ContinueLabel;
    engine::Ref<engine::GameObject> AdsButton;
    engine::Ref<engine::ui::Button> ReviveBtn;
    engine::Ref<engine::ui::Button> NoThxBtn;

    ReviveScreenManager();
    ~ReviveScreenManager() override;

    void SetRevive(IRevive* revive) { _revive = revive; }
    void HideRewardError();
    bool rewardPending() const { return _rhelper != nullptr; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine CountDown(int counter);
    void Decline();
    void RequestRevive();
    void CheckLayout();
    void DropHelper();
    // Runs `work` on the main thread while the request `attempt` is still the current one.
    void Post(std::uint64_t attempt, std::function<void()> work);

    IRevive* _revive = nullptr;
    std::unique_ptr<RewardHelper> _rhelper;
    std::uint64_t attempt_ = 0;
    std::vector<engine::Subscription> subscriptions_;
    engine::SubscriptionId adsStateId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
