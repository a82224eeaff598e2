#pragma once
// The local ad network's banner: created once at a position, loaded after the load delay, shown
// and hidden by its unit id, refreshed every refresh period while it shows, and clicked while it
// has a creative.
//
// Threads: the banner is the network's state and is guarded by the network's lock: every call
// below is made with that lock held. Its callbacks run on the clock and take the lock themselves;
// listeners are called without it.
#include <functional>
#include <mutex>
#include <string>

#include "platform/ads/AdLoadOutcome.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/CallbackClock.h"

namespace platform::ads {

class LocalBanner {
public:
    using Delivery = std::function<void(IAdListener&)>;

    struct Timing {
        double loadSeconds = 1.0;
        double refreshSeconds = 30.0; // 0: the banner loads once
    };

    // `drawLoad` decides how the next load ends and counts it (under the lock); `deliver` calls
    // every listener (without it).
    LocalBanner(std::mutex& networkMutex, CallbackClock& clock, Timing timing, std::function<AdLoadOutcome()> drawLoad,
                std::function<void(const Delivery&)> deliver);
    LocalBanner(const LocalBanner&) = delete;
    LocalBanner& operator=(const LocalBanner&) = delete;

    // Creates the banner and starts its first load; a banner already created stays as it is.
    void Create(const std::string& adUnitId, BannerPosition position);
    // False when no banner was created with that unit id.
    [[nodiscard]] bool Show(const std::string& adUnitId);
    void Hide(const std::string& adUnitId);
    // False when it is not showing a creative.
    [[nodiscard]] bool Click();
    BannerStrip Strip() const { return strip_; }

private:
    void Load();
    void ScheduleRefresh();

    std::mutex& mutex_;
    CallbackClock& clock_;
    const Timing timing_;
    const std::function<AdLoadOutcome()> drawLoad_;
    const std::function<void(const Delivery&)> deliver_;

    BannerStrip strip_;
    bool loading_ = false;
};

} // namespace platform::ads
