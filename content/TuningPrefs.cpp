/*
 * Reads tuning values from the preference store, holds those with a Defaults row to that row's
 * range and logs a stored value that could not be used as it was.
 */
#include "content/TuningPrefs.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"

namespace {
constexpr const char* TAG = "TuningPrefs";
}

float TuningPrefs::Limit(const Defaults::TuningValue& row, float stored) {
    // Checked first, because std::clamp hands a NaN back unchanged.
    if (std::isnan(stored)) return row.defaultValue;
    return std::clamp(stored, row.min, row.max);
}

float TuningPrefs::Read(std::string_view key) {
    const Defaults::TuningValue* row = Defaults::FindTuning(key);
    assert(row && "not a tuning key");
    if (!row) return engine::PlayerPrefs::GetFloat(key, 0.0f);
    const float stored = engine::PlayerPrefs::GetFloat(key, row->defaultValue);
    const float used = Limit(*row, stored);
    // A NaN differs from every number, so it is logged too.
    if (used != stored) {
        Log::Debug(TAG, "Tuning {0} is stored as {1}, outside {2} to {3}: the level uses {4}", key, stored, row->min,
                   row->max, used);
    }
    return used;
}
