#pragma once
// The process-wide asset caches: 30 textures (covers, icons) and 6 blade models. Made on
// first use and kept, with their content, until the process ends. Neither destroys what it
// drops: a screen still showing an evicted texture keeps showing it.
//
//   Caching::TexturePtr cover = Caching::CacheManager::TextureCache().Get(url, 225, 225);
//   if (!cover) { subscribe to OnObjectAdded; CacheManager::TextureCache().Load(url, 225, 225); }
#include "caching/BundleCache.h"
#include "caching/TextureCache.h"

namespace Caching {

class CacheManager {
public:
    static constexpr const char* TAG = "CacheManager";
    static constexpr int kTextureCapacity = 30;
    static constexpr int kBundleCapacity = 6;

    static Caching::TextureCache& TextureCache();
    static Caching::BundleCache& BundleCache();

    // Empties both caches and drops their subscribers. Tests only: the game never clears them.
    static void ResetForTests();

    CacheManager() = delete;
};

} // namespace Caching
