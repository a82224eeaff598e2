/*
 * Registers its handler by name at construction, then turns each id received into a broadcast
 * starting at its own game object.
 */
#include "ads/RewardAdsDispatcher.h"

#include "diagnostics/Log.h"
#include "engine/GameObject.h"

RewardAdsDispatcher::RewardAdsDispatcher() {
    OnMessage("NotifyRewardStarted", &RewardAdsDispatcher::NotifyRewardStarted);
}

void RewardAdsDispatcher::NotifyRewardStarted(int levelID) {
    Log::Debug(TAG, "Reward started for {0}", levelID);
    gameObject().BroadcastMessage("RewardStarted", engine::MessageArg(levelID));
}
