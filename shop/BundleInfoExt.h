#pragma once
// A blade's stored state and where its model package is. The state lives only in three
// preferences: BLADE_ID (the equipped blade), WEAPON_UNLOCKED_{id} and WEAPON_ADS_WATCH_{id}.
#include <string>

#include "content/Records.h"

class BundleInfoExt {
public:
    // The content host, the blade package folder (the same platform folder on every
    // platform) and the blade's package name.
    static std::string url(const BundleInfo& info);

    static bool IsEquipped(const BundleInfo& info);
    static void SetEquipped(const BundleInfo& info); // and saves
    // Free (no price in ads or gems) or unlocked by gems or ads.
    static bool IsUnlocked(const BundleInfo& info);
    static void Unlock(const BundleInfo& info); // and saves
    // The unlock without the save: for a purchase that saves it with the payment (Gems::Buy).
    static void MarkUnlocked(const BundleInfo& info);
    static bool IsAds(const BundleInfo& info);
    static bool IsGems(const BundleInfo& info);
    static int GetAdsWatch(const BundleInfo& info);
    static void AddAdsWatch(const BundleInfo& info); // and saves

    BundleInfoExt() = delete;
};
