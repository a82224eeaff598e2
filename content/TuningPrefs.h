#pragma once
// The fifteen tuning preferences as the level reads them. Whatever wrote the store (an older
// panel, a --pref, a damaged or edited file), a value outside its slider's range is held to the
// nearer end and one that is not a number gives the built-in default: a level that never moves
// or a negative track distance can't come out of the store.
#include <string_view>

#include "content/Defaults.h"

class TuningPrefs {
public:
    // The stored value of tuning key `key` within its range, or its default when none is stored.
    static float Read(std::string_view key);
    // `stored` within `row`'s range; its default when `stored` is not a number.
    static float Limit(const Defaults::TuningValue& row, float stored);

    TuningPrefs() = delete;
};
