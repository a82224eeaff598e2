#include "ads/SessionSettings.h"

#include <atomic>

namespace {
std::atomic<bool> adsDisable{false};
}

engine::EventHandler<AdsStateChangedArgs> SessionSettings::OnAdsStateChanged;

bool SessionSettings::IsAdsEnabled() { return !adsDisable.load(); }

void SessionSettings::SetAdsDisabled(bool disabled) {
    if (adsDisable.exchange(disabled) == disabled) return;
    OnAdsStateChanged.Raise(nullptr, AdsStateChangedArgs{!disabled});
}
