#pragma once
// Facts about the device the game runs on, read by the game and set by the app at start and by
// tests: which platform this is, whether the internet can be reached, the local clock, how many
// times the game has been started, and opening a web page in the browser.
//
// All static and safe from any thread. Reset() puts every fact back to the platform's default.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class Device {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    enum class Reachability {
        NotReachable,
        ViaCarrierData,
        ViaLocalNetwork
    };

    struct CalendarDate {
        int year = 0;
        int month = 0; // 1-12
        int day = 0; // 1-31
        bool operator==(const CalendarDate&) const = default;
    };

    // Platform identity: true on an Android build.
    static bool IsAndroid();
    static void SetAndroid(bool android);

    // Desktop assumes the local network reaches the internet unless told otherwise.
    static Reachability InternetReachability();
    static bool IsInternetReachable(); // by carrier data or by local network
    static void SetInternetReachability(Reachability reachability);

    // The local clock; a replaced clock serves every caller until Reset or SetClock({}).
    static TimePoint Now();
    static void SetClock(Clock clock);
    // The calendar date in the device's time zone, of now or of a given moment.
    static CalendarDate LocalDate();
    static CalendarDate LocalDateOf(TimePoint moment);

    // The running count of the game's sessions on this device, set by the app at start.
    static std::int64_t SessionCount();
    static void SetSessionCount(std::int64_t count);

    // Records the address; the desktop browser is started only when allowed (off by default,
    // so tests and headless runs never open one).
    static void OpenURL(const std::string& url);
    static std::string LastOpenedURL();
    static void SetBrowserAllowed(bool allowed);

    static void Reset();
};

} // namespace platform
