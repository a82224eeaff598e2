/*
 * Holds the switch inverted in one atomic flag and tells subscribers about real changes.
 */
#include "ads/SessionSettings.h"

#include <atomic>

#include "diagnostics/Log.h"

namespace {
std::atomic<bool> adsDisable{false};
}

engine::EventHandler<AdsStateChangedArgs> SessionSettings::OnAdsStateChanged;

bool SessionSettings::IsAdsEnabled() { return !adsDisable.load(); }

void SessionSettings::SetAdsDisabled(bool disabled) {
    // Reading and writing in one step means that of two threads setting the same value, only one
    // raises the event.
    if (adsDisable.exchange(disabled) == disabled) return;
    Log::Debug(TAG, "Ads disabled: {0}", disabled);
    OnAdsStateChanged.Raise(nullptr, AdsStateChangedArgs{});
}
