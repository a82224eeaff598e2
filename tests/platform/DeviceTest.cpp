/*
 * Checks the static Device calls on a desktop: the defaults, the overrides, reachability and the
 * local calendar date. The overrides are process-wide state, so the fixture resets them on both
 * sides of a test. The date tests also switch the process's time zone and replace the clock with a
 * fixed moment, so their results depend on neither the machine's zone nor the day they run.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/device/Device.h"

namespace {

using namespace std::chrono;
using platform::Device;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Device::Reset(); }
    void TearDown() override { Device::Reset(); }
};

// Runs with the process's time zone set to a POSIX rule (no zone database needed).
class TimeZone {
public:
    explicit TimeZone(const char* rule) {
        // Copied before setenv runs, because setenv may invalidate the text getenv points to.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, so the destructor unsets it again instead of leaving an
    // empty value, which is a different setting.
    std::optional<std::string> previous_;
};

Device::TimePoint Utc(int year, unsigned month, unsigned day, int hour, int minute) {
    return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           hours(hour) + minutes(minute);
}

TEST_F(DeviceTest, DesktopDefaultsAndResetRestoresThem) {
    const auto defaults = [] {
        EXPECT_FALSE(Device::IsAndroid());
        EXPECT_EQ(Device::InternetReachability(), Device::Reachability::ViaLocalNetwork);
        EXPECT_EQ(Device::SessionCount(), 0);
        EXPECT_EQ(Device::LastOpenedURL(), "");
        EXPECT_LT(abs(duration_cast<seconds>(Device::Now() - system_clock::now()).count()), 5);
    };
    defaults();
    Device::SetAndroid(true);
    Device::SetInternetReachability(Device::Reachability::NotReachable);
    Device::SetSessionCount(7'000'000'000);
    Device::SetClock([] { return Utc(2020, 1, 1, 12, 0); });
    Device::OpenURL("https://example.org/terms");
    Device::Reset();
    defaults();
}

TEST_F(DeviceTest, OnlyNoNetworkAtAllIsUnreachable) {
    using R = Device::Reachability;
    for (const auto& [reachability, reachable] : {std::pair{R::NotReachable, false}, std::pair{R::ViaCarrierData, true},
                                                  std::pair{R::ViaLocalNetwork, true}}) {
        Device::SetInternetReachability(reachability);
        EXPECT_EQ(Device::IsInternetReachable(), reachable) << static_cast<int>(reachability);
    }
}

struct DateCase {
    const char* zone;
    Device::TimePoint moment;
    Device::CalendarDate expected;
};
void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.zone << " at " << duration_cast<seconds>(c.moment.time_since_epoch()).count() << " s";
}

class DeviceDateTest : public DeviceTest, public ::testing::WithParamInterface<DateCase> {};

// The calendar day follows the device's time zone, across midnight, month and year ends.
TEST_P(DeviceDateTest, LocalDateFollowsTheTimeZone) {
    const DateCase& c = GetParam();
    // Has to outlive both checks below, as its destructor puts the old zone back.
    TimeZone zone(c.zone);
    Device::SetClock([moment = c.moment] { return moment; });
    EXPECT_EQ(Device::LocalDate(), c.expected);
    EXPECT_EQ(Device::LocalDateOf(c.moment), c.expected);
}

// POSIX rules count hours west of UTC, so JST-9 is nine hours ahead: 23:30 on 29 February 2024 is
// 08:30 on 1 March there. EST5 is five hours behind: 02:00 on 1 March is 21:00 on 29 February. The
// last moment lies 60 seconds before the epoch, so its time is negative.
INSTANTIATE_TEST_SUITE_P(Zones, DeviceDateTest,
                         ::testing::Values(DateCase{"UTC0", Utc(2024, 2, 29, 23, 30), {2024, 2, 29}},
                                           DateCase{"JST-9", Utc(2024, 2, 29, 23, 30), {2024, 3, 1}},
                                           DateCase{"EST5", Utc(2024, 3, 1, 2, 0), {2024, 2, 29}},
                                           DateCase{"JST-9", Utc(2023, 12, 31, 15, 0), {2024, 1, 1}},
                                           DateCase{"UTC0", Utc(1969, 12, 31, 23, 59), {1969, 12, 31}}));

} // namespace
