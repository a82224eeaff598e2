/*
 * Maps a blade record to its entries in the preference store and to its package address. Nothing
 * is cached here: each query reads the store again, and the keys are built from the blade's id, so
 * records with the same id share their state.
 */
#include "shop/BundleInfoExt.h"

#include "content/Prefs.h"
#include "content/StoredCounter.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"
#include "platform/Settings.h"

namespace {

constexpr const char* kBladePackagePath = "/shared/files/ashenvolt/bundles/android/weapons/";

std::string UnlockedKey(const BundleInfo& info) { return Logging::Format(Prefs::WEAPON_UNLOCKED_XI_I, info.id); }
std::string AdsWatchKey(const BundleInfo& info) { return Logging::Format(Prefs::WEAPON_ADS_WATCH_XI_I, info.id); }

} // namespace

std::string BundleInfoExt::url(const BundleInfo& info) {
    const std::string host = platform::Settings::Shipped().GetString(platform::Settings::CONTENT_HOST, "");
    return host + kBladePackagePath + info.name;
}

// With nothing stored the comparison is against 0, so at that point a blade counts as equipped
// only if its id is 0.
bool BundleInfoExt::IsEquipped(const BundleInfo& info) { return engine::PlayerPrefs::GetInt(Prefs::BLADE_ID_I, 0) == info.id; }

void BundleInfoExt::SetEquipped(const BundleInfo& info) {
    engine::PlayerPrefs::SetInt(Prefs::BLADE_ID_I, info.id);
    engine::PlayerPrefs::Save();
}

bool BundleInfoExt::IsUnlocked(const BundleInfo& info) {
    // Prices of 0 ads and 0 gems return true without reading the store; 3 ads and 0 gems go on to
    // the stored flag.
    if (info.ads <= 0 && info.gems <= 0) return true;
    return engine::PlayerPrefs::GetInt(UnlockedKey(info), 0) == 1;
}

void BundleInfoExt::Unlock(const BundleInfo& info) {
    MarkUnlocked(info);
    engine::PlayerPrefs::Save();
}

void BundleInfoExt::MarkUnlocked(const BundleInfo& info) { engine::PlayerPrefs::SetInt(UnlockedKey(info), 1); }

bool BundleInfoExt::IsAds(const BundleInfo& info) { return info.ads > 0; }

bool BundleInfoExt::IsGems(const BundleInfo& info) { return info.gems > 0; }

int BundleInfoExt::GetAdsWatch(const BundleInfo& info) { return StoredCounter::Read(AdsWatchKey(info)); }

void BundleInfoExt::AddAdsWatch(const BundleInfo& info) {
    // This only counts: reaching info.ads unlocks nothing here, so the caller has to compare and
    // call Unlock.
    StoredCounter::Increment(AdsWatchKey(info));
    engine::PlayerPrefs::Save();
}
