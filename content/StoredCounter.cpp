/*
 * Keeps counts in the preference store, holding what it reads and writes between 0 and kMax.
 */
#include "content/StoredCounter.h"

#include <algorithm>

#include "engine/PlayerPrefs.h"

std::int32_t StoredCounter::Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kMax));
}

std::int32_t StoredCounter::Read(std::string_view key, std::int32_t defaultValue) {
    return Saturate(engine::PlayerPrefs::GetInt(key, defaultValue));
}

std::int32_t StoredCounter::Increment(std::string_view key, std::int32_t defaultValue) {
    // Added in 64 bits: at kMax the sum is 2147483648, which Saturate brings back to kMax.
    const std::int32_t next = Saturate(std::int64_t{Read(key, defaultValue)} + 1);
    engine::PlayerPrefs::SetInt(key, next);
    return next;
}
