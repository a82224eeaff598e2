/*
 * Grants a gift at most once per calendar day by comparing day stamps. DayStamp writes a date as
 * text, ReadStamp turns it back into a pair that sorts by date, and ClaimedOn compares the stored
 * pair with the asked one. Claim relies on that check before it touches the wallet and the store.
 */
#include "shop/FreeGems.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"
#include "shop/Gems.h"

namespace UI {

std::string FreeGems::DayStamp(const platform::Device::CalendarDate& date) {
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    // Keeps the table index within 0 to 11: month 0 is taken as 1 and month 13 as 12.
    const int month = date.month < 1 ? 1 : (date.month > 12 ? 12 : date.month);
    // 1 March 2024 gives 59 + 1 + 1 = 61, the last 1 being the leap day; 31 December 2023 gives
    // 334 + 31 = 365.
    const int dayOfYear = kDaysBefore[month - 1] + date.day + (leap && month > 2 ? 1 : 0);
    return Logging::Format("{0}{1}", date.year, dayOfYear);
}

std::string FreeGems::TodayStamp() { return DayStamp(platform::Device::LocalDate()); }

namespace {

// (year, day of the year) of a stamp, so that days compare in order: as text "20241" (1
// January) would come after "2024100". Years of four digits, as any clock that is right gives.
std::optional<std::pair<int, int>> ReadStamp(std::string_view stamp) {
    constexpr std::size_t kYearDigits = 4;
    if (stamp.size() <= kYearDigits || stamp.size() > kYearDigits + 3) return std::nullopt;
    int year = 0;
    int day = 0;
    const char* end = stamp.data() + stamp.size();
    const auto yearRead = std::from_chars(stamp.data(), stamp.data() + kYearDigits, year);
    const auto dayRead = std::from_chars(stamp.data() + kYearDigits, end, day);
    // Both numbers must use up their characters, and a leading zero in the day is refused, so
    // "2024067" does not pass as a second spelling of "202467".
    if (yearRead.ec != std::errc() || yearRead.ptr != stamp.data() + kYearDigits || dayRead.ec != std::errc() ||
        dayRead.ptr != end || year < 1000 || stamp[kYearDigits] == '0' || day < 1 || day > 366) {
        return std::nullopt;
    }
    return std::pair{year, day};
}

} // namespace

bool FreeGems::ClaimedOn(const std::string& stamp) {
    const std::optional<std::pair<int, int>> day = ReadStamp(stamp);
    if (!day) return true;
    const std::optional<std::pair<int, int>> last = ReadStamp(engine::PlayerPrefs::GetString(Prefs::FREE_GEMS_TOKEN_S, ""));
    // Pairs compare by year first: a stored "2024366" is before "20251", so the gift is open again
    // on 1 January.
    return last && *last >= *day;
}

bool FreeGems::Claim(const std::string& stamp) {
    if (ClaimedOn(stamp)) return false;
    Gems::Add(FREE_GEMS);
    engine::PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, stamp);
    engine::PlayerPrefs::Save();
    return true;
}

} // namespace UI
