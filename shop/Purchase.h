#pragma once
// What gems buy. Each purchase writes the payment and what it buys in one save of the
// preference store (Gems::Buy): a kill at any moment leaves the gems with nothing bought or the
// purchase paid for, never gems taken for nothing. Main thread.
#include "content/Records.h"

namespace UI {

class Purchase {
public:
    // Pays the level's `gems` and unlocks it; false (nothing changed) when the balance is short.
    [[nodiscard]] static bool Level(const LevelData& level);
    // Pays the blade's `gems`, unlocks it and makes it the equipped one; false when short.
    [[nodiscard]] static bool Blade(const BundleInfo& blade);

    Purchase() = delete;
};

} // namespace UI
