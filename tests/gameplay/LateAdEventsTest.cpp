// Ad events that come after their screen is gone: the local ad network delivers by hand, on
// the test's thread, at the moment the test chooses.
#include "LevelFixture.h"

#include "ads/AdsManager.h"
#include "ads/AdsTestSupport.h"
#include "ads/SessionSettings.h"
#include "engine/MainThreadDispatcher.h"
#include "gameplay/WinScreenManager.h"
#include "scenes/MainScene.h"
#include "shop/Gems.h"

using namespace gameplaytest;
using platform::ads::LocalAdNetwork;

namespace {

// Ad events reach the game in two stages: the network hands them over in Pump, and the work they
// post to the dispatcher runs in a later engine step. The tests act in the gap between the two,
// leaving the scene or hiding the panel while that work is still queued.
class LateAdEventsTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        adstest::UseShippedSettings();
        // The dispatcher, the ads flag, the AdsManager state and the gem counts are global and
        // outlive a level, so they are put back before the network and the manager are set up.
        engine::MainThreadDispatcher::Instance().Clear();
        SessionSettings::SetAdsDisabled(false);
        AdsManager::ResetClassState();
        UI::Gems::ResetCache();
        WinScreenManager::GEMS = 0;
        // The network is installed before the AdsManager component is added, and pumped once
        // before the load requests. The second pump delivers the answers to those requests, so a
        // test begins with them already handled.
        network = std::make_shared<LocalAdNetwork>(LocalAdNetwork::Options::Manual());
        platform::ads::AdNetwork::Install(network);
        engine::GameObject::Create("Ads").AddComponent<AdsManager>();
        network->Pump();
        AdsManager::LoadInterstitial();
        AdsManager::LoadRewarded();
        network->Pump();
        scenes::RegisterMainScene();
    }
    void TearDown() override {
        platform::ads::AdNetwork::Install(nullptr);
        engine::MainThreadDispatcher::Instance().Clear();
        LevelFixture::TearDown();
    }

    // A level ended on its last row, every revive used: the results with 99 gems.
    GameManager& ToResults() {
        GameManager& gm = Load({Note(96, 2), Note(192, 2, 0.2f)}, 120, 30.0f);
        // Zero has to be in place before the avatar reaches the bomb at tick 192, one second in at
        // 120 bpm: with no revive left the bomb leads to the results and not to the revive offer.
        gm.reviveCount = 0;
        StartRun(gm);
        for (int i = 0; i < 600 && !gm.resultsShowing(); ++i) Steps(1);
        EXPECT_TRUE(gm.resultsShowing());
        return gm;
    }
    static engine::ui::Button& MenuButtonOf(GameManager& gm) {
        std::vector<engine::ui::Button*> buttons;
        gm.buttonsPanel->GetComponentsInChildren(buttons, true);
        for (auto* b : buttons)
            if (b->gameObject().name() == "MenuButton") return *b;
        // The result is a reference, so a missing button cannot be handed back as null; the
        // exception fails the test instead.
        throw std::runtime_error("no menu button");
    }
    // The step comes before the pump, so work posted by this pump waits for the next frame's step.
    // That is why the tests run several frames before they check.
    void Frame() {
        engine.Step(kFrame);
        network->Pump();
    }

    adstest::TestClock clock;
    std::shared_ptr<LocalAdNetwork> network;
};

TEST_F(LateAdEventsTest, AGemsRewardOnlyCountsWhileItsPanelShows) {
    enum class Leave {
        Stay,
        AfterTheReward,
        BeforeTheReward,
        HideThePanelAfterTheReward,
        AskAgainAfterTheReward
    };
    for (const Leave leave : {Leave::Stay, Leave::AfterTheReward, Leave::BeforeTheReward, Leave::HideThePanelAfterTheReward,
                              Leave::AskAgainAfterTheReward}) {
        SCOPED_TRACE(static_cast<int>(leave));
        GameManager& gm = ToResults();
        auto& panel = *gm.buttonsPanel->GetComponent<WinScreenManager>();
        const int base = panel.gems();
        ASSERT_GT(base, 0);
        // The wallet is read after the results have paid the base, so a tripled reward adds only
        // two more shares: with a base of 99 it grows by 198, while GEMS goes from 99 to 297.
        const int wallet = UI::Gems::Count();
        panel.GemsRewardBtn->Click();
        network->Pump();
        ASSERT_TRUE(network->Overlay().visible);
        if (leave == Leave::BeforeTheReward) engine::SceneManager::LoadScene(scenes::kGameScene);
        network->AdvanceTime(network->Overlay().length + 0.1); // the video watched to its end
        network->Pump(); // the reward is raised, its work posted
        if (leave == Leave::AfterTheReward) engine::SceneManager::LoadScene(scenes::kGameScene);
        if (leave == Leave::HideThePanelAfterTheReward) gm.buttonsPanel->SetActive(false);
        network->Close();
        // The new request makes the first one's queued work pay nothing, and the second video is
        // not watched to its end, so the wallet must not move at all.
        if (leave == Leave::AskAgainAfterTheReward) panel.GemsRewardBtn->Click(); // before the first one's work ran
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(UI::Gems::Count(), leave == Leave::Stay ? wallet + 2 * base : wallet);
        EXPECT_EQ(WinScreenManager::GEMS, leave == Leave::Stay ? 3 * base : base);
        // GEMS is static and would carry over into the next round, and the video just used has to
        // be replaced by a newly loaded one.
        WinScreenManager::GEMS = 0;
        AdsManager::LoadRewarded();
        network->Pump();
    }
}

// Some networks call back twice for one video: the second call adds nothing.
TEST_F(LateAdEventsTest, ASecondRewardEventForOneVideoAddsNothing) {
    GameManager& gm = ToResults();
    auto& panel = *gm.buttonsPanel->GetComponent<WinScreenManager>();
    const int base = panel.gems();
    const int wallet = UI::Gems::Count();
    panel.GemsRewardBtn->Click();
    network->Pump();
    network->AdvanceTime(network->Overlay().length + 0.1);
    network->Pump();
    // This frame runs the first reward's work, so the repeat below arrives after the payment and
    // while the video is still open.
    Frame();
    // The repeat goes straight to the manager's own event, without the network, which has already
    // delivered its one reward for this video.
    AdsManager::Instance()->OnAdsRewardEarned.Raise(nullptr, AdsEventArgs{});
    network->Close();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(UI::Gems::Count(), wallet + 2 * base);
    EXPECT_EQ(WinScreenManager::GEMS, 3 * base);
}

// The player declined the revive while the video's reward was on its way: the results stay.
TEST_F(LateAdEventsTest, AReviveRewardThatLandsAfterTheDeclineRevivesNothing) {
    GameManager& gm = Load({Note(96, 2), Note(192, 2, 0.2f), Note(960, 2)}, 120, 30.0f);
    StartRun(gm);
    for (int i = 0; i < 600 && !gm.reviveScreen->activeInHierarchy(); ++i) Steps(1);
    ASSERT_TRUE(gm.reviveScreen->activeInHierarchy());
    auto& revive = *gm.reviveScreen->GetComponent<ReviveScreenManager>();
    revive.ReviveBtn->Click();
    network->Pump();
    ASSERT_TRUE(network->Overlay().visible);
    network->AdvanceTime(network->Overlay().length + 0.1);
    network->Pump(); // the reward is raised, the revive posted
    // The button is shown by hand, because stepping frames until the count-down ended would first
    // run the posted revive, and the decline would come too late.
    revive.NoThxBtn->gameObject().SetActive(true); // the count-down is over
    revive.NoThxBtn->Click();
    network->Close();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(gm.resultsShowing());
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.revived);
    EXPECT_FALSE(gm.reviveScreen->activeInHierarchy());
}

TEST_F(LateAdEventsTest, AnInterstitialClosingAfterTheSceneWasLeftLoadsNothing) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        AdsManager::ResetClassState(); // no pause between interstitials
        AdsManager::LoadInterstitial();
        network->Pump();
        GameManager& gm = ToResults();
        MenuButtonOf(gm).Click();
        ASSERT_TRUE(gm.mainSceneAfterInter) << "the level list waits for the interstitial";
        network->Pump();
        network->AdvanceTime(10.0);
        // Close has to succeed for the second round to mean anything: there the game scene is
        // active at the end either way, so an interstitial that did not close would go unnoticed.
        ASSERT_TRUE(network->Close());
        network->Pump(); // closed: the level's work posted
        if (leave) engine::SceneManager::LoadScene(scenes::kGameScene);
        for (int i = 0; i < 5; ++i) Frame();
        // For a player who stayed, the close leads on to the main scene; for one who left, the
        // same queued work must not replace the newly loaded game scene.
        EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), leave ? scenes::kGameScene : scenes::kMainScene);
    }
}

} // namespace
