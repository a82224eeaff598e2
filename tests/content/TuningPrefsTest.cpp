// The tuning values a level reads, whatever the store holds.
#include "content/TuningPrefs.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/PlayerPrefs.h"

namespace {

// The cases run against each row of Defaults::Tuning, so a new tuning key is covered as soon as it
// is in that table.
TEST(TuningPrefs, EveryKeyIsHeldToItsRangeAndANaNGivesItsDefault) {
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The values are functions of the tuning row, because a stored or expected number depends on
    // that row's own min, max and default.
    struct Stored {
        const char* name;
        float (*value)(const Defaults::TuningValue&); // what the store holds; NaN here: nothing
        float (*expected)(const Defaults::TuningValue&);
    };
    // The rows "-50" and "0" expect the minimum, so they hold as long as each range starts at 0 or
    // above; a key with a negative minimum would need other cases.
    const Stored cases[] = {
        {"nothing stored", [](const auto&) { return kNaN; }, [](const auto& r) { return r.defaultValue; }},
        {"within the range", [](const auto& r) { return (r.min + r.max) / 2; }, [](const auto& r) { return (r.min + r.max) / 2; }},
        {"the range's ends", [](const auto& r) { return r.max; }, [](const auto& r) { return r.max; }},
        {"-50", [](const auto&) { return -50.0f; }, [](const auto& r) { return r.min; }},
        {"0", [](const auto&) { return 0.0f; }, [](const auto& r) { return r.min; }},
        {"ten times the top", [](const auto& r) { return r.max * 10; }, [](const auto& r) { return r.max; }},
        {"infinity", [](const auto&) { return kInf; }, [](const auto& r) { return r.max; }},
        {"minus infinity", [](const auto&) { return -kInf; }, [](const auto& r) { return r.min; }},
    };
    for (const Defaults::TuningValue& row : Defaults::Tuning) {
        for (const Stored& c : cases) {
            engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
            // NaN marks "store nothing" in the table, which is why a stored NaN is tried
            // separately below.
            if (!std::isnan(c.value(row))) engine::PlayerPrefs::SetFloat(row.key, c.value(row));
            EXPECT_EQ(TuningPrefs::Read(row.key), c.expected(row)) << row.key << ", " << c.name;
        }
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        // NaN compares false with both ends of a range, so a clamp made of comparisons alone would
        // not catch it.
        engine::PlayerPrefs::SetFloat(row.key, kNaN);
        EXPECT_EQ(TuningPrefs::Read(row.key), row.defaultValue) << row.key << " stored as NaN";
    }
}

} // namespace
