#pragma once
// The process-wide advertising switch. Not stored: every start of the game has ads enabled.
#include "engine/Event.h"

struct AdsStateChangedArgs {
    bool adsEnabled = true;
};

class SessionSettings {
public:
    static constexpr const char* TAG = "SessionSettings";

    static bool IsAdsEnabled();
    // Raises OnAdsStateChanged when the value changes.
    static void SetAdsDisabled(bool disabled);

    static engine::EventHandler<AdsStateChangedArgs> OnAdsStateChanged;
};
