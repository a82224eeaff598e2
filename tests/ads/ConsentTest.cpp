/*
 * Drives the consent screen through a real scene load on top of the ads fixture, and checks the
 * session-wide ads switch on its own. The consent fixture registers a hand-built "GDPR" scene and
 * a stub game scene, starts the ads manager, then loads the consent scene and runs a frame before
 * looking the screen up. The tests act on the button or the manager and read the effects back from
 * the preferences, the local network, the analytics log and the active scene.
 */
#include "ads/AdsTestSupport.h"
#include "ads/GDPRManager.h"
#include "ads/SessionSettings.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/Scene.h"
#include "engine/ui/Ui.h"
#include "scenes/GameScene.h"

using namespace adstest;
using engine::GameObject;
using ::testing::ElementsAre;

TEST(SessionSettings, RaisesOnlyOnRealChangesWithNoSender) {
    // The switch is static and outlasts a test, so it gets a known value before the subscription;
    // a leftover true would turn the next call into a real change.
    SessionSettings::SetAdsDisabled(false);
    std::vector<const void*> senders;
    engine::Subscription sub = engine::Subscribe(
        SessionSettings::OnAdsStateChanged, [&](const void* sender, const AdsStateChangedArgs&) { senders.push_back(sender); });

    SessionSettings::SetAdsDisabled(false);
    EXPECT_TRUE(senders.empty()) << "already enabled";
    EXPECT_TRUE(SessionSettings::IsAdsEnabled());
    SessionSettings::SetAdsDisabled(true);
    SessionSettings::SetAdsDisabled(true);
    EXPECT_FALSE(SessionSettings::IsAdsEnabled());
    SessionSettings::SetAdsDisabled(false);
    EXPECT_TRUE(SessionSettings::IsAdsEnabled());
    // Two entries for four calls: the first true and the last false changed the state, while the
    // repeated false and the repeated true did not.
    EXPECT_THAT(senders, ElementsAre(nullptr, nullptr));
}

namespace {

class ConsentTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        JsonHandler::GetInstance().SetData(Levels{});
        engine::SceneManager::Register(scenes::kGameScene, [](engine::Scene&) { GameObject::Create("Level"); });
        engine::SceneManager::Register("GDPR", [](engine::Scene&) {
            GameObject& screen = GameObject::Create("Consent");
            GDPRManager& manager = screen.AddComponent<GDPRManager>();
            auto& accept = GameObject::Create("Accept", &screen.transform()).AddComponent<engine::ui::Button>();
            // The capture refers to the component itself, not to the local reference, so it stays
            // valid after this loader returns.
            accept.onClick.Subscribe([&manager] { manager.Accept(); });
            manager.AcceptBtn = &accept;
            GameObject& loading = GameObject::Create("Loading", &screen.transform());
            loading.SetActive(false);
            manager.LoadingScreen = &loading;
        });
        // Started before the consent scene loads, so the start-up analytics are already taken and
        // the tests count just what the screen sends.
        StartAds();
        engine::SceneManager::LoadScene("GDPR");
        Frame();
        consent = engine::FindObjectOfType<GDPRManager>();
        ASSERT_NE(consent, nullptr);
    }
    void TearDown() override {
        JsonHandler::GetInstance().Reset();
        AdsTest::TearDown();
    }

    GDPRManager* consent = nullptr;
};

} // namespace

TEST_F(ConsentTest, AcceptingRemembersItGrantsConsentAndOpensTheFirstLevel) {
    engine::ui::Button& accept = *consent->AcceptBtn;
    accept.Click();
    EXPECT_FALSE(accept.interactable);
    EXPECT_TRUE(consent->LoadingScreen->activeSelf());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::GDPR_APPLIED_I, 0), 1);
    EXPECT_TRUE(network->HasUserConsent());
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 1);
    EXPECT_EQ(network->LoadRequests(AdFormat::Rewarded), 1);

    // Tapped again before the level is up, by the button or by a second binding.
    accept.Click();
    // This call bypasses the button and its interactable flag, so the single event expected below
    // also needs the manager itself to ignore a repeat.
    consent->Accept();
    const auto accepted = analytics.Named("app_accepted_policies");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_FALSE(accepted[0].hasParams);
    EXPECT_EQ(network->LoadRequests(AdFormat::Interstitial), 1);

    // These frames complete the scene switch and remove the consent screen, so `accept` and
    // `consent` must not be used after them.
    Frames(2);
    ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kGameScene);
    EXPECT_FALSE(engine::SceneManager::IsLoaded("GDPR"));
    EXPECT_EQ(engine::FindObjectOfType<GDPRManager>(), nullptr);
    EXPECT_NE(AdsManager::Instance(), nullptr) << "the ads manager survives the consent screen";
}

TEST_F(ConsentTest, TheTermsAndThePolicyOpenOnTheMakersWebSite) {
    const std::string host = platform::Settings::Shipped().GetString(platform::Settings::WEB_SITE_HOST);
    ASSERT_FALSE(host.empty());
    consent->ShowTerms();
    EXPECT_EQ(platform::Device::LastOpenedURL(), host + "/terms");
    consent->ShowPolicy();
    EXPECT_EQ(platform::Device::LastOpenedURL(), host + "/privacy-policy");
    // Reading either page is not acceptance: the button stays usable and the preference stays
    // unset.
    EXPECT_TRUE(consent->AcceptBtn->interactable);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::GDPR_APPLIED_I, 0), 0);
}
