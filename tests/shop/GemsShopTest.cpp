// The gems shop over a screen, its counters and its click guard, played with the buttons a
// player taps, a local ad network and the device's clock held by the test.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsButtonManager.h"
#include "ads/AdsTestSupport.h"
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/Prefs.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/UiLookup.h"
#include "frontend/MenuManager.h"
#include "diagnostics/GameTrace.h"
#include "platform/audio/AudioListener.h"
#include "scenes/GemsCounter.h"
#include "scenes/GemsShopScene.h"
#include "scenes/Widgets.h"
#include "shop/Gems.h"
#include "shop/GemsShopManager.h"
#include "shop/GemsViewManager.h"
#include "shop/Locker.h"

namespace {

using namespace adstest;
using engine::GameObject;
using engine::PlayerPrefs;
using UI::Gems;
using UI::GemsShopManager;
namespace ui = engine::ui;

constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kScreen = "Screen";

// A screen under the shop (a full-screen button a stray touch would press) and the shop,
// opened with Show() the way the counters and the level cards open it.
class GemsShopTest : public AdsTest {
protected:
    // The base fixture goes first. The shop's events are static and are cleared before this test
    // subscribes, since clearing afterwards would drop its own handlers too.
    void SetUp() override {
        AdsTest::SetUp();
        // Touch positions written as numbers in the tests are pixels of this 1080 x 1920 screen.
        engine::Screen::SetSize(1080, 1920);
        Gems::ResetCache();
        Gems::OnGemsCountChanged().Clear();
        GemsShopManager::OnSceneShown.Clear();
        GemsShopManager::OnSceneHide.Clear();
        platform::AudioListener::SetVolume(1.0f);
        engine::SceneManager::Register(GemsShopManager::kScene, scenes::BuildGemsShopScene);
        // The button fills the whole screen, so a touch that gets past the shop is counted in
        // underPressed.
        engine::SceneManager::Register(kScreen, [this](engine::Scene&) {
            GameObject& root = scenes::widgets::MakeCanvas("ScreenCanvas").gameObject();
            ui::Button& under = scenes::widgets::TextButton(root, "UnderButton", "UNDER", {1, 1, 1, 1}, {0, 0, 0, 1});
            scenes::widgets::RectOf(under).Stretch();
            under.onClick.Subscribe([this] { ++underPressed; });
        });
        engine::SceneManager::LoadScene(kScreen);
        shown = engine::Subscribe(GemsShopManager::OnSceneShown, [this] { events.push_back("shown"); });
        hidden = engine::Subscribe(GemsShopManager::OnSceneHide, [this] { events.push_back("hide"); });
        Step(2);
    }
    void TearDown() override {
        // Closes a trace left open by a test that stopped at a failed ASSERT.
        GameTrace::Close();
        platform::AudioListener::SetVolume(1.0f);
        AdsTest::TearDown();
    }

    void Step(int frames = 1) { Frames(frames, kStep); }

    GemsShopManager* Shop() const { return engine::FindObjectOfType<GemsShopManager>(true); }
    // Show() asks for the load and the two frames carry it out. The reference is good until the
    // shop closes.
    GemsShopManager& Open() {
        GemsShopManager::Show();
        Step(2);
        EXPECT_NE(Shop(), nullptr);
        return *Shop();
    }
    // A finger on the control's centre for a frame, lifted the next.
    glm::vec2 Tap(const std::string& name) {
        const auto found = ui::FindControl(name);
        EXPECT_NE(found.control, nullptr) << name << ": " << found.reason;
        if (found.control) TapAt(found.centre());
        return found.centre();
    }
    // Press and release fall in different frames, so the input is handled once with the finger
    // down and once with it lifted.
    void TapAt(glm::vec2 at) {
        engine::Input::PointerDown(at);
        Step();
        engine::Input::PointerUp(at);
        Step();
    }
    // The shop is gone from the frame after the tap on CLOSE.
    void CloseShop() {
        Tap("CloseBtn");
        Step();
    }
    // Past the click guard's half second.
    void WaitUnlocked() { Step(35); }
    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

    // The lines of the trace with `event`.
    static std::vector<std::string> TraceLines(const std::filesystem::path& path, const std::string& event) {
        GameTrace::Close();
        std::vector<std::string> lines;
        for (std::string& line : testfiles::ReadLines(path))
            if (line.find("\"event\":\"" + event + "\"") != std::string::npos) lines.push_back(std::move(line));
        return lines;
    }

    TestFolder folder;
    int underPressed = 0;
    std::vector<std::string> events;
    engine::Subscription shown, hidden;
};

TEST_F(GemsShopTest, TheDailyGiftIsOfferedOncePerLocalDayAndTheVideoInItsPlace) {
    const auto trace = folder / "daily.jsonl";
    ASSERT_TRUE(GameTrace::Open(trace.string()));
    StartAds();
    FillUnits(); // a video is ready: a tap that reached the video button would show it

    GemsShopManager& shop = Open();
    EXPECT_EQ(events, std::vector<std::string>{"shown"});
    EXPECT_TRUE(Shown(shop.FreeGemsBtn.Get()));
    EXPECT_FALSE(Shown(shop.FreeAdsButton.Get()));
    EXPECT_EQ(shop.FreeGemsLabel->text, "+100");

    // A double tap on FREE: the video button now in its place ignores the second tap.
    const glm::vec2 free = Tap("FreeGemsBtn");
    TapAt(free);
    EXPECT_EQ(Gems::Count(), 100);
    EXPECT_FALSE(network->Overlay().visible) << "the second tap started a video";
    EXPECT_FALSE(Shown(shop.FreeGemsBtn.Get()));
    EXPECT_TRUE(Shown(shop.FreeAdsButton.Get()));
    EXPECT_EQ(shop.FreeGemsLabel->text, "+300");
    EXPECT_EQ(PlayerPrefs::GetString(Prefs::FREE_GEMS_TOKEN_S, ""), "202467");
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());
    TapAt({540.0f, 80.0f}); // beside the shop's panel
    EXPECT_EQ(underPressed, 0) << "the screen under the shop heard the taps";

    WaitUnlocked();
    CloseShop();
    EXPECT_EQ(Shop(), nullptr);
    EXPECT_FALSE(engine::SceneManager::IsLoaded(GemsShopManager::kScene));
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "hide"}));

    // Later the same day: the video; the next day: the gift again.
    EXPECT_FALSE(Open().offersDailyGift());
    EXPECT_EQ(Shop()->FreeGemsLabel->text, "+300");
    WaitUnlocked();
    CloseShop();
    clock.Set(TestClock::LocalNoon(2024, 3, 8));
    GemsShopManager& tomorrow = Open();
    EXPECT_TRUE(Shown(tomorrow.FreeGemsBtn.Get()));
    EXPECT_EQ(tomorrow.FreeGemsLabel->text, "+100");
    Tap("FreeGemsBtn");
    EXPECT_EQ(Gems::Count(), 200);

    const auto gifts = TraceLines(trace, "gift");
    ASSERT_EQ(gifts.size(), 2u);
    for (const auto& line : gifts) EXPECT_NE(line.find("\"kind\":\"daily\",\"amount\":100"), std::string::npos) << line;
}

TEST_F(GemsShopTest, EveryVideoWatchedToItsEndGivesThreeHundred) {
    const auto trace = folder / "video.jsonl";
    ASSERT_TRUE(GameTrace::Open(trace.string()));
    PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, "202467");
    StartAds();
    Open();
    for (int watched = 1; watched <= 2; ++watched) {
        FillUnits();
        Tap("FreeAdsButton");
        ASSERT_TRUE(network->Overlay().visible) << watched;
        EXPECT_EQ(network->Overlay().placement, "FREE_GEMS");
        // The reward comes on the ad network's thread.
        std::thread([this] {
            network->AdvanceTime(15.0);
            network->Pump();
        }).join();
        Close();
        Step();
        EXPECT_EQ(Gems::Count(), 300 * watched);
        WaitUnlocked();
    }
    const auto gifts = TraceLines(trace, "gift");
    ASSERT_EQ(gifts.size(), 2u);
    EXPECT_NE(gifts[0].find("\"kind\":\"video\",\"amount\":300"), std::string::npos) << gifts[0];
}

// StartAds() is not called here, so there is no video to wait for. The wait has to end in the
// panel, without gems, and leave the shop working.
TEST_F(GemsShopTest, NoVideoAtAllShowsTheNoAdPanelAndTheShopStaysUsable) {
    PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, "202467");
    PlayerPrefs::SetString("f_r_t", "FR_2024_3_7"); // today's free reward is already given
    GemsShopManager& shop = Open();
    Tap("FreeAdsButton");
    auto* look = shop.FreeAdsButton->GetComponent<AdsButtonManager>();
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->Progress->gameObject().activeSelf()) << "the spinner turns while a video is waited for";
    // 125 frames of half a second pass 62.5 s of game time, enough for the shop to give up
    // waiting.
    Frames(125, 0.5f);
    EXPECT_TRUE(Shown(shop.NoAdsScreen.Get()));
    EXPECT_FALSE(look->Progress->gameObject().activeSelf());
    EXPECT_EQ(Gems::Count(), 0);
    Tap("NoAdsScreenCloseBtn");
    EXPECT_FALSE(Shown(shop.NoAdsScreen.Get()));
    CloseShop();
    EXPECT_EQ(Shop(), nullptr);
}

// The reward has been reported on the other thread but not yet taken in when the scene is
// unloaded. The player must still get the 300, once.
TEST_F(GemsShopTest, ARewardStillOnItsWayWhenTheShopGoesCountsOnceAndTheShopHearsNoMore) {
    PlayerPrefs::SetString(Prefs::FREE_GEMS_TOKEN_S, "202467");
    StartAds();
    FillUnits();
    Open();
    Tap("FreeAdsButton");
    std::thread([this] {
        network->AdvanceTime(15.0);
        network->Pump();
    }).join();
    // The shop goes before the main thread took the reward in.
    engine::SceneManager::UnloadScene(GemsShopManager::kScene);
    ASSERT_EQ(Shop(), nullptr);
    Close();

    // Another screen's video in the same frame: the closed shop's attempt relays nothing of it.
    FillUnits();
    // This video belongs to a different placement. If the closed shop's attempt were still
    // listening, its reward would add a second 300.
    ASSERT_TRUE(AdsManager::ShowRewardedAds("unlock"));
    network->Pump();
    Watch(15.0);
    Close();
    Step(3);
    EXPECT_EQ(Gems::Count(), 300);
}

// Two calls come before the first frame and a third one frame later, so both a requested load and
// one under way are covered.
TEST_F(GemsShopTest, ShowWhileTheShopLoadsOrIsOpenLoadsItOnce) {
    GemsShopManager::Show();
    GemsShopManager::Show();
    Step();
    GemsShopManager::Show();
    Step(2);
    EXPECT_EQ(engine::FindObjectsOfType<GemsShopManager>(true).size(), 1u);
    EXPECT_EQ(events, std::vector<std::string>{"shown"});
}

TEST_F(GemsShopTest, TheLevelListDimsItsSoundWhileTheShopIsOpen) {
    GameObject& list = GameObject::Create("Menu");
    auto& menu = list.AddComponent<MenuManager>();
    menu.isMainList = false;
    // The list gets a frame to start before the shop opens, so that it hears the shop being shown.
    Step();
    Open();
    EXPECT_TRUE(menu.gemsShown());
    EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 0.5f);
    CloseShop();
    EXPECT_FALSE(menu.gemsShown());
    EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 1.0f);
}

// The counter enabled last animates the change and the others show the new balance at once, so two
// counters on screen don't both count.
TEST_F(GemsShopTest, OfTwoCountersTheOneEnabledLastCountsUpAndTheOtherJumps) {
    GameObject& root = engine::FindObjectOfType<ui::Canvas>()->gameObject();
    auto& first = *scenes::BuildGemsCounter(root, {0.0f, 1.0f}, {20.0f, -20.0f}).GetComponent<UI::GemsViewManager>();
    GameObject& laterObject = scenes::BuildGemsCounter(root, {1.0f, 1.0f}, {-20.0f, -20.0f});
    laterObject.SetActive(false);
    Step();
    // Switched off and on again a frame later, this counter is certain to be the one enabled last.
    laterObject.SetActive(true);
    auto& later = *laterObject.GetComponent<UI::GemsViewManager>();
    Step();

    Gems::Add(1500);
    Step();
    EXPECT_EQ(first.gemsLabel->text, "1 500");
    EXPECT_NE(later.gemsLabel->text, "1 500") << "the counter shown last counts up";
    // 100 frames, about 1.7 s, are enough for the count to finish.
    Step(100);
    EXPECT_EQ(later.gemsLabel->text, "1 500");

    // Hidden, it hears nothing; shown again, it reads the balance and counts up itself.
    laterObject.SetActive(false);
    Gems::Add(500);
    Step();
    EXPECT_EQ(later.gemsLabel->text, "1 500");
    EXPECT_NE(first.gemsLabel->text, "2 000") << "the one counter left shown counts up";
    laterObject.SetActive(true);
    // Read without a frame in between: enabling alone brings the label to the current balance of
    // 1500 + 500.
    EXPECT_EQ(later.gemsLabel->text, "2 000");
}

// The list's counter is still on its way to 30 when the shop's own counter takes over. It must
// then jump to 30 + 100 = 130.
TEST_F(GemsShopTest, TheCounterStopsItsCountUpWhenAnotherCounterTakesOver) {
    GameObject& root = engine::FindObjectOfType<ui::Canvas>()->gameObject();
    auto& list = *scenes::BuildGemsCounter(root, {0.0f, 1.0f}, {20.0f, -20.0f}).GetComponent<UI::GemsViewManager>();
    Step();
    Gems::Add(30); // back from a level: the list counts up...
    Step(5);
    Open(); // ...and the shop opens over it before the count is done
    Tap("FreeGemsBtn");
    // Two seconds give a count that was not stopped time to write its old target of 30 over the
    // new balance.
    Step(120);
    EXPECT_EQ(list.gemsLabel->text, "130");
}

// Needs no shop or ads, so it runs on an engine of its own. With the time scale at 0, game time
// stands still and the lock can end by real time alone.
TEST(Locker, AClickLocksTheWholeGroupForHalfASecondOfRealTimeEvenWhilePaused) {
    engine::Engine engine;
    GameObject& group = GameObject::Create("Group");
    auto& a = GameObject::Create("A", &group.transform()).AddComponent<ui::Button>();
    auto& b = GameObject::Create("B", &group.transform()).AddComponent<ui::Button>();
    auto& locker = group.AddComponent<UI::Locker>();
    locker.Targets = {&a, &b};
    int clicks = 0;
    a.onClick.Subscribe([&clicks] { ++clicks; });
    engine.Step(0.1f);
    engine::Time::SetTimeScale(0.0f);

    a.Click();
    a.Click();
    EXPECT_EQ(clicks, 1) << "the second click of a double tap went through";
    EXPECT_FALSE(a.interactable);
    EXPECT_FALSE(b.interactable);
    engine.Step(0.3f);
    EXPECT_FALSE(b.interactable);
    // 0.3 + 0.25 = 0.55 s since the click, just past the half second; the check before it was at
    // 0.3 s.
    engine.Step(0.25f);
    EXPECT_TRUE(a.interactable);
    EXPECT_TRUE(b.interactable);
    EXPECT_FALSE(locker.locked());
    a.Click();
    EXPECT_EQ(clicks, 2);
    // The time scale is global, so a zero left here would freeze the tests that follow.
    engine::Time::SetTimeScale(1.0f);
}

} // namespace
