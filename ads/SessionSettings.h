#pragma once
// The process-wide advertising switch: whether this run shows ads at all. Not stored, so every
// start of the game has ads enabled. Every screen that shows ads or offers ad rewards asks it.
//
// Threads: reads and writes are safe from any thread; OnAdsStateChanged is raised on the
// thread that changed the switch, and subscribing is safe from any thread.
#include "engine/Event.h"

// The change event carries nothing: subscribers ask IsAdsEnabled().
struct AdsStateChangedArgs {};

class SessionSettings {
public:
    static constexpr const char* TAG = "SessionSettings";

    static bool IsAdsEnabled();
    // Raises OnAdsStateChanged, with no sender, only when the value changes.
    static void SetAdsDisabled(bool disabled);

    static engine::EventHandler<AdsStateChangedArgs> OnAdsStateChanged;
};
