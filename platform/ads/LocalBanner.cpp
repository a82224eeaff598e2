/*
 * Runs the banner as a chain of clock callbacks: Create starts a load, the load's end tells the
 * listeners and schedules a refresh, and the refresh loads again or puts itself off. Callers hold
 * the network's lock; the callbacks take it themselves and release it before calling listeners.
 */
#include "platform/ads/LocalBanner.h"

#include <utility>

namespace platform::ads {

LocalBanner::LocalBanner(std::mutex& networkMutex, CallbackClock& clock, Timing timing,
                         std::function<AdLoadOutcome()> drawLoad, std::function<void(const Delivery&)> deliver)
    : mutex_(networkMutex), clock_(clock), timing_(timing), drawLoad_(std::move(drawLoad)), deliver_(std::move(deliver)) {}

void LocalBanner::Create(const std::string& adUnitId, BannerPosition position) {
    if (strip_.created) return;
    strip_ = BannerStrip{};
    strip_.created = true;
    strip_.adUnitId = adUnitId;
    strip_.position = position;
    Load();
}

void LocalBanner::Load() {
    if (loading_) return;
    loading_ = true;
    const AdLoadOutcome outcome = drawLoad_();
    clock_.Schedule(timing_.loadSeconds, [this, outcome] {
        std::string adUnitId;
        {
            std::lock_guard inner(mutex_);
            loading_ = false;
            // A load that doesn't fill leaves an earlier creative in place, and the refresh is
            // scheduled either way.
            if (outcome.fill) strip_.loaded = true;
            adUnitId = strip_.adUnitId;
        }
        deliver_([&](IAdListener& l) {
            if (outcome.fill) l.OnBannerAdLoaded(adUnitId);
            else l.OnBannerAdLoadFailed(adUnitId, outcome.errorCode);
        });
        std::lock_guard inner(mutex_);
        ScheduleRefresh();
    });
}

// With a 30 second refresh, a load that ended at 1 is followed by a look at 31; if the banner is
// hidden then, the next look is at 61, even when it shows again at 32.
void LocalBanner::ScheduleRefresh() {
    if (timing_.refreshSeconds <= 0.0) return;
    clock_.Schedule(timing_.refreshSeconds, [this] {
        std::lock_guard lock(mutex_);
        // A hidden banner keeps its creative and refreshes once it shows again.
        if (strip_.visible) Load();
        else ScheduleRefresh();
    });
}

bool LocalBanner::Show(const std::string& adUnitId) {
    if (!strip_.created || strip_.adUnitId != adUnitId) return false;
    strip_.visible = true;
    return true;
}

void LocalBanner::Hide(const std::string& adUnitId) {
    if (strip_.created && strip_.adUnitId == adUnitId) strip_.visible = false;
}

bool LocalBanner::Click() {
    if (!strip_.visible || !strip_.loaded) return false;
    // Goes through the clock even with no delay, because this call holds the lock and listeners
    // must run without it.
    clock_.Schedule(0.0, [this, adUnitId = strip_.adUnitId] {
        deliver_([&](IAdListener& l) { l.OnBannerAdClicked(adUnitId); });
    });
    return true;
}

} // namespace platform::ads
