// The intro scene: the logo sequence, the scene it leaves for, and what it asks the caches for.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrontendTestSupport.h"
#include "caching/CacheManager.h"
#include "caching/Tasks/LRULoadAssetBundleTask.h"
#include "caching/Tasks/LRULoadTextureTask.h"
#include "common/LogCapture.h"
#include "content/ConfigManager.h"
#include "content/Prefs.h"
#include "engine/Animator.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "frontend/IntroManager.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/audio/AudioSource.h"
#include "shop/BundleInfoExt.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/SequentialTask.h"

namespace frontendtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class IntroManagerTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The test keeps its own handle on the installed network so that it can ask for the
        // consent at any moment.
        network = std::make_shared<platform::ads::LocalAdNetwork>(platform::ads::LocalAdNetwork::Options::Manual());
        platform::ads::AdNetwork::Install(network);
        ConfigManager::ConfigManager::ResetForTests(); // no blades in the package
        // The builder runs when the scene is loaded, not here, so intro, logo and animation are
        // null until StartIntro. Each further load points them at the new objects.
        engine::SceneManager::Register("Intro", [this](engine::Scene&) {
            auto& object = engine::GameObject::Create("IntroManager");
            intro = &object.AddComponent<IntroManager>();
            // The delay is taken over while the scene is built. A test that changes introDelay
            // after StartIntro has no effect on that run.
            intro->IntroDelay = introDelay;
            logo = &engine::GameObject::Create("Logo");
            // The logo starts hidden, so a later activeSelf() of true can only come from the
            // intro's own sequence.
            logo->SetActive(false);
            auto& sequence = engine::GameObject::Create("Intro");
            animation = &sequence.AddComponent<engine::Animation>();
            animation->AddClip("Intro", 4.0f);
            animation->SetClip("Intro");
            intro->Logo = logo;
            intro->Intro = &sequence;
            intro->Sound = &object.AddComponent<platform::AudioSource>();
        });
    }
    // Both possible next scenes are registered, so a wrong choice turns up as a name in `opened`.
    // With false neither is known, and the intro has nowhere to go.
    void StartIntro(bool withNextScenes = true) {
        if (withNextScenes)
            for (const char* scene : {IntroManager::kConsentScene, IntroManager::kMainScene})
                engine::SceneManager::Register(scene, [this, scene](engine::Scene&) {
                    // These lines run while the next scene is being built, so the consent is
                    // recorded as that scene would find it, not as it stands when the test looks.
                    opened.push_back(scene);
                    openedAt = engine->time().time - startedAt;
                    consentWhenOpened = network->HasUserConsent();
                });
        // Taken before the load, so openedAt counts from the request for the intro, also when one
        // test starts it several times.
        startedAt = engine->time().time;
        engine::SceneManager::LoadScene("Intro");
    }
    // The network stays installed until the base class has torn down. Both it and the
    // configuration are global, so they are reset here for the next test.
    void TearDown() override {
        FrontendTest::TearDown();
        platform::ads::AdNetwork::Install(nullptr);
        ConfigManager::ConfigManager::ResetForTests();
    }
    // Moves on in steps of 0.05 s, rounding up to a whole step: 0.45 s is nine steps. The 1e-4
    // taken off keeps a rounding error in the summed time from adding a tenth.
    void Seconds(double seconds) {
        const double until = engine->time().time + seconds - 1e-4;
        while (engine->time().time < until) engine->Step(0.05f);
    }
    // The cover addresses waiting in the queue, in the order they were asked for.
    static std::vector<std::string> WaitingCovers() {
        std::vector<std::string> covers;
        for (const TaskManager::TaskPtr& task : TaskManager::TaskManager::GetInstance().WaitingTasks()) {
            TaskManager::TaskPtr load = task;
            // A load may wait inside a sequential task, as the task to run on success. It is
            // unwrapped here, while a load queued by itself is used as it is.
            if (auto* chain = dynamic_cast<TaskManager::Tasks::SequentialTask*>(task.get())) load = chain->OnSuccessTask;
            auto* texture = dynamic_cast<Caching::Tasks::LRULoadTextureTask*>(load.get());
            // The size at the end of the key tells covers from other textures: blade icons are
            // asked for at 360 by 360 and are left out.
            if (texture && texture->GetKey()->ends_with("_225_225")) covers.push_back(texture->GetUrl());
        }
        return covers;
    }
    // Both ends are included, and first > last gives an empty list, which is how a row says that
    // no cover is expected.
    static std::vector<std::string> CoversOf(int first, int last) {
        std::vector<std::string> covers;
        for (int id = first; id <= last; ++id) covers.push_back("https://cdn.example/covers/" + std::to_string(id) + ".png");
        return covers;
    }

    std::shared_ptr<platform::ads::LocalAdNetwork> network;
    float introDelay = 4.5f;
    IntroManager* intro = nullptr;
    engine::GameObject* logo = nullptr;
    engine::Animation* animation = nullptr;
    std::vector<std::string> opened;
    double startedAt = 0.0;
    double openedAt = -1.0; // seconds after the intro
    // Empty until a next scene opens, so "opened without consent" differs from "nothing opened".
    std::optional<bool> consentWhenOpened;
};

TEST_F(IntroManagerTest, TheFirstLaunchShowsTheLogoAndOpensTheConsentScreen) {
    StartIntro();
    Seconds(0.45);
    EXPECT_FALSE(logo->activeSelf());
    EXPECT_EQ(animation->playCount(), 0);
    Seconds(0.1);
    EXPECT_TRUE(logo->activeSelf());
    EXPECT_EQ(animation->playCount(), 1);
    Seconds(3.85); // 4.4 s
    EXPECT_THAT(opened, IsEmpty());
    Seconds(0.1);
    EXPECT_THAT(opened, ElementsAre("GDPR"));
    // The tolerance is one 0.05 s step and a little for rounding, since a scene can only open on a
    // step.
    EXPECT_NEAR(openedAt, 4.5, 0.051);
    EXPECT_EQ(consentWhenOpened, std::optional<bool>(false)) << "the consent switch is the consent screen's";
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "User consent set to"), IsEmpty());
}

TEST_F(IntroManagerTest, ALaterLaunchPassesTheConsentOnAndOpensTheLevelList) {
    engine::PlayerPrefs::SetInt(Prefs::GDPR_APPLIED_I, 1);
    StartIntro();
    Seconds(4.45);
    EXPECT_THAT(opened, IsEmpty());
    // At 4.45 s the consent has not been passed on yet. It has to arrive between here and the
    // building of the main scene, which the last check reads.
    EXPECT_FALSE(network->HasUserConsent());
    Seconds(0.1);
    EXPECT_THAT(opened, ElementsAre("MainScene"));
    EXPECT_EQ(consentWhenOpened, std::optional<bool>(true));
}

// The logo comes half a second in, and that is the shortest stay. Delays of 0.5, 0.2 and even -1
// all leave at 0.5 s, so a remainder of zero or less must add no wait.
TEST_F(IntroManagerTest, AShortDelayLeavesRightAfterTheLogo) {
    for (const float delay : {0.5f, 0.2f, -1.0f}) {
        SCOPED_TRACE(delay);
        // All three runs share one engine, so the scene names of the run before have to go first.
        opened.clear();
        introDelay = delay;
        StartIntro();
        Seconds(0.45);
        EXPECT_THAT(opened, IsEmpty());
        Seconds(0.05);
        EXPECT_THAT(opened, ElementsAre("GDPR"));
        EXPECT_NEAR(openedAt, 0.5, 0.051) << "no second wait";
    }
}

// The delay ends at 4.5 s, and the run goes on to 5 s. Expecting exactly one failure line also
// shows that the intro does not try again on each of the remaining steps.
TEST_F(IntroManagerTest, AConsentSceneThatIsNotThereKeepsTheIntro) {
    StartIntro(false);
    Seconds(5.0);
    EXPECT_THAT(LoggedWith(LogCapture::TakeFailures(), "IntroManager: Can't open scene 'GDPR': it is not registered"),
                ::testing::SizeIs(1));
    EXPECT_TRUE(engine::SceneManager::IsLoaded("Intro"));
}

struct CoverWindow {
    const char* what;
    std::optional<int> levelId; // "LEVEL_ID", absent when never stored
    int cached; // textures already in the cache
    int first, last; // covers asked for, by level id; none when first > last
};

class CoverPrefetchTest : public IntroManagerTest, public ::testing::WithParamInterface<CoverWindow> {};

// The rows fit a cache of 30 textures, half of which is 15: level 40 starts at cover 25 and level
// 100 at 85, while level 3 would start at -12 and is held at 1.
TEST_P(CoverPrefetchTest, CoversFromHalfACacheBeforeTheSelectedLevelToTheEnd) {
    const CoverWindow& c = GetParam();
    UseCatalogue(NumberedLevels(100));
    // Without a stored value the preference stays absent, which is a different case from a stored
    // id that no level has.
    if (c.levelId) engine::PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, *c.levelId);
    // These icons only take up room. Their addresses and size differ from those of the covers, so
    // none of them can pass for a cover that is already cached.
    for (int i = 0; i < c.cached; ++i)
        Caching::CacheManager::TextureCache().Put(std::make_shared<TaskManager::Misc::Texture2D>(),
                                                  "https://cdn.example/icons/" + std::to_string(i) + ".png", 360, 360);
    TaskManager::TaskManager::GetInstance().Pause(); // the queue is busy: every request waits
    StartIntro();
    Frames(1);
    // The match is on order as well as content: covers have to be queued by rising level id.
    EXPECT_THAT(WaitingCovers(), ElementsAreArray(CoversOf(c.first, c.last)));
}

// With 29 of 30 places taken the whole range 25 to 100 is still asked for, 76 covers, so the free
// room decides whether to ask and not how many. An id outside the catalogue gives the same range
// as no id at all.
INSTANTIATE_TEST_SUITE_P(
    Intro, CoverPrefetchTest,
    ::testing::Values(CoverWindow{"third level", 3, 0, 1, 100}, CoverWindow{"fortieth level", 40, 0, 25, 100},
                      CoverWindow{"last level", 100, 0, 85, 100}, CoverWindow{"never selected", std::nullopt, 0, 1, 100},
                      CoverWindow{"not in the catalogue", 500, 0, 1, 100}, CoverWindow{"cache full", 40, 30, 1, 0},
                      CoverWindow{"cache nearly full", 40, 29, 25, 100}),
    [](const auto& param) {
        // GoogleTest takes no spaces in the names of parameterised tests, so "third level" becomes
        // "third_level".
        std::string name = param.param.what;
        for (char& ch : name) ch = ch == ' ' ? '_' : ch;
        return name;
    });

TEST_F(IntroManagerTest, WithoutACatalogueNoCoverIsAskedFor) {
    // With the queue paused, an empty list means that nothing was asked for, not that a load has
    // already left the queue.
    TaskManager::TaskManager::GetInstance().Pause();
    StartIntro();
    Frames(1);
    EXPECT_THAT(WaitingCovers(), IsEmpty());
}

TEST_F(IntroManagerTest, EveryBladeIsAskedForItsModelThenItsIcon) {
    WriteFile(package / "bundles.json",
              R"({"info":[{"id":0,"name":"katana","target":"Katana","version":3,"icon":"https://cdn.example/icons/katana.png"},)"
              R"({"id":1,"name":"axe","target":"Axe","version":1,"icon":"https://cdn.example/icons/axe.png"}]})");
    // SetUp reset the configuration before this file existed. It is reset again so that the intro
    // finds the two blades.
    ConfigManager::ConfigManager::ResetForTests();
    TaskManager::TaskManager::GetInstance().Pause();
    StartIntro();
    Frames(1);
    std::vector<std::string> asked;
    // Models and icons go into one list in queue order, so the comparison at the end also proves
    // that each model comes before its own icon.
    for (const TaskManager::TaskPtr& task : TaskManager::TaskManager::GetInstance().WaitingTasks()) {
        TaskManager::TaskPtr load = task;
        if (auto* chain = dynamic_cast<TaskManager::Tasks::SequentialTask*>(task.get())) load = chain->OnSuccessTask;
        if (auto* model = dynamic_cast<Caching::Tasks::LRULoadAssetBundleTask*>(load.get()))
            asked.push_back("model " + model->GetUrl() + " " + model->GetTarget() + " " + std::to_string(model->GetVersion()));
        else if (auto* icon = dynamic_cast<Caching::Tasks::LRULoadTextureTask*>(load.get()))
            asked.push_back("icon " + icon->GetUrl() + (icon->GetKey()->ends_with("_360_360") ? " 360" : " ?"));
    }
    // Only the name is filled in, as the address follows from it: it ends in the lower-case name,
    // not in the target "Katana".
    BundleInfo katana;
    katana.name = "katana";
    BundleInfo axe;
    axe.name = "axe";
    EXPECT_TRUE(BundleInfoExt::url(katana).ends_with("/shared/files/ashenvolt/bundles/android/weapons/katana"));
    EXPECT_THAT(asked, ElementsAre("model " + BundleInfoExt::url(katana) + " Katana 3", "icon https://cdn.example/icons/katana.png 360",
                                   "model " + BundleInfoExt::url(axe) + " Axe 1", "icon https://cdn.example/icons/axe.png 360"));
}

TEST_F(IntroManagerTest, ThePresetsSyncEndsWithoutHoldingTheIntro) {
    // The delay is far longer than the test runs, so the intro stays loaded and `intro` stays
    // valid while the sync comes to its end.
    introDelay = 1000.0f;
    StartIntro();
    EXPECT_FALSE(intro->syncDone());
    EXPECT_TRUE(StepUntil([&] { return intro->syncDone(); })) << "the server refused: the sync is over";
    EXPECT_THAT(opened, IsEmpty());
}

TEST_F(IntroManagerTest, LeavingTheIntroStopsThePresetsSync) {
    SilenceServer(); // the sync is still waiting when the intro is left
    StartIntro();
    Frames(3);
    EXPECT_TRUE(intro->IsRunning("LoadDataFromServer"));
    EXPECT_FALSE(intro->syncDone());
    // Leaving the scene destroys the component, and the plain pointer would then dangle. The Ref
    // turns false instead and can still be asked.
    const engine::Ref<IntroManager> live(intro);
    // Together with the three frames before, this passes the 4.5 s delay while the server is still
    // silent, so the sync can't have ended by an answer.
    Seconds(4.5);
    EXPECT_THAT(opened, ElementsAre("GDPR"));
    EXPECT_FALSE(live);
}

} // namespace
} // namespace frontendtest
