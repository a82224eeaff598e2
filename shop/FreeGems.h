#pragma once
// The gems shop's daily gift: 100 free gems once per local day. The day of the last claim is
// kept under FREE_GEMS_TOKEN as the year followed by the day of the year (7 March 2024 is
// "202467"). Main thread, like the wallet.
#include <cstdint>
#include <string>

#include "platform/device/Device.h"

namespace UI {

class FreeGems {
public:
    static constexpr std::int32_t FREE_GEMS = 100;
    static constexpr std::int32_t FREE_ADS_GEMS = 300;

    static std::string DayStamp(const platform::Device::CalendarDate& date);
    static std::string TodayStamp();
    // True when the last gift was claimed on the day of `stamp` or on a later one: a clock
    // moved back offers nothing until the day after the last gift. An unreadable `stamp`
    // counts as claimed; an unreadable stored stamp as never.
    static bool ClaimedOn(const std::string& stamp);
    // Adds the gift and stores `stamp`; false (nothing added) when ClaimedOn(stamp).
    [[nodiscard]] static bool Claim(const std::string& stamp);

    FreeGems() = delete;
};

} // namespace UI
