/*
 * Holds the device facts as process-wide state: plain values in atomics, the replaceable clock and
 * the last address behind factsMutex. LocalDate takes its moment from Now, so a replaced clock
 * moves the date too. OpenURL records the address first and then, if the switch and the build
 * allow it, starts a detached browser thread, so its caller doesn't learn whether the browser came
 * up.
 */
#include "platform/device/Device.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include <SDL2/SDL.h>

#include "diagnostics/Log.h"
#include "platform/ServiceThreads.h"

namespace platform {
namespace {

constexpr std::string_view TAG = "Device";

#ifdef __ANDROID__
constexpr bool kAndroid = true;
#else
constexpr bool kAndroid = false;
#endif
constexpr Device::Reachability kDefaultReachability = Device::Reachability::ViaLocalNetwork;

std::atomic<bool> android{kAndroid};
std::atomic<Device::Reachability> reachability{kDefaultReachability};
std::atomic<std::int64_t> sessionCount{0};
std::atomic<bool> browserAllowed{false};

std::mutex factsMutex;
std::shared_ptr<const Device::Clock> replacedClock; // guarded by factsMutex; empty: the system clock
std::string lastOpenedURL; // guarded by factsMutex

// The platform layer's opener: the desktop's browser (no shell, so nothing in the address is
// run), the system's browser on a phone. Off the main thread: the opener may take its time.
void StartBrowser(const std::string& url) {
    // Made on the calling thread and moved into the new one, so that at no time does the thread
    // run without its Work.
    auto working = std::make_shared<ServiceThreads::Work>(ServiceThreads::Process());
    std::thread([url, working = std::move(working)]() mutable {
        if (SDL_OpenURL(url.c_str()) != 0)
            Log::Error(TAG, "Can't open '" + url + "' in the browser: " + SDL_GetError(), nullptr);
        // The lambda holds the last reference, so the Work ends here, after the call and its log
        // line.
        working.reset();
    }).detach();
}

} // namespace

bool Device::IsAndroid() { return android.load(); }

void Device::SetAndroid(bool isAndroid) { android.store(isAndroid); }

Device::Reachability Device::InternetReachability() { return reachability.load(); }

bool Device::IsInternetReachable() { return InternetReachability() != Reachability::NotReachable; }

void Device::SetInternetReachability(Reachability value) { reachability.store(value); }

Device::TimePoint Device::Now() {
    std::shared_ptr<const Clock> replaced;
    {
        std::lock_guard lock(factsMutex);
        // Sharing ownership keeps this clock alive through the call below, even when SetClock or
        // Reset replaces it meanwhile.
        replaced = replacedClock;
    }
    // Called outside the lock, so that a test's clock may itself ask the device.
    return replaced ? (*replaced)() : std::chrono::system_clock::now();
}

void Device::SetClock(Clock replacement) {
    std::lock_guard lock(factsMutex);
    replacedClock = replacement ? std::make_shared<const Clock>(std::move(replacement)) : nullptr;
}

Device::CalendarDate Device::LocalDate() { return LocalDateOf(Now()); }

Device::CalendarDate Device::LocalDateOf(TimePoint moment) {
    // floor rounds toward the past where a cast would round toward zero: half a second before the
    // epoch gives -1, not 0, and so stays on the earlier day.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A moment that can't be converted gives 0-0-0, which equals no real date.
    if (!::localtime_r(&time, &local)) return {};
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int64_t Device::SessionCount() { return sessionCount.load(); }

void Device::SetSessionCount(std::int64_t count) { sessionCount.store(count); }

void Device::OpenURL(const std::string& url) {
    {
        std::lock_guard lock(factsMutex);
        lastOpenedURL = url;
    }
    Log::Debug(TAG, "Open URL '{0}'", url);
    // This tests the build, not the `android` fact, so SetAndroid has no effect on it.
    if (browserAllowed.load() && !kAndroid) StartBrowser(url);
}

std::string Device::LastOpenedURL() {
    std::lock_guard lock(factsMutex);
    return lastOpenedURL;
}

void Device::SetBrowserAllowed(bool allowed) { browserAllowed.store(allowed); }

void Device::Reset() {
    android.store(kAndroid);
    reachability.store(kDefaultReachability);
    sessionCount.store(0);
    browserAllowed.store(false);
    std::lock_guard lock(factsMutex);
    replacedClock.reset();
    lastOpenedURL.clear();
}

} // namespace platform
