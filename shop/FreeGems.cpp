#include "shop/FreeGems.h"

#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"
#include "shop/Gems.h"

namespace UI {

std::string FreeGems::DayStamp(const platform::Device::CalendarDate& date) {
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int month = date.month < 1 ? 1 : (date.month > 12 ? 12 : date.month);
    const int dayOfYear = kDaysBefore[month - 1] + date.day + (leap && month > 2 ? 1 : 0);
    return Logging::Format("{0}{1}", date.year, dayOfYear);
}

std::string FreeGems::TodayStamp() { return DayStamp(platform::Device::LocalDate()); }

bool FreeGems::ClaimedOn(const std::string& stamp) {
    return engine::PlayerPrefs::GetString(Prefs::FREE_GEMS_TOKEN_S, "") == stamp;
}

bool FreeGems::Claim(const std::string& stamp) {
    if (ClaimedOn(stamp)) return false;
    Gems::Add(FREE_GEMS);
    engine::PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, stamp);
    engine::PlayerPrefs::Save();
    return true;
}

} // namespace UI
