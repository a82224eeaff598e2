/*
 * Hands Gems::Buy a price and a callback that sets the goods; Buy runs it before returning, so
 * capturing the record by reference holds.
 */
#include "shop/Purchase.h"

#include "content/LevelDataExt.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "shop/BundleInfoExt.h"
#include "shop/Gems.h"

namespace UI {

bool Purchase::Level(const LevelData& level) {
    return Gems::Buy(level.gems, [&level] { LevelDataExt::MarkUnlocked(level); });
}

bool Purchase::Blade(const BundleInfo& blade) {
    return Gems::Buy(blade.gems, [&blade] {
        BundleInfoExt::MarkUnlocked(blade);
        // BundleInfoExt::SetEquipped would save too early here.
        engine::PlayerPrefs::SetInt(Prefs::BLADE_ID_I, blade.id);
    });
}

} // namespace UI
