#pragma once
// Keeps the cards of one list from waiting for rewarded ads side by side. A card that starts a
// rewarded attempt sends "NotifyRewardStarted" with its id upwards; the dispatcher on the list
// container answers by broadcasting "RewardStarted" with that id to everything below it, and
// every other card lets its attempt go.
//
// Lifecycle: main thread; answers the message from creation on. No state.
#include "engine/Component.h"

class RewardAdsDispatcher : public engine::Cloneable<RewardAdsDispatcher> {
public:
    static constexpr const char* TAG = "RewardAdsDispatcher";

    RewardAdsDispatcher();
    RewardAdsDispatcher(const RewardAdsDispatcher& other) = default;

    // Delivers "RewardStarted" with `levelID` to this object and every object below it; -1
    // makes every card let its attempt go.
    void NotifyRewardStarted(int levelID);
};
