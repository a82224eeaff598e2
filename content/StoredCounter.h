#pragma once
// Counts the game keeps in the preference store (the wallet, sessions, level starts, rating
// prompts, ads watched for a blade). Read through here, a stored count outside 0 … 2 147 483 647
// (a file edited or damaged, a value written by something else) reads as the nearer end, so a
// negative count never swallows the next gain and the next one never wraps round.
#include <cstdint>
#include <limits>
#include <string_view>

class StoredCounter {
public:
    static constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

    // The count under `key` within 0 … kMax; `defaultValue` when none is stored.
    static std::int32_t Read(std::string_view key, std::int32_t defaultValue = 0);
    // Stores the count read as above plus one, stopping at kMax; returns it. Nothing is saved.
    static std::int32_t Increment(std::string_view key, std::int32_t defaultValue = 0);
    // `value` within 0 … kMax.
    static std::int32_t Saturate(std::int64_t value);

    StoredCounter() = delete;
};
