/*
 * Keeps each cache in a function-local static built on the first call, so the accessors don't
 * depend on the order in which other statics are initialised.
 */
#include "caching/CacheManager.h"

#include <memory>

namespace Caching {
namespace {

std::unique_ptr<Caching::TextureCache>& TextureSlot() {
    static std::unique_ptr<Caching::TextureCache> cache =
        std::make_unique<Caching::TextureCache>(CacheManager::kTextureCapacity);
    return cache;
}

std::unique_ptr<Caching::BundleCache>& BundleSlot() {
    static std::unique_ptr<Caching::BundleCache> cache =
        std::make_unique<Caching::BundleCache>(CacheManager::kBundleCapacity);
    return cache;
}

} // namespace

Caching::TextureCache& CacheManager::TextureCache() { return *TextureSlot(); }
Caching::BundleCache& CacheManager::BundleCache() { return *BundleSlot(); }

void CacheManager::ResetForTests() {
    // Assigning destroys the old cache, so a reference taken from an accessor before the reset
    // must not be used after it.
    TextureSlot() = std::make_unique<Caching::TextureCache>(kTextureCapacity);
    BundleSlot() = std::make_unique<Caching::BundleCache>(kBundleCapacity);
}

} // namespace Caching
