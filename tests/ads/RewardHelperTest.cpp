/*
 * Drives a reward helper, the ad button and the card dispatcher through a scripted ad network and
 * a clock the tests set, then checks the events, the button, the stored stamp and the analytics.
 * The usual path is to start ads, build the helper, attach listeners, call ShowReward and play
 * frames until an ad shows or the wait runs out. The helper hooks itself to the ads manager while
 * it is being built, so a test that wants relayed events must start ads first. With no ad, the
 * wait ends after sixty seconds in a free reward or a failure, depending on the connection and the
 * stored stamp.
 */
#include <glm/gtc/quaternion.hpp>

#include "ads/AdsButtonManager.h"
#include "ads/AdsTestSupport.h"
#include "ads/RewardAdsDispatcher.h"
#include "ads/RewardHelper.h"
#include "content/Prefs.h"
#include "engine/ui/Ui.h"

using namespace adstest;
using engine::GameObject;
using engine::PlayerPrefs;
using ::testing::ElementsAre;

namespace {

class ScreenComponent : public engine::Component {};

// What a screen hears from its helper.
struct HelperEvents {
    explicit HelperEvents(RewardHelper& helper)
        : subs{engine::Subscribe(helper.OnRewardShown, [this](const void* s, const AdsEventArgs&) { Add("shown", s); }),
               engine::Subscribe(helper.OnRewardHide, [this](const void* s, const AdsEventArgs&) { Add("hide", s); }),
               engine::Subscribe(helper.OnRewardEarn, [this](const void* s, const AdsEventArgs&) { Add("earn", s); }),
               engine::Subscribe(helper.OnRewardFailed, [this](const void* s, const AdsEventArgs&) { Add("failed", s); })} {}
    // Both vectors grow together, so the same index in heard and senders describes the same event.
    void Add(const char* what, const void* sender) {
        heard.push_back(what);
        senders.push_back(sender);
    }
    std::vector<std::string> heard;
    std::vector<const void*> senders;
    // Declared last and therefore destroyed first, before the vectors its handlers write to. The
    // handlers capture this, so the object has to stay where it was built.
    engine::Subscription subs[4];
};

class RewardTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        screen = &GameObject::Create("Screen").AddComponent<ScreenComponent>();
        GameObject& buttonObject = GameObject::Create("AdButton");
        button = &buttonObject.AddComponent<AdsButtonManager>();
        button->AdBanner = &GameObject::Create("Icon", &buttonObject.transform()).AddComponent<engine::ui::Image>();
        button->Progress = &GameObject::Create("Spinner", &buttonObject.transform()).AddComponent<engine::ui::Image>();
        // The spinner starts hidden, so Spinning() turning true later shows that the button was
        // switched to its waiting look.
        button->Progress->gameObject().SetActive(false);
    }

    bool Spinning() const { return button->Progress->gameObject().activeSelf(); }
    bool IconShown() const { return button->AdBanner->gameObject().activeSelf(); }
    // Counts the tries that found no rewarded ad, read back from the analytics. The ad type is
    // checked as well, so a refused interstitial under the same event name is not counted.
    std::size_t NotAvailable() const {
        std::size_t n = 0;
        for (const SentEvent& e : analytics.Named("video_ads_available"))
            if (e.Text("ad_type") == "rewarded" && e.Result() == "not_available") ++n;
        return n;
    }

    ScreenComponent* screen = nullptr;
    AdsButtonManager* button = nullptr;
};

} // namespace

TEST_F(RewardTest, AReadyAdShowsAtOnceWithoutSpinnerAndItsEventsAreRelayed) {
    AdsManager& manager = StartAds();
    FillUnits();
    RewardHelper helper(*screen, "revive", button);
    HelperEvents events(helper);
    helper.ShowReward();
    // The ad was loaded beforehand, so it is up before a single frame has been played.
    EXPECT_TRUE(network->Overlay().visible);
    EXPECT_EQ(network->Overlay().placement, "revive");
    EXPECT_FALSE(helper.IsWaiting());
    EXPECT_FALSE(Spinning());

    network->Pump();
    Watch(15.0);
    Close();
    EXPECT_THAT(events.heard, ElementsAre("shown", "earn", "hide"));
    // A relayed event keeps the manager as its sender. An event the helper raises itself, such as
    // the free reward, carries the helper instead.
    EXPECT_THAT(events.senders, ElementsAre(&manager, &manager, &manager));
}

struct FreeRewardCase {
    const char* name;
    platform::Device::Reachability reachability;
    const char* storedStamp; // "f_r_t" before the wait; null: absent
    bool earned;
};

// GoogleTest picks this overload up by itself and prints the case's name in a failure instead of
// its raw bytes.
void PrintTo(const FreeRewardCase& c, std::ostream* os) { *os << c.name; }

class FreeReward : public RewardTest, public ::testing::WithParamInterface<FreeRewardCase> {};

// Tries run at 0, 2, 4 and so on up to 60 seconds: one plus thirty, which gives the 31 refusals
// counted below. Playing 59.5 seconds stops just short of the last try, and one more frame ends
// the wait.
TEST_P(FreeReward, AWaitWithoutAnyAdEndsAfterSixtySecondsWithTheDailyRewardOrAFailure) {
    const FreeRewardCase& c = GetParam();
    StartAds();
    if (c.storedStamp) PlayerPrefs::SetString(Prefs::F_R_T_S, c.storedStamp);
    // Saved here so that the pending-changes check further down judges what the wait itself wrote.
    PlayerPrefs::Save();
    RewardHelper helper(*screen, "GEMS_INCREASE", button);
    HelperEvents events(helper);

    helper.ShowReward();
    EXPECT_TRUE(helper.IsWaiting());
    EXPECT_TRUE(Spinning());
    EXPECT_FALSE(IconShown());
    // Set after the wait has begun: FirstToday and Offline are identical up to this point, so
    // their different results show that the connection is not judged when ShowReward is called.
    platform::Device::SetInternetReachability(c.reachability);
    Seconds(59.5f);
    EXPECT_TRUE(events.heard.empty());
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 0) << "waiting asks for no load";

    Frame();
    EXPECT_THAT(events.heard, ElementsAre(c.earned ? "earn" : "failed"));
    EXPECT_THAT(events.senders, ElementsAre(&helper));
    EXPECT_EQ(NotAvailable(), 31u) << "the first try and thirty more";
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 1) << "giving up asks for a rewarded ad";
    EXPECT_FALSE(helper.IsWaiting());
    EXPECT_FALSE(Spinning());
    EXPECT_TRUE(IconShown());
    // A reward given replaces the stamp with today's, so FR_2024_3_6 becomes FR_2024_3_7. A
    // failure leaves the store as it was, and an absent stamp reads back as the empty string.
    const std::string expectedStamp = c.earned ? "FR_2024_3_7" : (c.storedStamp ? c.storedStamp : "");
    EXPECT_EQ(PlayerPrefs::GetString(Prefs::F_R_T_S), expectedStamp);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());

    // Ten more seconds would expose a wait that kept running and reported its end twice.
    Seconds(10.0f);
    EXPECT_EQ(events.heard.size(), 1u);
}

// The two failing cases fail for separate reasons: AlreadyGivenToday is online but holds today's
// stamp, while Offline has no stamp but no connection either.
INSTANTIATE_TEST_SUITE_P(
    Ads, FreeReward,
    ::testing::Values(FreeRewardCase{"FirstToday", platform::Device::Reachability::ViaLocalNetwork, nullptr, true},
                      FreeRewardCase{"OnCarrierData", platform::Device::Reachability::ViaCarrierData, nullptr, true},
                      FreeRewardCase{"LastGivenYesterday", platform::Device::Reachability::ViaLocalNetwork,
                                     "FR_2024_3_6", true},
                      FreeRewardCase{"AlreadyGivenToday", platform::Device::Reachability::ViaLocalNetwork,
                                     "FR_2024_3_7", false},
                      FreeRewardCase{"Offline", platform::Device::Reachability::NotReachable, nullptr, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RewardTest, TheFreeRewardIsOncePerLocalDayAcrossPlacements) {
    StartAds();
    // Giving up asks for a rewarded load. If one of those filled, the next helper would show an ad
    // instead of timing out.
    network->ScriptLoads(AdFormat::Rewarded, std::vector<Outcome>(40, Outcome::Fail())); // no ad all along
    // Each call builds a new helper, so only the stored stamp can link one wait to the next. The
    // null button shows that a helper works without one.
    const auto timeOut = [&](const char* placement) {
        RewardHelper helper(*screen, placement, nullptr);
        HelperEvents events(helper);
        helper.ShowReward();
        Seconds(60.0f);
        return events.heard;
    };
    EXPECT_THAT(timeOut("revive"), ElementsAre("earn"));
    EXPECT_THAT(timeOut("unlock"), ElementsAre("failed"));
    clock.Set(TestClock::LocalNoon(2024, 3, 8));
    EXPECT_THAT(timeOut("FREE_GEMS"), ElementsAre("earn"));
    EXPECT_EQ(PlayerPrefs::GetString(Prefs::F_R_T_S), "FR_2024_3_8");
}

TEST_F(RewardTest, AnAdReadyAfterTenSecondsShowsOnTheFifthTryAndNoTimeoutFollows) {
    StartAds();
    RewardHelper helper(*screen, "unlock", button);
    HelperEvents events(helper);
    helper.ShowReward();
    // Nine seconds take in the tries at 0, 2, 4, 6 and 8, which are the five refusals counted
    // below. An ad that fills at second 9 goes unnoticed until the try at 10.
    Seconds(9.0f);
    EXPECT_FALSE(network->Overlay().visible);
    FillUnits();
    Seconds(1.0f);
    EXPECT_TRUE(network->Overlay().visible);
    EXPECT_EQ(helper.REWARD_DETECT, 10);
    EXPECT_EQ(NotAvailable(), 5u);
    EXPECT_FALSE(helper.IsWaiting());
    EXPECT_THAT(events.heard, ElementsAre("shown"));
    Frame(); // the spinner is put away on the main thread
    EXPECT_FALSE(Spinning());

    // This runs well past the sixty-second mark of the original wait, so a timer left alive after
    // the ad was shown would add an event here.
    Seconds(70.0f);
    EXPECT_THAT(events.heard, ElementsAre("shown"));
}

TEST_F(RewardTest, ShowingAgainWhileWaitingStartsTheCountOver) {
    StartAds();
    RewardHelper helper(*screen, "revive", button);
    HelperEvents events(helper);
    helper.ShowReward();
    Seconds(30.0f);
    EXPECT_EQ(helper.REWARD_DETECT, 30);

    helper.ShowReward();
    EXPECT_EQ(helper.REWARD_DETECT, 0);
    EXPECT_TRUE(Spinning());
    EXPECT_TRUE(helper.IsWaiting());
    // The clock stands at 89.5 seconds after this. The first wait would have ended at 60, so
    // silence up to here proves that it was replaced and not joined by a second one.
    Seconds(59.5f);
    EXPECT_TRUE(events.heard.empty()) << "the first wait was stopped";
    Frame();
    EXPECT_THAT(events.heard, ElementsAre("earn"));
}

TEST_F(RewardTest, DisposeEndsTheWaitAndEveryRelay) {
    StartAds();
    RewardHelper helper(*screen, "revive", button);
    HelperEvents events(helper);
    helper.ShowReward();
    Seconds(10.0f);
    helper.Dispose();
    // Dispose puts the button back at once, with no frame played in between, unlike the case of a
    // shown ad, where the spinner goes on the next frame.
    EXPECT_FALSE(helper.IsWaiting());
    EXPECT_FALSE(Spinning());
    EXPECT_TRUE(IconShown());

    Seconds(60.0f);
    FillUnits();
    ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    network->Pump();
    Watch(5.0);
    Close();
    EXPECT_TRUE(events.heard.empty());
    // The helper was the sole subscriber to this event, so a count of zero shows that Dispose gave
    // up its subscription.
    EXPECT_EQ(AdsManager::Instance()->OnAdsShown.HandlerCount(), 0u);
}

TEST_F(RewardTest, AHelperRelaysEveryAdOfTheManagerWhileItLives) {
    AdsManager& manager = StartAds();
    FillUnits();
    RewardHelper helper(*screen, "revive", nullptr);
    HelperEvents events(helper);
    ASSERT_TRUE(AdsManager::ShowInterstitialAds("replay"));
    network->Pump();
    Watch(5.0);
    Close();
    // ShowReward was not called on this helper. It relays whatever ad the manager shows, and an
    // interstitial brings no earn event.
    EXPECT_THAT(events.heard, ElementsAre("shown", "hide"));
    EXPECT_THAT(events.senders, ElementsAre(&manager, &manager));
}

TEST_F(RewardTest, AHelperMadeBeforeTheManagerRelaysNothingButStillGivesTheFreeReward) {
    // Built while there is no manager, so it has nothing to subscribe to, and a manager that
    // appears later is not picked up.
    RewardHelper helper(*screen, "revive", nullptr);
    HelperEvents events(helper);
    StartAds();
    // One fill supplies the ad shown below. The failures after it keep reloads empty, so that
    // ShowReward has to wait for its full time.
    network->ScriptLoads(AdFormat::Rewarded, {Outcome::Fill()});
    network->ScriptLoads(AdFormat::Rewarded, std::vector<Outcome>(20, Outcome::Fail()));
    FillUnits();
    ASSERT_TRUE(AdsManager::ShowRewardedAds("unlock"));
    network->Pump();
    Watch(15.0);
    Close();
    EXPECT_TRUE(events.heard.empty());

    helper.ShowReward();
    Seconds(60.0f);
    // The helper raises the free reward itself, so it arrives without any link to the manager.
    EXPECT_THAT(events.heard, ElementsAre("earn"));
}

// The helper is destroyed inside its own event, so the code that raises the event must not touch
// the helper once the handlers have run.
TEST_F(RewardTest, AHandlerMayDisposeOfItsHelperWhenTheWaitEnds) {
    StartAds();
    auto helper = std::make_unique<RewardHelper>(*screen, "revive", button);
    engine::Subscription onFailed;
    int failures = 0;
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    onFailed = engine::Subscribe(helper->OnRewardFailed, [&](const void*, const AdsEventArgs&) {
        ++failures;
        // The subscription is dropped first, while the event it belongs to still exists; the next
        // line destroys that event along with the helper.
        onFailed.Reset();
        helper.reset();
    });
    helper->ShowReward();
    // One second beyond the timeout, so that frames are also played after the helper is gone.
    Seconds(61.0f);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(helper, nullptr);
    EXPECT_FALSE(Spinning());
}

struct StampCase {
    int year, month, day;
    const char* stamp;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.stamp; }

class FreeTocken : public RewardTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(FreeTocken, IsTheLocalDateWithoutLeadingZeros) {
    const StampCase& c = GetParam();
    clock.Set(TestClock::LocalNoon(c.year, c.month, c.day));
    EXPECT_EQ(RewardHelper::GetFreeTocken(), c.stamp);
}

// The stamp doubles as the test name. GoogleTest accepts letters, digits and underscores there,
// which this format keeps to.
INSTANTIATE_TEST_SUITE_P(Ads, FreeTocken,
                         ::testing::Values(StampCase{2024, 3, 7, "FR_2024_3_7"}, StampCase{2024, 11, 15, "FR_2024_11_15"},
                                           StampCase{2024, 12, 31, "FR_2024_12_31"}, StampCase{2025, 1, 1, "FR_2025_1_1"}),
                         [](const auto& p) { return std::string(p.param.stamp); });

// ---------------------------------------------------------------------------------------------
// The ad button and the list's dispatcher

TEST_F(RewardTest, TheSpinnerTurnsClockwiseWhileShownAndStartsUpright) {
    // A leftover tilt of 30 degrees, which StartProgress(true) has to clear before the first turn.
    button->Progress->transform().SetEulerAngles({0.0f, 0.0f, 30.0f});
    button->StartProgress(true);
    EXPECT_TRUE(Spinning());
    EXPECT_FALSE(IconShown());
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1. The constructor takes w first, which makes (1, 0, 0, 0) the identity.
    EXPECT_NEAR(std::abs(glm::dot(button->Progress->transform().rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);

    Frame(0.25f);
    // A quarter of a second at 200 degrees per second gives 50 degrees, negative about z for
    // clockwise.
    const glm::quat expected = glm::angleAxis(glm::radians(-50.0f), glm::vec3(0, 0, 1));
    EXPECT_NEAR(std::abs(glm::dot(button->Progress->transform().rotation(), expected)), 1.0f, 1e-5f);

    button->StartProgress(false);
    EXPECT_FALSE(Spinning());
    EXPECT_TRUE(IconShown());
    Frame(0.25f);
    EXPECT_NEAR(std::abs(glm::dot(button->Progress->transform().rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);
}

namespace {
class CardStub : public engine::Component {
public:
    // Messages are looked up by name, so the string has to match the one the dispatcher sends.
    CardStub() { OnMessage("RewardStarted", &CardStub::RewardStarted); }
    void RewardStarted(int id) { heard.push_back(id); }
    std::vector<int> heard;
};
} // namespace

TEST_F(RewardTest, TheDispatcherAnswersACardsStartByTellingEveryCardBelowIt) {
    GameObject& list = GameObject::Create("List");
    list.AddComponent<RewardAdsDispatcher>();
    GameObject& row = GameObject::Create("Row", &list.transform());
    GameObject::Create("Label", &row.transform()); // no receiver: ignored
    CardStub& first = GameObject::Create("Card1", &row.transform()).AddComponent<CardStub>();
    GameObject& secondObject = GameObject::Create("Card2", &row.transform());
    CardStub& second = secondObject.AddComponent<CardStub>();
    CardStub& outside = GameObject::Create("Elsewhere").AddComponent<CardStub>();

    // The message climbs from the second card past the row to the list, whose dispatcher sends it
    // down again. The card that started it is told as well.
    secondObject.SendMessageUpwards("NotifyRewardStarted", engine::MessageArg(7));
    list.GetComponent<RewardAdsDispatcher>()->NotifyRewardStarted(-1);
    EXPECT_THAT(first.heard, ElementsAre(7, -1));
    EXPECT_THAT(second.heard, ElementsAre(7, -1));
    EXPECT_TRUE(outside.heard.empty());
}
