/*
 * Drives the ads manager against a local ad network and checks what it requests, shows, reports to
 * analytics and raises as events. Network callbacks are delivered by Pump, so a test can look at
 * the state before and after one arrives. Three times move independently: engine steps carry the
 * load retries, the test clock carries the pause between interstitials, and the network's own time
 * carries initialisation, banner refreshes and ad playback. Most full-screen tests start the
 * manager, fill the units, show, pump, let the ad play and close it. Taking the analytics log
 * empties it, which keeps set-up events out of later checks.
 */
#include <cmath>

#include "ads/AdsManager.h"
#include "ads/AdsTestSupport.h"
#include "engine/Scene.h"

using namespace adstest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Counts the manager's three events.
struct EventCounts {
    // The handlers capture `this`, so the object has to stay where it was built for as long as it
    // is subscribed.
    explicit EventCounts(AdsManager& manager)
        : shown(engine::Subscribe(manager.OnAdsShown, [this](const void*, const AdsEventArgs&) { ++shownCount; })),
          hidden(engine::Subscribe(manager.OnAdsHidden, [this](const void*, const AdsEventArgs&) { ++hiddenCount; })),
          earned(engine::Subscribe(manager.OnAdsRewardEarned,
                                   [this](const void* sender, const AdsEventArgs&) {
                                       ++earnedCount;
                                       lastSender = sender;
                                   })) {}
    // Declared before the subscriptions: members are destroyed in reverse order, so the counters
    // outlive the handlers that write to them.
    std::atomic<int> shownCount{0}, hiddenCount{0}, earnedCount{0};
    std::atomic<const void*> lastSender{nullptr};
    engine::Subscription shown, hidden, earned;
};

} // namespace

TEST_F(AdsTest, TheFirstManagerIsLiveForTheRunAndASecondOneChangesNothing) {
    engine::SceneManager::Register("Intro", [](engine::Scene&) {});
    // This scene brings a second manager along, which is how the test produces the duplicate once
    // the first one is live.
    engine::SceneManager::Register("MainScene", [](engine::Scene&) {
        engine::GameObject::Create("Ads again").AddComponent<AdsManager>();
    });
    engine::SceneManager::LoadScene("Intro");
    Frame();
    AdsManager& first = StartAds();
    // A reference to a destroyed component could not be tested, so the check after the scene
    // change goes through this handle.
    const engine::Ref<AdsManager> live(first);
    EXPECT_EQ(AdsManager::Instance(), &first);

    // Initialised with the account key; the banner is made at the bottom centre, not shown.
    EXPECT_TRUE(network->IsInitialized());
    EXPECT_EQ(network->SdkKey(), AdsManager::SDK_KEY());
    const platform::ads::BannerStrip banner = network->Banner();
    EXPECT_TRUE(banner.created);
    EXPECT_FALSE(banner.visible);
    EXPECT_EQ(banner.adUnitId, AdsManager::BANNER_ADUNIT_ID());
    EXPECT_EQ(banner.position, platform::ads::BannerPosition::BottomCenter);
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 0) << "loading waits for consent or a request";

    engine::SceneManager::LoadScene("MainScene");
    Frames(2);
    ASSERT_TRUE(live) << "the manager survives scene loads";
    EXPECT_EQ(AdsManager::Instance(), &first);

    // Only the first one listens: one display raises one event.
    EventCounts counts(first);
    FillUnits();
    ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    network->Pump();
    EXPECT_EQ(counts.shownCount, 1);
}

// The first request finds no ad, returns false and starts a load; the pump delivers that ad, so
// the second request succeeds. No full-screen ad has closed yet, so pacing plays no part.
TEST_F(AdsTest, InterstitialRequestsReportAvailabilityAndLoadWhenNothingIsReady) {
    StartAds();
    EXPECT_FALSE(AdsManager::ShowInterstitialAds("replay"));
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 1);
    network->Pump();

    EXPECT_TRUE(AdsManager::ShowInterstitialAds("selector"));
    EXPECT_TRUE(network->Overlay().visible);
    EXPECT_EQ(network->Overlay().placement, "selector");
    EXPECT_EQ(AdsManager::inter_placement(), "selector");

    const auto available = analytics.Named("video_ads_available");
    ASSERT_EQ(available.size(), 2u);
    EXPECT_EQ(available[0].Result(), "not_available");
    EXPECT_EQ(available[1].Result(), "success");
    // Parameters go out in this order, the connection as a boolean.
    std::vector<std::string> keys;
    for (const auto& [key, value] : available[1].params) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("ad_type", "placement", "result", "connection"));
    EXPECT_EQ(available[1].Text("ad_type"), "interstitial");
    EXPECT_EQ(available[1].Text("connection"), "True");
}

// Differs from the interstitial request above, which starts a load itself when it comes up empty.
TEST_F(AdsTest, RewardedRequestWithoutAnAdReportsNotAvailableAndLoadsNothing) {
    StartAds();
    EXPECT_FALSE(AdsManager::ShowRewardedAds("revive"));
    EXPECT_FALSE(AdsManager::IsRewardedReady());
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 0);
    EXPECT_THAT(analytics.Summary("video_ads_available"), ElementsAre("rewarded/revive/not_available"));
}

TEST_F(AdsTest, RequestsBeforeTheNetworkIsInitialisedRestartItAndReportNothing) {
    LocalAdNetwork::Options slow = LocalAdNetwork::Options::Manual();
    slow.initSeconds = 3.0;
    // Has to come before StartAds, so that the manager starts on the slow network and not on the
    // one SetUp installed.
    InstallNetwork(slow);
    StartAds();
    EXPECT_FALSE(AdsManager::ShowInterstitialAds("replay"));
    EXPECT_FALSE(AdsManager::ShowRewardedAds("revive"));
    AdsManager::ShowBanner("selector");
    EXPECT_THAT(analytics.Take(), IsEmpty());

    // No network time has passed since the start, so 3.0 seconds complete the initialisation even
    // if the requests above began it anew.
    Watch(3.0);
    ASSERT_TRUE(network->IsInitialized());
    EXPECT_TRUE(network->Banner().created);
    EXPECT_FALSE(network->Banner().visible) << "a banner asked for too early waits for the next request";
}

TEST_F(AdsTest, AnEmptyBannerPlacementRecordsSelectorAndEachBannerLoadIsReported) {
    // StartAds is not used here because it discards the start-up analytics, and the banner event
    // checked below is one of them.
    engine::GameObject::Create("Ads").AddComponent<AdsManager>();
    network->Pump();
    EXPECT_THAT(analytics.Summary("video_ads_watch"), ElementsAre("banner//watched"))
        << "the banner loads once made, before any placement was asked for";
    analytics.Take();

    AdsManager::ShowBanner("");
    EXPECT_EQ(AdsManager::banner_placement(), "selector");
    AdsManager::ShowBanner("shop");
    EXPECT_EQ(AdsManager::banner_placement(), "shop");
    // Called after "shop" on purpose: a call without a placement goes back to "selector" and does
    // not keep the last one.
    AdsManager::ShowBanner();
    EXPECT_EQ(AdsManager::banner_placement(), "selector");
    EXPECT_TRUE(network->Banner().visible);
    AdsManager::HideBanner();
    EXPECT_FALSE(network->Banner().visible);
}

TEST_F(AdsTest, BannerRefreshesWhileShownAreReportedAsWatched) {
    LocalAdNetwork::Options refreshing = LocalAdNetwork::Options::Manual();
    refreshing.bannerRefreshSeconds = 30.0;
    InstallNetwork(refreshing);
    StartAds();
    AdsManager::ShowBanner("selector");
    analytics.Take();
    // One refresh falls due every 30 s, so two steps of 30 s give the two events expected below.
    // The event of the first banner load was already taken.
    Watch(30.0);
    Watch(30.0);
    EXPECT_THAT(analytics.Summary("video_ads_watch"), ElementsAre("banner/selector/watched", "banner/selector/watched"));
    EXPECT_TRUE(network->ClickBanner());
    network->Pump();
    EXPECT_THAT(analytics.Summary("video_ads_watch"), ::testing::SizeIs(2)) << "a banner click is only logged";
}

// ---------------------------------------------------------------------------------------------
// Pacing

struct PacingCase {
    // One row of the pacing table. `secondsAfter` is counted on the device clock, and `shown` is
    // both the expected return value and the expected visibility of the overlay.
    const char* name;
    AdFormat closed; // the full-screen ad that closed last
    int secondsAfter;
    bool shown;
};

// GoogleTest calls this to describe a parameter in its messages; without it a struct like this one
// is printed as raw bytes.
void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class InterstitialPacing : public AdsTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(InterstitialPacing, HoldsInterstitialsBackForFortySecondsAfterAnyFullScreenAd) {
    const PacingCase& c = GetParam();
    StartAds();
    FillUnits();
    // An interstitial refuses to close during its first 5 seconds, so it has to play that long; a
    // rewarded ad can be closed straight away. Watch moves only the network's time, so the device
    // clock reads the same at show and at close.
    if (c.closed == AdFormat::Interstitial) {
        ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
        network->Pump();
        Watch(5.0);
    } else {
        ASSERT_TRUE(AdsManager::ShowRewardedAds("revive"));
        network->Pump();
    }
    Close();
    // -1 stands for no full-screen ad so far in this run.
    ASSERT_NE(AdsManager::interstitialLastShown(), -1);
    // With an ad known to be ready, a refusal below can only come from pacing, and the reported
    // result is "interstitial_timeout" instead of "not_available".
    ASSERT_TRUE(network->IsInterstitialReady(AdsManager::INTER_ADUNIT_ID())) << "reloaded after closing";
    analytics.Take();

    clock.Advance(std::chrono::seconds(c.secondsAfter));
    EXPECT_EQ(AdsManager::ShowInterstitialAds("selector"), c.shown);
    EXPECT_EQ(network->Overlay().visible, c.shown);
    EXPECT_THAT(analytics.Summary("video_ads_available"),
                ElementsAre(std::string("interstitial/selector/") + (c.shown ? "success" : "interstitial_timeout")));
}

// The rows sit on both sides of the limit: exactly 40 s is still too early and 41 s is enough,
// whichever format closed last. The names become part of the test names, so they hold letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Ads, InterstitialPacing,
                         ::testing::Values(PacingCase{"AfterInterstitial39s", AdFormat::Interstitial, 39, false},
                                           PacingCase{"AfterInterstitial40s", AdFormat::Interstitial, 40, false},
                                           PacingCase{"AfterInterstitial41s", AdFormat::Interstitial, 41, true},
                                           PacingCase{"AfterRewarded40s", AdFormat::Rewarded, 40, false},
                                           PacingCase{"AfterRewarded41s", AdFormat::Rewarded, 41, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsTest, TheFirstInterstitialOfARunIsNeverHeldBackAndATurnedBackClockDoesNotBlockForGood) {
    StartAds();
    FillUnits();
    EXPECT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    network->Pump();
    Watch(5.0);
    Close();

    // The time since the last ad is now minus 86,400 seconds, which is below 40, yet the request
    // has to succeed. A plain "less than 40" comparison would block interstitials for a whole day.
    clock.Advance(std::chrono::hours(-24));
    EXPECT_TRUE(AdsManager::ShowInterstitialAds("replay"));
}

// ---------------------------------------------------------------------------------------------
// Load back-off

namespace platform::ads {
// GoogleTest finds PrintTo through the namespace of the argument's type, which is why this one is
// placed in platform::ads.
void PrintTo(AdFormat format, std::ostream* os) { *os << (format == AdFormat::Interstitial ? "Interstitial" : "Rewarded"); }
} // namespace platform::ads

// Runs the same back-off checks on both ad formats; the helpers pick the matching load call and
// retry counter from the test parameter.
class LoadBackOff : public AdsTest, public ::testing::WithParamInterface<AdFormat> {
protected:
    void Load() {
        if (GetParam() == AdFormat::Interstitial) AdsManager::LoadInterstitial();
        else AdsManager::LoadRewarded();
    }
    int Attempts(const AdsManager& m) const {
        return GetParam() == AdFormat::Interstitial ? m.interstitialRetryAttempt.load() : m.rewardedRetryAttempt.load();
    }
    // Game seconds between consecutive load requests over `frames` frames, less the frame the
    // retry takes to reach the main thread.
    std::vector<double> Gaps(int frames) {
        std::vector<double> gaps;
        // Starts from the current count, so the load made before the call is not reported as a gap
        // but serves as the start of the first one.
        int seen = network->LoadRequests(GetParam());
        double last = engine.time().time;
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
            if (network->LoadRequests(GetParam()) != seen) {
                seen = network->LoadRequests(GetParam());
                // With frames of 0.5 s, a failure delivered at time 0 reaches the main thread at
                // 0.5 and its 2 s wait ends at 2.5; less one frame, the gap is 2.
                gaps.push_back(engine.time().time - last - kFrame);
                last = engine.time().time;
            }
            // Delivers the outcome of a request seen in this frame, so a failure starts the next
            // wait from the same moment that `last` holds.
            network->Pump();
        }
        return gaps;
    }
};

TEST_P(LoadBackOff, FailedLoadsWaitTwoToSixtyFourSecondsAndOneSuccessStartsOver) {
    AdsManager& manager = StartAds();
    // Load() below uses up the first outcome and the retries use the other seven. The sixth
    // failure carries its own code and still follows the same schedule.
    network->ScriptLoads(GetParam(), {Outcome::Fail(), Outcome::Fail(), Outcome::Fail(), Outcome::Fail(),
                                      Outcome::Fail(), Outcome::Fail(-1009), Outcome::Fail(), Outcome::Fill()});
    Load();
    network->Pump();
    EXPECT_EQ(Attempts(manager), 1);
    // Seven failures, then the eighth load fills.
    EXPECT_THAT(Gaps(2 * (2 + 4 + 8 + 16 + 32 + 64 + 64) + 20), ElementsAre(2, 4, 8, 16, 32, 64, 64));
    EXPECT_EQ(Attempts(manager), 0);

    // After the success the next failure waits 2 s again.
    network->ScriptLoads(GetParam(), {Outcome::Fail()});
    if (GetParam() == AdFormat::Interstitial) {
        ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
        network->Pump();
        Watch(5.0);
    } else {
        ASSERT_TRUE(AdsManager::ShowRewardedAds("revive"));
        network->Pump();
    }
    Close(); // closing reloads: this load fails
    EXPECT_EQ(Attempts(manager), 1);
    // Ten frames are 5 s, room for the one retry at 2.5 s. Had the counter not started over, the
    // wait would be 64 s and no gap would be seen.
    EXPECT_THAT(Gaps(10), ElementsAre(2));
}

INSTANTIATE_TEST_SUITE_P(Ads, LoadBackOff, ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded),
                         [](const auto& param) {
                             return std::string(param.param == AdFormat::Interstitial ? "Interstitial" : "Rewarded");
                         });

TEST_F(AdsTest, LoadsThatNeverSucceedKeepWaitingSixtyFourSeconds) {
    AdsManager& manager = StartAds();
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    AdsManager::LoadInterstitial();
    network->Pump();
    // The eight waits add up to 254 s and each retry costs one more frame, so the ninth failure
    // comes at 258 s. The run ends at 259 s, with the next retry scheduled but far from due.
    Seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 64 + 5);
    EXPECT_EQ(manager.interstitialRetryAttempt, 9);
    EXPECT_TRUE(manager.IsInvoking("LoadInterstitial"));
}

// ---------------------------------------------------------------------------------------------
// What the player did with a full-screen ad

enum class Act {
    Click,
    WatchToEnd,
    CloseEarly,
    Close
};

// One row of the outcome table: the acts are played in order on a single ad. `earned` is the
// expected number of reward events.
struct OutcomeCase {
    const char* name;
    AdFormat format;
    std::vector<Act> acts;
    const char* reported; // the one "video_ads_watch" result
    int earned;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class AdOutcome : public AdsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AdOutcome, ReportsTheFirstOutcomeOnceAndStillRaisesEveryEvent) {
    const OutcomeCase& c = GetParam();
    AdsManager& manager = StartAds();
    EventCounts counts(manager);
    FillUnits();
    const bool interstitial = c.format == AdFormat::Interstitial;
    ASSERT_TRUE(interstitial ? AdsManager::ShowInterstitialAds("replay") : AdsManager::ShowRewardedAds("unlock"));
    network->Pump();
    EXPECT_EQ(counts.shownCount, 1);
    // The flag says that a watch result is still owed for the ad on screen. It is set once the
    // display callback has run, and the first outcome clears it.
    EXPECT_EQ(interstitial ? AdsManager::interNeedAdsWatchNotify() : AdsManager::rewardNeedAdsWatchNotify(), true);
    for (Act act : c.acts) {
        switch (act) {
        case Act::Click: ASSERT_TRUE(network->Click()); break;
        case Act::WatchToEnd: network->AdvanceTime(interstitial ? 5.0 : 15.0); break;
        // A rewarded ad is left after 3 of its 15 seconds, so no reward is due; an interstitial
        // needs its 5 seconds before it can close at all. The close itself is shared with the next
        // case.
        case Act::CloseEarly: network->AdvanceTime(interstitial ? 5.0 : 3.0); [[fallthrough]];
        case Act::Close: ASSERT_TRUE(network->Close()); break;
        }
        // Pumping after each act makes the manager see the outcomes one by one, in the order they
        // were played.
        network->Pump();
    }
    const std::string type = interstitial ? "interstitial" : "rewarded";
    const std::string placement = interstitial ? "replay" : "unlock";
    EXPECT_THAT(analytics.Summary("video_ads_started"), ElementsAre(type + "/" + placement + "/start"));
    // Exactly one result is expected however many acts follow. A rewarded ad that is clicked,
    // watched and closed reports "clicked" alone, while the reward and the hidden event are still
    // raised once each.
    EXPECT_THAT(analytics.Summary("video_ads_watch"), ElementsAre(type + "/" + placement + "/" + c.reported));
    EXPECT_EQ(counts.earnedCount, c.earned);
    EXPECT_EQ(counts.hiddenCount, 1);
    // Without a reward the sender was never recorded and is still null.
    if (c.earned) {
        EXPECT_EQ(counts.lastSender.load(), &manager);
    }
    EXPECT_FALSE(AdsManager::interNeedAdsWatchNotify());
    EXPECT_FALSE(AdsManager::rewardNeedAdsWatchNotify());
}

INSTANTIATE_TEST_SUITE_P(
    Ads, AdOutcome,
    ::testing::Values(
        OutcomeCase{"InterstitialClosed", AdFormat::Interstitial, {Act::WatchToEnd, Act::Close}, "canceled", 0},
        OutcomeCase{"InterstitialClickedThenClosed", AdFormat::Interstitial, {Act::Click, Act::Click, Act::WatchToEnd, Act::Close}, "clicked", 0},
        OutcomeCase{"RewardedWatchedThenClosed", AdFormat::Rewarded, {Act::WatchToEnd, Act::Close}, "watched", 1},
        OutcomeCase{"RewardedClickedRewardedClosed", AdFormat::Rewarded, {Act::Click, Act::WatchToEnd, Act::Close}, "clicked", 1},
        OutcomeCase{"RewardedClosedEarly", AdFormat::Rewarded, {Act::CloseEarly}, "canceled", 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsTest, TheOverlayKeepsInterstitialsUpForTheirFirstSecondsAndRewardsOnlyAWholeVideo) {
    StartAds();
    FillUnits();
    ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    network->Pump();
    // 4 s is inside the closing delay and one more second reaches its end at exactly 5 s, where
    // closing becomes possible.
    network->AdvanceTime(4.0);
    EXPECT_FALSE(network->Overlay().canClose);
    EXPECT_FALSE(network->Close());
    network->AdvanceTime(1.0);
    EXPECT_TRUE(network->Overlay().canClose);
    EXPECT_DOUBLE_EQ(network->Overlay().secondsShown, 5.0);
    Close();

    // The interstitial closed at this same clock time, so this also shows that the 40-second pause
    // does not apply to rewarded ads.
    ASSERT_TRUE(AdsManager::ShowRewardedAds("revive"));
    network->Pump();
    EXPECT_TRUE(network->Overlay().canClose);
    // The video ended but the reward's callback has not run when the player closes: it still
    // comes, before the close.
    network->AdvanceTime(15.0);
    EXPECT_TRUE(network->Overlay().watchedToEnd);
    // A single pump delivers both pending callbacks. The reward has to be handled first, or the
    // result below would read "canceled" instead of "watched".
    Close();
    EXPECT_THAT(analytics.Summary("video_ads_watch"), ElementsAre("interstitial/replay/canceled", "rewarded/revive/watched"));
}

TEST_F(AdsTest, ADisplayFailureReloadsAndReportsWithoutManagerEvents) {
    AdsManager& manager = StartAds();
    EventCounts counts(manager);
    FillUnits();
    network->ScriptDisplayFailure(AdFormat::Interstitial);
    network->ScriptDisplayFailure(AdFormat::Rewarded);
    // The request still returns true because an ad is ready; the failure becomes known only when
    // the pump delivers it.
    ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    ASSERT_TRUE(AdsManager::ShowRewardedAds("revive"));
    network->Pump();
    EXPECT_THAT(analytics.Summary("video_ads_started"), ElementsAre("interstitial/replay/failed", "rewarded/revive/failed"));
    EXPECT_EQ(counts.shownCount + counts.hiddenCount, 0);
    // One load comes from FillUnits and one from the reload after the failure. The same pump
    // delivers the reloaded ad, so the unit is ready again.
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 2);
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 2);
    EXPECT_TRUE(network->IsInterstitialReady(AdsManager::INTER_ADUNIT_ID()));
}

TEST_F(AdsTest, ConsentLoadsBothUnitsOnlyOnceTheNetworkIsInitialised) {
    LocalAdNetwork::Options slow = LocalAdNetwork::Options::Manual();
    slow.initSeconds = 2.0;
    InstallNetwork(slow);
    StartAds();
    // Consent given this early reaches the network at once but starts no load, and the end of
    // initialisation does not make up for it. Only the repeated call further down loads the
    // rewarded unit.
    AdsManager::SetConsentEnabled(true);
    EXPECT_TRUE(network->HasUserConsent());
    Watch(2.0);
    ASSERT_TRUE(network->IsInitialized());
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 0);
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 0);

    // The first interstitial request is what loads one.
    EXPECT_FALSE(AdsManager::ShowInterstitialAds("replay"));
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 1);
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 0);

    AdsManager::SetConsentEnabled(true);
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 1);
}

TEST_F(AdsTest, AdEventsSayWhetherTheDeviceIsOnline) {
    // No unit is filled: a refused rewarded request sends the availability event too, and that is
    // all this test needs.
    StartAds();
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    AdsManager::ShowRewardedAds("revive");
    platform::Device::SetInternetReachability(platform::Device::Reachability::ViaCarrierData);
    AdsManager::ShowRewardedAds("revive");
    const auto sent = analytics.Named("video_ads_available");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Text("connection"), "False");
    EXPECT_EQ(sent[1].Text("connection"), "True");
}

TEST_F(AdsTest, DestroyingTheLiveManagerStopsItsListening) {
    AdsManager& manager = StartAds();
    FillUnits();
    ASSERT_TRUE(AdsManager::ShowRewardedAds("revive"));
    // The display callback is still undelivered at this point, so the manager disappears between
    // the request and its answer. `manager` must not be used after this.
    engine::DestroyImmediate(manager.gameObject());
    EXPECT_EQ(AdsManager::Instance(), nullptr);
    // Drops the event of the request itself, so whatever is found after the pump could come only
    // from the late callback.
    analytics.Take();
    network->Pump(); // the display callback finds no listener
    EXPECT_THAT(analytics.Take(), IsEmpty());
}
