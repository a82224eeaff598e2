/*
 * Loads, replaces, overlays and unloads scenes and checks which objects survive and in what order
 * components are called. Scenes are built by functions registered under a name, and the Recorder
 * components they add write to the shared log that the tests take and compare. LoadScene has
 * finished when it returns, while the asynchronous calls are given one step to finish.
 */
#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::Recorder;
using ::testing::ElementsAre;

namespace {

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        SceneManager::Register("MainScene", [this](Scene&) {
            auto& list = GameObject::Create("list");
            auto& r = list.AddComponent<Recorder>(&log, "main");
            // Keeps the per-frame calls out of the log, so that only lifecycle entries are
            // compared.
            r.logFrames = false;
            r.SetEnabled(true);
        });
        SceneManager::Register("GameScene", [this](Scene&) {
            auto& game = GameObject::Create("game");
            game.AddComponent<Recorder>(&log, "game").logFrames = false;
        });
        SceneManager::Register("GemsShop", [this](Scene&) {
            GameObject::Create("shop").AddComponent<Recorder>(&log, "shop").logFrames = false;
        });
    }
};

TEST_F(SceneTest, BuildersWakeComponentsAfterTheWholeSceneExists) {
    SceneManager::Register("Wired", [this](Scene&) {
        auto& a = GameObject::Create("a");
        auto& r = a.AddComponent<Recorder>(&log, "a");
        r.logFrames = false;
        // Logged after AddComponent yet expected before "a.Awake": waking is held back until the
        // builder has returned, so Awake can rely on the whole scene.
        log.push_back("builder.done");
    });
    SceneManager::LoadScene("Wired");
    EXPECT_THAT(TakeLog(), ElementsAre("builder.done", "a.Awake", "a.OnEnable"));
    EXPECT_TRUE(SceneManager::IsLoaded("Wired"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Wired");
}

TEST_F(SceneTest, BackgroundLoadIsDoneInALaterFrameAndReplacesTheScene) {
    SceneManager::LoadScene("MainScene");
    auto& keeper = GameObject::Create("TaskManager");
    keeper.AddComponent<Recorder>(&log, "keeper").logFrames = false;
    DontDestroyOnLoad(keeper);
    // Lets the keeper and the first scene get their Start now, so those entries are dropped with
    // the log and don't mix with the switch.
    Steps(1);
    TakeLog();

    auto op = SceneManager::LoadSceneAsync("GameScene");
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(SceneManager::IsLoaded("MainScene"));
    Steps(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(SceneManager::IsLoaded("MainScene"));
    EXPECT_TRUE(SceneManager::IsLoaded("GameScene"));
    // One step tears down the old scene, then wakes and starts the new one. The keeper adds no
    // entry because the switch leaves it alone.
    EXPECT_THAT(TakeLog(), ElementsAre("main.OnDisable", "main.OnDestroy", "game.Awake", "game.OnEnable",
                                       "game.Start"));
    EXPECT_NE(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 2u) << "the kept object and the new scene's";
    // The keeper and "game" remain; "list" went with its scene.
    EXPECT_EQ(engine.objectCount(), 2u);
}

TEST_F(SceneTest, AdditiveOverlayLoadsAndUnloadsOnItsOwn) {
    SceneManager::LoadScene("MainScene");
    auto op = SceneManager::LoadSceneAsync("GemsShop", LoadSceneMode::Additive);
    Steps(1);
    EXPECT_TRUE(SceneManager::IsLoaded("MainScene"));
    EXPECT_TRUE(SceneManager::IsLoaded("GemsShop"));
    // An additive load does not take over the active scene.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MainScene");
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    TakeLog();
    auto unload = SceneManager::UnloadSceneAsync("GemsShop");
    Steps(1);
    EXPECT_TRUE(unload->isDone());
    EXPECT_FALSE(SceneManager::IsLoaded("GemsShop"));
    EXPECT_THAT(TakeLog(), ElementsAre("shop.OnDisable", "shop.OnDestroy"));
}

TEST_F(SceneTest, RoutineWaitingForABackgroundLoadResumesOnceItIsDone) {
    struct Loader : Component {
        std::vector<std::string>* out;
        Routine Go() {
            auto op = SceneManager::LoadSceneAsync("GemsShop", LoadSceneMode::Additive);
            // The operation is a local of the coroutine, so its frame holds it across the wait.
            co_await WaitForAsync(op);
            out->push_back(SceneManager::IsLoaded("GemsShop") ? "loaded" : "missing");
        }
    };
    auto& loader = GameObject::Create("loader").AddComponent<Loader>();
    DontDestroyOnLoad(loader.gameObject());
    std::vector<std::string> out;
    loader.out = &out;
    loader.StartCoroutine(loader.Go());
    // A single step both finishes the load and resumes the routine waiting for it.
    Steps(1);
    EXPECT_THAT(out, ElementsAre("loaded"));
}

TEST_F(SceneTest, LoadingAnUnknownSceneKeepsTheCurrentOne) {
    SceneManager::LoadScene("MainScene");
    SceneManager::LoadScene("NoSuchScene");
    EXPECT_TRUE(SceneManager::IsLoaded("MainScene"));
}

TEST_F(SceneTest, TimeSinceLevelLoadRestartsWithEachSingleLoad) {
    SceneManager::LoadScene("MainScene");
    Steps(30);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.5f, 1e-4);
    SceneManager::LoadScene("GameScene");
    Steps(6);
    // 6 steps of 1/60 s give 0.1 s. Had the clock run on from the first scene, it would read about
    // 0.6 s.
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.1f, 1e-4);
}

} // namespace
