// The ad network's callbacks on threads of their own, as on a phone: the main thread plays
// frames while the network delivers, and whatever touches the game goes through the
// main-thread dispatcher.
#include <thread>

#include "ads/AdsTestSupport.h"
#include "ads/RewardHelper.h"

using namespace adstest;
using ::testing::Contains;

namespace {

class ScreenComponent : public engine::Component {};

class ThreadedAdsTest : public AdsTest {
protected:
    // Has to run before the AdsManager is created, so that the manager starts on the network that
    // delivers from its own thread.
    void UseOwnThread() {
        LocalAdNetwork::Options options = LocalAdNetwork::Options::Manual();
        options.ownThread = true;
        InstallNetwork(options);
    }

    // Plays frames until `done` holds; gives up after a generous wall-clock bound so that a
    // broken build fails instead of hanging.
    bool PlayUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f) {
        // Measured on the real clock, since game time moves by dt per frame however long the frame
        // takes.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            engine.Step(dt);
            // Gives the other threads a chance to deliver between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    AdsManager& StartThreadedAds() {
        AdsManager& manager = engine::GameObject::Create("Ads").AddComponent<AdsManager>();
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(PlayUntil([&] { return network->IsInitialized() && network->Banner().loaded; }));
        AdsManager::SetConsentEnabled(true);
        EXPECT_TRUE(PlayUntil([] {
            return AdsManager::IsRewardedReady() &&
                   platform::ads::AdNetwork::Get()->IsInterstitialReady(AdsManager::INTER_ADUNIT_ID());
        }));
        return manager;
    }
};

} // namespace

TEST_F(ThreadedAdsTest, ARewardEarnedOnTheNetworkThreadReachesTheWalletOnTheMainThread) {
    UseOwnThread();
    AdsManager& manager = StartThreadedAds();
    const std::thread::id mainThread = std::this_thread::get_id();

    // Written on the network thread and read on the main one, hence atomic. It starts as true, so
    // the later check for false also proves that the handler ran.
    std::atomic<bool> earnedOnMain{true};
    int gems = 0; // the wallet: main thread only
    bool creditedOnMain = false;
    std::atomic<int> hidden{0};
    engine::Subscription onEarned = engine::Subscribe(manager.OnAdsRewardEarned, [&](const void*, const AdsEventArgs&) {
        earnedOnMain = std::this_thread::get_id() == mainThread;
        // The wallet is a plain int, so the handler only queues the change, and the job runs
        // during a frame on the main thread. It refers to locals of this test, which is why the
        // test waits for the ten gems before going on.
        engine::MainThreadDispatcher::Instance().Enqueue([&] {
            gems += 10;
            creditedOnMain = std::this_thread::get_id() == mainThread;
        });
    });
    engine::Subscription onHidden =
        engine::Subscribe(manager.OnAdsHidden, [&](const void*, const AdsEventArgs&) { ++hidden; });

    ASSERT_TRUE(AdsManager::ShowRewardedAds("FREE_GEMS"));
    ASSERT_TRUE(PlayUntil([] { return AdsManager::rewardNeedAdsWatchNotify(); }));
    network->AdvanceTime(15.0);
    ASSERT_TRUE(PlayUntil([&] { return gems == 10; }));
    EXPECT_FALSE(earnedOnMain);
    EXPECT_TRUE(creditedOnMain);
    ASSERT_TRUE(network->Close());
    ASSERT_TRUE(PlayUntil([&] { return hidden == 1; }));
    EXPECT_THAT(analytics.Summary("video_ads_watch"), Contains("rewarded/FREE_GEMS/watched"));

    // The close time written on the network thread paces the next interstitial.
    ASSERT_TRUE(PlayUntil([] { return platform::ads::AdNetwork::Get()->IsInterstitialReady(AdsManager::INTER_ADUNIT_ID()); }));
    // An interstitial is known to be ready, so the refusal comes from the pacing and not from a
    // missing ad. Moving the clock on by 41 seconds lifts it.
    EXPECT_FALSE(AdsManager::ShowInterstitialAds("replay"));
    clock.Advance(std::chrono::seconds(41));
    EXPECT_TRUE(AdsManager::ShowInterstitialAds("replay"));
}

TEST_F(ThreadedAdsTest, ADisposedHelperHearsNothingEvenWhileTheNetworkIsDelivering) {
    UseOwnThread();
    StartThreadedAds();
    ScreenComponent& screen = engine::GameObject::Create("Screen").AddComponent<ScreenComponent>();

    // The player keeps opening and closing rewarded ads from another thread.
    std::atomic<bool> stop{false};
    // Shows and closes run here while the main thread builds and disposes of helpers, so that
    // deliveries and Dispose overlap again and again.
    std::thread player([&] {
        const std::string unit = AdsManager::REWARD_ADUNIT_ID();
        while (!stop) {
            if (network->IsRewardedAdReady(unit)) network->ShowRewardedAd(unit, "stress");
            network->Close();
            std::this_thread::yield();
        }
    });

    std::atomic<int> relayed{0};
    std::atomic<int> afterDispose{0};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (relayed < 50 && std::chrono::steady_clock::now() < giveUp) {
        auto helper = std::make_unique<RewardHelper>(screen, "revive", nullptr);
        // Shared and captured by value, so that a handler arriving late still reads a living flag
        // instead of a local of a finished round.
        auto disposed = std::make_shared<std::atomic<bool>>(false);
        const auto hear = [&relayed, &afterDispose, disposed](const void*, const AdsEventArgs&) {
            // A slow handler: Dispose must wait for it rather than return while it runs.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            // The flag is raised right after Dispose returns. If Dispose came back while a handler
            // was still in its 50 microsecond sleep, that handler would see the flag and be
            // counted here.
            if (*disposed) ++afterDispose;
            else ++relayed;
        };
        engine::Subscription shown = engine::Subscribe(helper->OnRewardShown, hear);
        engine::Subscription hide = engine::Subscribe(helper->OnRewardHide, hear);
        engine.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        helper->Dispose();
        *disposed = true;
        // Leaves a delivery already on its way time to show up before the subscriptions are
        // dropped at the end of the round.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    // A std::thread that is still joinable when destroyed ends the program, and the loop uses
    // locals of this test by reference.
    player.join();
    EXPECT_GE(relayed, 50);
    EXPECT_EQ(afterDispose, 0);
}

TEST_F(ThreadedAdsTest, FailedLoadsPumpedOnATestThreadRetryOnTheMainThread) {
    std::atomic<bool> stop{false};
    std::thread pumper([&] {
        while (!stop) {
            network->Pump();
            std::this_thread::yield();
        }
    });
    AdsManager& manager = engine::GameObject::Create("Ads").AddComponent<AdsManager>();
    ASSERT_TRUE(PlayUntil([&] { return network->IsInitialized(); }));
    network->ScriptLoads(AdFormat::Interstitial, {Outcome::Fail(), Outcome::Fail(), Outcome::Fill()});
    AdsManager::LoadInterstitial();
    // Half a second per frame lets the retry delays pass in about a dozen frames.
    ASSERT_TRUE(PlayUntil([&] { return network->IsInterstitialReady(AdsManager::INTER_ADUNIT_ID()); }, 0.5f));
    stop = true;
    pumper.join();
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 3);
    EXPECT_EQ(manager.interstitialRetryAttempt, 0);
    // The first failure is retried after 2 seconds of game time and the second after 4, so the
    // fill cannot come before second 6. The fill also sets the attempt count back to zero.
    EXPECT_GE(engine.time().time, 2.0 + 4.0);
}
