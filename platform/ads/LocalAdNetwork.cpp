/*
 * Simulates an ad network on the local machine: loads, displays, clicks and rewards are state
 * changes followed by callbacks that clock_ runs later. Operations take mutex_, change a unit or
 * overlay_ and schedule a lambda, which reaches the listeners through Deliver with mutex_
 * released. A full-screen unit goes from Empty to Loading to Ready, and back to Empty when its
 * load fails or its ad is shown. Loads and shows fail until InitializeSdk has completed, which
 * needs a key from SetSdkKey first. Close, Click and ClickBanner are the player's side, and
 * Overlay and Banner report what is on screen.
 */
#include "platform/ads/LocalAdNetwork.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "diagnostics/Log.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"

namespace platform::ads {
namespace {

// Splits at commas and strips spaces only. "204, -1009,,x" gives 204 and -1009: the empty item is
// passed over silently, and "x" is logged and left out.
std::vector<int> ParseCodes(std::string_view text) {
    std::vector<int> codes;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.empty()) continue;
        int code = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), code);
        // Checking `end` as well rejects an item that only starts with a number, such as "204a".
        if (error != std::errc() || end != item.data() + item.size()) {
            Log::Error(LocalAdNetwork::TAG, Logging::Format("Can't read ad failure code '{0}' of setting '{1}'", item,
                                                            LocalAdNetwork::FAILURE_CODES));
            continue;
        }
        codes.push_back(code);
    }
    return codes;
}

const char* Name(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Banner: return "banner";
    }
    return "?";
}

} // namespace

LocalAdNetwork::Options LocalAdNetwork::Options::FromSettings(const Settings& settings) {
    Options o;
    o.initSeconds = std::max(0.0f, settings.GetFloat(INIT_SECONDS, static_cast<float>(o.initSeconds)));
    o.loadSeconds = std::max(0.0f, settings.GetFloat(LOAD_SECONDS, static_cast<float>(o.loadSeconds)));
    o.fillRate = std::clamp(settings.GetFloat(FILL_RATE, static_cast<float>(o.fillRate)), 0.0f, 1.0f);
    if (settings.Has(FAILURE_CODES)) {
        std::vector<int> codes = ParseCodes(settings.GetString(FAILURE_CODES));
        // A list without one readable code leaves the default codes in place.
        if (!codes.empty()) o.failureCodes = std::move(codes);
    }
    o.interstitialCloseAfter =
        std::max(0.0f, settings.GetFloat(INTERSTITIAL_CLOSE_AFTER, static_cast<float>(o.interstitialCloseAfter)));
    o.rewardedSeconds = std::max(0.0f, settings.GetFloat(REWARDED_SECONDS, static_cast<float>(o.rewardedSeconds)));
    o.bannerRefreshSeconds =
        std::max(0.0f, settings.GetFloat(BANNER_REFRESH_SECONDS, static_cast<float>(o.bannerRefreshSeconds)));
    return o;
}

// For a caller that drives the network by hand. With no delay on initialisation and loads, their
// callbacks are due at the next Pump; the interstitial's close delay and the video's length keep
// their defaults, so those still need AdvanceTime.
LocalAdNetwork::Options LocalAdNetwork::Options::Manual() {
    Options o;
    o.initSeconds = 0.0;
    o.loadSeconds = 0.0;
    o.fillRate = 1.0;
    o.bannerRefreshSeconds = 0.0;
    o.ownThread = false;
    // Any seed but 0 makes the draws repeatable; 0 asks the constructor for a random one.
    o.seed = 1;
    return o;
}

// The clock's initialiser reads options_, and the banner is handed mutex_ and clock_, so the
// members must be declared in that order. Of the banner's two functions, the first takes no lock
// and relies on mutex_ being held already, while the second goes to Deliver, which takes mutex_
// itself.
LocalAdNetwork::LocalAdNetwork(Options options)
    : options_(std::move(options)), clock_(options_.ownThread),
      banner_(
          mutex_, clock_, {options_.loadSeconds, options_.bannerRefreshSeconds},
          [this] {
              ++bannerUnit_.loadRequests;
              return NextOutcomeLocked(bannerUnit_);
          },
          [this](const Delivery& delivery) { Deliver(delivery); }) {
    fillDraws_.seed(options_.seed != 0 ? options_.seed : std::random_device{}());
}

// The callbacks use everything else: the clock stops first.
LocalAdNetwork::~LocalAdNetwork() { clock_.Stop(); }

// ---------------------------------------------------------------------------------------------
// Clock and delivery

double LocalAdNetwork::Now() const { return clock_.Now(); }

// Makes callbacks due but runs none on this thread; in manual mode they wait for Pump.
void LocalAdNetwork::AdvanceTime(double seconds) { clock_.Advance(seconds); }

std::size_t LocalAdNetwork::Pump() { return clock_.Pump(); }

std::size_t LocalAdNetwork::PendingCallbacks() const { return clock_.Pending(); }

// Works on a copy of the list, so that listeners run without mutex_ and may call the network's
// operations or change the list from inside a callback.
void LocalAdNetwork::Deliver(const Delivery& delivery) {
    std::vector<IAdListener*> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners = listeners_;
    }
    for (IAdListener* listener : listeners) delivery(*listener);
}

void LocalAdNetwork::AddListener(IAdListener& listener) {
    std::lock_guard lock(mutex_);
    // Adding a listener twice has no effect, so it gets each callback once and a single removal is
    // enough.
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void LocalAdNetwork::RemoveListener(IAdListener& listener) {
    // Waits for a callback in flight, so that the listener may go away once this returns.
    const auto delivering = clock_.HoldDelivery();
    // Taken after the delivery lock, the order a running callback takes them in. The other way
    // round, this thread and the callback's could wait for each other for ever.
    std::lock_guard lock(mutex_);
    std::erase(listeners_, &listener);
}

// ---------------------------------------------------------------------------------------------
// Initialisation and consent

bool LocalAdNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void LocalAdNetwork::SetSdkKey(std::string key) {
    std::lock_guard lock(mutex_);
    sdkKey_ = std::move(key);
}

std::string LocalAdNetwork::SdkKey() const {
    std::lock_guard lock(mutex_);
    return sdkKey_;
}

// Callers that arrive while initialisation is under way join initCallbacks_ and are answered
// together with the first. Without a key nothing is scheduled, but the callback stays in the list,
// and a later call made with a key set will run it.
void LocalAdNetwork::InitializeSdk(std::function<void()> onInitialized) {
    std::lock_guard lock(mutex_);
    if (initialized_) {
        if (onInitialized) clock_.Schedule(0.0, std::move(onInitialized));
        return;
    }
    if (onInitialized) initCallbacks_.push_back(std::move(onInitialized));
    if (initializing_) return;
    if (sdkKey_.empty()) {
        Log::Error(TAG, "Can't initialise the ad network: no SDK key was set");
        return;
    }
    initializing_ = true;
    clock_.Schedule(options_.initSeconds, [this] {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard inner(mutex_);
            initialized_ = true;
            initializing_ = false;
            // Taking the list out under the lock gives each callback one run and lets them run
            // unlocked. As initialized_ is already true, a callback may start loading ads straight
            // away.
            callbacks.swap(initCallbacks_);
        }
        Log::Debug(TAG, "Ad network initialised");
        for (auto& callback : callbacks) callback();
    });
}

void LocalAdNetwork::SetHasUserConsent(bool consent) {
    std::lock_guard lock(mutex_);
    consent_ = consent;
}

bool LocalAdNetwork::HasUserConsent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

// ---------------------------------------------------------------------------------------------
// Full-screen units

LocalAdNetwork::Unit& LocalAdNetwork::UnitOf(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial: return interstitial_;
    case AdFormat::Rewarded: return rewarded_;
    case AdFormat::Banner: break;
    }
    // The banner's Unit serves for its script and its count of load requests; the banner itself is
    // kept by banner_.
    return bannerUnit_;
}

const LocalAdNetwork::Unit& LocalAdNetwork::UnitOf(AdFormat format) const {
    // The cast is sound because UnitOf only picks a member and changes nothing.
    return const_cast<LocalAdNetwork*>(this)->UnitOf(format);
}

void LocalAdNetwork::ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes) {
    std::lock_guard lock(mutex_);
    Unit& unit = UnitOf(format);
    // Added behind outcomes still waiting; each load that gets as far as the script uses up one,
    // from the front.
    unit.script.insert(unit.script.end(), outcomes.begin(), outcomes.end());
}

void LocalAdNetwork::ScriptDisplayFailure(AdFormat format, int errorCode) {
    std::lock_guard lock(mutex_);
    // Stays set until a Show that would otherwise succeed uses it up; a second call before then
    // replaces the code.
    UnitOf(format).displayFailure = errorCode;
}

int LocalAdNetwork::LoadRequests(AdFormat format) const {
    std::lock_guard lock(mutex_);
    return UnitOf(format).loadRequests;
}

// Decides how a load ends, with mutex_ held by the caller: first the connection, then the script,
// then the fill rate.
LocalAdNetwork::LoadOutcome LocalAdNetwork::NextOutcomeLocked(Unit& unit) {
    // Checked before the script, so a load made offline leaves the scripted outcomes for later
    // ones.
    if (!Device::IsInternetReachable()) return LoadOutcome::Fail(ErrorCode::NoNetwork);
    if (!unit.script.empty()) {
        const LoadOutcome outcome = unit.script.front();
        unit.script.pop_front();
        return outcome;
    }
    // Rates of 0 and 1 are settled without a draw. At 0.7, a draw of 0.42 fills and one of 0.85
    // fails.
    const bool fill = options_.fillRate >= 1.0 ||
                      (options_.fillRate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(fillDraws_) < options_.fillRate);
    if (fill) return LoadOutcome::Fill();
    // Failures go through the list in turn and start over: with codes 204 and -1009 they
    // alternate. The position is shared by all units, so one unit's failure moves the next unit's
    // code on.
    const int code = options_.failureCodes.empty()
                         ? ErrorCode::NoFill
                         : options_.failureCodes[nextFailureCode_++ % options_.failureCodes.size()];
    return LoadOutcome::Fail(code);
}

// Starts a load for the format's single unit; the ad unit id is not checked, only passed back in
// the callbacks.
void LocalAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
    std::lock_guard lock(mutex_);
    Unit& unit = UnitOf(format);
    // Counts requests, including those refused or ignored below.
    ++unit.loadRequests;
    if (!initialized_) {
        Log::Error(TAG, Logging::Format("Can't load {0} ad {1}: the ad network is not initialised", Name(format), adUnitId));
        // The id 0 tells FinishLoad that no load was started, so it reports the failure and leaves
        // the unit's state alone.
        clock_.Schedule(0.0, [this, format, adUnitId] {
            FinishLoad(format, adUnitId, 0, LoadOutcome::Fail(ErrorCode::NotInitialized));
        });
        return;
    }
    // An ignored request gets no callback of its own; the load under way or the ad already waiting
    // answers for it.
    if (unit.state != UnitState::Empty) return; // one ad per unit, one load at a time
    unit.state = UnitState::Loading;
    unit.loadId = nextLoadId_++;
    // The outcome is settled now, not when the delay is over, so losing the connection in between
    // doesn't change it.
    const LoadOutcome outcome = NextOutcomeLocked(unit);
    clock_.Schedule(options_.loadSeconds, [this, format, adUnitId, id = unit.loadId, outcome] {
        FinishLoad(format, adUnitId, id, outcome);
    });
}

void LocalAdNetwork::FinishLoad(AdFormat format, const std::string& adUnitId, std::uint64_t loadId,
                                LoadOutcome outcome) {
    {
        std::lock_guard lock(mutex_);
        Unit& unit = UnitOf(format);
        if (loadId != 0) {
            // Only the load that the unit is still waiting for may change its state; a stale one
            // ends here without telling the listeners.
            if (unit.loadId != loadId || unit.state != UnitState::Loading) return;
            unit.state = outcome.fill ? UnitState::Ready : UnitState::Empty;
        }
    }
    const bool interstitial = format == AdFormat::Interstitial;
    if (outcome.fill) {
        // Capturing by reference is fine here, since Deliver calls the listeners before it
        // returns.
        Deliver([&](IAdListener& l) {
            if (interstitial) l.OnInterstitialLoaded(adUnitId);
            else l.OnRewardedLoaded(adUnitId);
        });
    } else {
        Deliver([&](IAdListener& l) {
            if (interstitial) l.OnInterstitialLoadFailed(adUnitId, outcome.errorCode);
            else l.OnRewardedLoadFailed(adUnitId, outcome.errorCode);
        });
    }
}

void LocalAdNetwork::LoadInterstitial(const std::string& adUnitId) { Load(AdFormat::Interstitial, adUnitId); }
void LocalAdNetwork::LoadRewardedAd(const std::string& adUnitId) { Load(AdFormat::Rewarded, adUnitId); }

bool LocalAdNetwork::IsInterstitialReady(const std::string&) const {
    std::lock_guard lock(mutex_);
    return interstitial_.state == UnitState::Ready;
}

bool LocalAdNetwork::IsRewardedAdReady(const std::string&) const {
    std::lock_guard lock(mutex_);
    return rewarded_.state == UnitState::Ready;
}

// Puts a ready ad on screen or reports why it can't, in both cases through a callback. The checks
// run in order and the first that applies gives the code: an empty unit is NotReady even while
// another ad is showing.
void LocalAdNetwork::Show(AdFormat format, const std::string& adUnitId, const std::string& placement) {
    std::lock_guard lock(mutex_);
    Unit& unit = UnitOf(format);
    const bool interstitial = format == AdFormat::Interstitial;
    std::optional<int> failure;
    if (!initialized_) failure = ErrorCode::NotInitialized;
    else if (unit.state != UnitState::Ready) failure = ErrorCode::NotReady;
    else if (overlay_.visible) failure = ErrorCode::AlreadyShowing;
    else if (unit.displayFailure) {
        // Takes the scripted failure and clears it, so the next display works again. The other
        // failures leave the unit as it was: an ad refused with AlreadyShowing stays ready for
        // later.
        failure = std::exchange(unit.displayFailure, std::nullopt);
        unit.state = UnitState::Empty; // a creative that failed to play is spent
    }
    if (failure) {
        // Runs after this call has returned, so it holds its own copies of the id and the code.
        clock_.Schedule(0.0, [this, interstitial, adUnitId, code = *failure] {
            Deliver([&](IAdListener& l) {
                if (interstitial) l.OnInterstitialDisplayFailed(adUnitId, code);
                else l.OnRewardedDisplayFailed(adUnitId, code);
            });
        });
        return;
    }
    // The ad is spent as soon as it is shown, so the next one may be loaded while this one is
    // still on screen.
    unit.state = UnitState::Empty;
    overlay_ = AdOverlay{};
    overlay_.visible = true;
    overlay_.format = format;
    overlay_.adUnitId = adUnitId;
    overlay_.placement = placement;
    overlay_.length = interstitial ? 0.0 : options_.rewardedSeconds;
    overlayShownAt_ = clock_.Now();
    const std::uint64_t show = ++showId_;
    // Scheduled ahead of the reward, so listeners hear of the display first even when the video's
    // length is 0.
    clock_.Schedule(0.0, [this, interstitial, adUnitId] {
        Deliver([&](IAdListener& l) {
            if (interstitial) l.OnInterstitialDisplayed(adUnitId);
            else l.OnRewardedDisplayed(adUnitId);
        });
    });
    if (!interstitial) {
        // Names the show whose reward is still to come; 0 means none. If show 1 is closed early
        // and show 2 begins, the reward callback of show 1 finds 2 here and gives nothing.
        pendingRewardShow_ = show;
        clock_.Schedule(options_.rewardedSeconds, [this, show, adUnitId] {
            {
                std::lock_guard inner(mutex_);
                if (pendingRewardShow_ != show) return; // closed before the end
                pendingRewardShow_ = 0;
            }
            const AdReward reward{"reward", 1};
            Deliver([&](IAdListener& l) { l.OnRewardedReceivedReward(adUnitId, reward); });
        });
    }
}

void LocalAdNetwork::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
    Show(AdFormat::Interstitial, adUnitId, placement);
}

void LocalAdNetwork::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
    Show(AdFormat::Rewarded, adUnitId, placement);
}

// ---------------------------------------------------------------------------------------------
// The player

AdOverlay LocalAdNetwork::Overlay() const {
    std::lock_guard lock(mutex_);
    // The times and flags are worked out on the copy at each call; overlay_ itself keeps only what
    // Show and Click put there.
    AdOverlay view = overlay_;
    if (view.visible) {
        view.secondsShown = clock_.Now() - overlayShownAt_;
        if (view.format == AdFormat::Interstitial) {
            view.canClose = view.secondsShown >= options_.interstitialCloseAfter;
        } else {
            // A video may be closed at any time, at the cost of its reward: 12 seconds into one of
            // 30, canClose is true and watchedToEnd false.
            view.canClose = true;
            view.watchedToEnd = view.secondsShown >= view.length;
        }
    }
    return view;
}

// Returns false, with nothing changed, when no ad is on screen or an interstitial may not be
// closed yet.
bool LocalAdNetwork::Close() {
    std::lock_guard lock(mutex_);
    if (!overlay_.visible) return false;
    const double shown = clock_.Now() - overlayShownAt_;
    const bool interstitial = overlay_.format == AdFormat::Interstitial;
    if (interstitial && shown < options_.interstitialCloseAfter) return false;
    // A video that reached its end keeps its reward, which is due before this close.
    if (!interstitial && shown < overlay_.length) pendingRewardShow_ = 0;
    const std::string adUnitId = overlay_.adUnitId;
    // Cleared before the hidden callback is scheduled, so a listener may show the next ad from
    // inside it. The id was copied first because this wipes it.
    overlay_ = AdOverlay{};
    clock_.Schedule(0.0, [this, interstitial, adUnitId] {
        Deliver([&](IAdListener& l) {
            if (interstitial) l.OnInterstitialHidden(adUnitId);
            else l.OnRewardedHidden(adUnitId);
        });
    });
    return true;
}

// The ad stays on screen after a click, and a further click is reported again.
bool LocalAdNetwork::Click() {
    std::lock_guard lock(mutex_);
    if (!overlay_.visible) return false;
    overlay_.clicked = true;
    const bool interstitial = overlay_.format == AdFormat::Interstitial;
    clock_.Schedule(0.0, [this, interstitial, adUnitId = overlay_.adUnitId] {
        Deliver([&](IAdListener& l) {
            if (interstitial) l.OnInterstitialClicked(adUnitId);
            else l.OnRewardedClicked(adUnitId);
        });
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Banner

void LocalAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    std::lock_guard lock(mutex_);
    if (!initialized_) {
        Log::Error(TAG, Logging::Format("Can't create banner {0}: the ad network is not initialised", adUnitId));
        // Unlike a failed load, this is only logged; listeners get no callback.
        return;
    }
    banner_.Create(adUnitId, position);
}

void LocalAdNetwork::ShowBanner(const std::string& adUnitId) {
    std::lock_guard lock(mutex_);
    // A banner has to be created before it can be shown; here too the log is the only report.
    if (!banner_.Show(adUnitId)) Log::Error(TAG, Logging::Format("Can't show banner {0}: it was not created", adUnitId));
}

void LocalAdNetwork::HideBanner(const std::string& adUnitId) {
    std::lock_guard lock(mutex_);
    banner_.Hide(adUnitId);
}

bool LocalAdNetwork::ClickBanner() {
    std::lock_guard lock(mutex_);
    return banner_.Click();
}

BannerStrip LocalAdNetwork::Banner() const {
    std::lock_guard lock(mutex_);
    return banner_.Strip();
}

} // namespace platform::ads
