// The local ad network on its own, as the ads manager sees it through the callbacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "platform/Settings.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/device/Device.h"

using platform::ads::AdFormat;
using platform::ads::LocalAdNetwork;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace ErrorCode = platform::ads::ErrorCode;

namespace {

// Writes one line per callback: "<unit>.<what>[:<code>]".
class CallbackLog final : public platform::ads::IAdListener {
public:
    std::vector<std::string> lines;
    // Empties the log as it returns it, so each check covers just the callbacks since the last
    // Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    void OnBannerAdLoaded(const std::string& u) override { Add(u, "loaded"); }
    void OnBannerAdLoadFailed(const std::string& u, int c) override { Add(u, "loadFailed", c); }
    void OnBannerAdClicked(const std::string& u) override { Add(u, "clicked"); }
    void OnInterstitialLoaded(const std::string& u) override { Add(u, "loaded"); }
    void OnInterstitialLoadFailed(const std::string& u, int c) override { Add(u, "loadFailed", c); }
    void OnInterstitialDisplayed(const std::string& u) override { Add(u, "displayed"); }
    void OnInterstitialDisplayFailed(const std::string& u, int c) override { Add(u, "displayFailed", c); }
    void OnInterstitialClicked(const std::string& u) override { Add(u, "clicked"); }
    void OnInterstitialHidden(const std::string& u) override { Add(u, "hidden"); }
    void OnRewardedLoaded(const std::string& u) override { Add(u, "loaded"); }
    void OnRewardedLoadFailed(const std::string& u, int c) override { Add(u, "loadFailed", c); }
    void OnRewardedDisplayed(const std::string& u) override { Add(u, "displayed"); }
    void OnRewardedDisplayFailed(const std::string& u, int c) override { Add(u, "displayFailed", c); }
    void OnRewardedReceivedReward(const std::string& u, const platform::ads::AdReward&) override { Add(u, "reward"); }
    void OnRewardedClicked(const std::string& u) override { Add(u, "clicked"); }
    void OnRewardedHidden(const std::string& u) override { Add(u, "hidden"); }

private:
    // Code 0 stands for "no code" and adds no suffix: unit "inter" with "loadFailed" and 204 gives
    // "inter.loadFailed:204", while "loaded" gives "inter.loaded".
    void Add(const std::string& unit, const char* what, int code = 0) {
        lines.push_back(unit + "." + what + (code ? ":" + std::to_string(code) : ""));
    }
};

class LocalAdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reachability belongs to Device and not to a network object, so it outlasts a test. It is
        // set here and put back in TearDown, because a test that goes offline would otherwise make
        // later loads fail.
        platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
        LogCapture::Take();
    }
    void TearDown() override {
        platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
    }

    // Returns a network that is past its initialisation. The key has to be set before
    // InitializeSdk, and the completion only arrives through Pump, so a test that needs other
    // steps builds its network itself. The fixture's log is registered as listener and outlives
    // the networks held in test bodies.
    std::unique_ptr<LocalAdNetwork> Start(LocalAdNetwork::Options options = LocalAdNetwork::Options::Manual()) {
        auto network = std::make_unique<LocalAdNetwork>(std::move(options));
        network->AddListener(log);
        network->SetSdkKey("key");
        bool initialised = false;
        network->InitializeSdk([&] { initialised = true; });
        network->Pump();
        EXPECT_TRUE(initialised);
        return network;
    }

    CallbackLog log;
};

} // namespace

TEST_F(LocalAdNetworkTest, LoadsThatDontFillReportTheFailureCodesInTurnAndOfflineLoadsReportNoNetwork) {
    LocalAdNetwork::Options options = LocalAdNetwork::Options::Manual();
    // No load fills at this rate, so each online load has to report a code.
    options.fillRate = 0.0;
    // The codes are used in order and start again at the end: three loads give 204, 500, 204.
    options.failureCodes = {ErrorCode::NoFill, 500};
    auto network = Start(options);
    for (int i = 0; i < 3; ++i) {
        network->LoadInterstitial("inter");
        network->Pump();
    }
    // Offline, the load reports -1009 and not 500, which would have been next in the list.
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    network->LoadRewardedAd("rew");
    network->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("inter.loadFailed:204", "inter.loadFailed:500", "inter.loadFailed:204",
                                        "rew.loadFailed:-1009"));
    EXPECT_FALSE(network->IsInterstitialReady("inter"));
}

TEST_F(LocalAdNetworkTest, OneLoadRunsPerUnitAfterItsDelayAndAReadyAdIsKept) {
    LocalAdNetwork::Options options = LocalAdNetwork::Options::Manual();
    options.loadSeconds = 1.0;
    auto network = Start(options);
    network->LoadInterstitial("inter");
    // Asked for while the first load is still under way, so it starts no second one and adds no
    // callback.
    network->LoadInterstitial("inter");
    network->Pump();
    EXPECT_THAT(log.Take(), IsEmpty());
    network->AdvanceTime(1.0);
    network->Pump();
    // An ad is ready by now, so this request loads nothing more, even after another full load
    // delay.
    network->LoadInterstitial("inter");
    network->AdvanceTime(1.0);
    network->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("inter.loaded"));
    EXPECT_TRUE(network->IsInterstitialReady("inter"));
    // The count is of requests made, including the two that started no load.
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 3);
}

TEST_F(LocalAdNetworkTest, ShowsThatCantDisplayReportWhy) {
    auto network = Start();
    // Nothing is loaded yet, so this show can't display. Its report is thrown away by the Take
    // below; the fresh network at the end checks the code on its own.
    network->ShowInterstitial("inter", "replay");
    network->LoadInterstitial("inter");
    network->LoadRewardedAd("rew");
    network->Pump();
    log.Take();
    network->ShowInterstitial("inter", "replay");
    // The interstitial already holds the screen although its displayed callback has not been
    // pumped yet, so this show is refused with -23.
    network->ShowRewardedAd("rew", "revive"); // one full-screen ad at a time
    network->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("inter.displayed", "rew.displayFailed:-23"));
    EXPECT_TRUE(network->IsRewardedAdReady("rew")) << "kept for when the screen is free";

    // The first network still has an interstitial up, so the case of an ad never loaded needs a
    // new one. Both write to the same log, but just the new one is pumped from here on.
    auto fresh = Start();
    fresh->ShowInterstitial("inter", "replay");
    fresh->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("inter.displayFailed:-24"));
}

TEST_F(LocalAdNetworkTest, WithoutAKeyItNeverInitialisesAndSaysSo) {
    // Built without Start, which would set the key.
    LocalAdNetwork network(LocalAdNetwork::Options::Manual());
    bool initialised = false;
    network.InitializeSdk([&] { initialised = true; });
    network.AdvanceTime(60.0);
    network.Pump();
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(network.IsInitialized());
    EXPECT_THAT(LogCapture::TakeFailures(), ElementsAre("LocalAdNetwork: Can't initialise the ad network: no SDK key was set"));

    network.SetSdkKey("key");
    // This call passes no callback of its own. The one given to the failed attempt was kept, and
    // runs once initialisation succeeds.
    network.InitializeSdk({});
    network.Pump();
    EXPECT_TRUE(initialised) << "the first caller still hears of it";
}

TEST_F(LocalAdNetworkTest, ARemovedListenerHearsNothingMore) {
    auto network = Start();
    network->LoadInterstitial("inter");
    // Removed after the request but before Pump, so the load still completes and leaves a ready
    // ad, while its callback no longer reaches the log.
    network->RemoveListener(log);
    network->Pump();
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_TRUE(network->IsInterstitialReady("inter"));
}

TEST_F(LocalAdNetworkTest, TheBannerIsCreatedOnceAndRefreshesOnlyWhileItShows) {
    LocalAdNetwork network(LocalAdNetwork::Options::Manual());
    // Not initialised, so no banner comes into being, and the ShowBanner that follows fails for
    // lack of one. Both are told in the log and not through callbacks.
    network.CreateBanner("early", platform::ads::BannerPosition::TopCenter);
    network.ShowBanner("early");
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("LocalAdNetwork: Can't create banner early: the ad network is not initialised",
                            "LocalAdNetwork: Can't show banner early: it was not created"));

    LocalAdNetwork::Options options = LocalAdNetwork::Options::Manual();
    options.loadSeconds = 1.0;
    options.bannerRefreshSeconds = 30.0;
    auto started = Start(options);
    // Scripts one outcome, for the load that CreateBanner starts. The later refresh has no script
    // left and fills.
    started->ScriptLoads(AdFormat::Banner, {LocalAdNetwork::LoadOutcome::Fail(500)});
    started->CreateBanner("strip", platform::ads::BannerPosition::TopCenter);
    // A banner exists already, so this call changes neither its unit nor its position, starts no
    // load and logs no failure.
    started->CreateBanner("other", platform::ads::BannerPosition::BottomCenter);
    started->AdvanceTime(1.0);
    started->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("strip.loadFailed:500"));
    EXPECT_EQ(started->Banner().adUnitId, "strip");
    EXPECT_EQ(started->Banner().position, platform::ads::BannerPosition::TopCenter);
    started->ShowBanner("strip");
    EXPECT_FALSE(started->ClickBanner()) << "no creative to tap yet";

    // Hidden, it waits out its refreshes; shown again, the next one loads.
    started->HideBanner("strip");
    // Ninety seconds pass, three refresh periods, without the request count moving from 1.
    for (int i = 0; i < 3; ++i) {
        started->AdvanceTime(30.0);
        started->Pump();
    }
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_EQ(started->LoadRequests(AdFormat::Banner), 1);
    started->ShowBanner("strip");
    // Two steps are needed: after 30 seconds the refresh starts a load, and that load takes its
    // own second to finish.
    started->AdvanceTime(30.0);
    started->Pump();
    started->AdvanceTime(1.0);
    started->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("strip.loaded"));
    EXPECT_EQ(started->LoadRequests(AdFormat::Banner), 2);
    EXPECT_TRUE(started->ClickBanner());
    started->Pump();
    EXPECT_THAT(log.Take(), ElementsAre("strip.clicked"));
    EXPECT_THAT(LogCapture::TakeFailures(), IsEmpty());
}

TEST_F(LocalAdNetworkTest, ReadsItsBehaviourFromTheSettings) {
    // Without the key the values below could not be read, so the test is skipped and not failed.
    if (!platform::Settings::IsKnownKey(LocalAdNetwork::FILL_RATE)) {
        GTEST_SKIP() << "the settings file does not take the ad network's keys yet";
    }
    const platform::Settings settings = platform::Settings::Parse(
        "ads.network.load_seconds = 2.5\n"
        "ads.network.fill_rate = 0.25\n"
        "ads.network.failure_codes = 204, x, -1009\n",
        "test");
    const LocalAdNetwork::Options options = LocalAdNetwork::Options::FromSettings(settings);
    EXPECT_DOUBLE_EQ(options.loadSeconds, 2.5);
    EXPECT_DOUBLE_EQ(options.fillRate, 0.25);
    // The entry "x" is not a number and is dropped; the codes around it stay, in order.
    EXPECT_THAT(options.failureCodes, ElementsAre(204, -1009));
    // A setting left out of the text keeps the default of a plain Options.
    EXPECT_DOUBLE_EQ(options.interstitialCloseAfter, LocalAdNetwork::Options{}.interstitialCloseAfter);
    // Options read from settings run callbacks on the network's own thread, unlike Manual(), whose
    // networks these tests pump.
    EXPECT_TRUE(options.ownThread);
}
