// The level catalogue's refresh against a real HTTP server inside the test.
#include <filesystem>
#include <memory>
#include <string>

#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/RecordReader.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include <chrono>
#include <thread>
#include <vector>

#include "ContentTestSupport.h"
#include "common/LocalHttpServer.h"
#include "engine/Engine.h"
#include "tasks/TaskManager.h"

namespace {

using contenttest::ReadFile;
using contenttest::WriteFile;
using namespace std::chrono_literals;

// The server answers this path, and the tests count requests by it, so it must stay the exact path
// the refresh asks for.
constexpr const char* kPath = "/ios/files/ashenvolt/DEV/v1/presets.json";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kOld = R"({"levels":[{"id":1,"name":"Old","source":"old"}]})";
// Level 1 is in both catalogues under different names, so its name tells which one is in use.
// Level 2 is in the new one alone.
const std::string kNew = R"({"levels":[{"id":1,"name":"New","source":"new"},{"id":2,"name":"Two","source":"two"}]})";

// Adds nothing to Component; it gives a refresh coroutine an owner in the scene, which a test can
// destroy.
class Host : public engine::Component {};

class RefreshTest : public contenttest::ContentTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it sets a CDN host of its own, which the last line
        // here replaces with the local server's.
        ContentTest::SetUp();
        engine = std::make_unique<engine::Engine>();
        http.server().Get(kPath, [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            if (cutOff) {
                // A copy: the provider may still be sending when the test has moved on to its next body.
                response.set_content_provider(body.size() + 1000, "application/json",
                                              [served = body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  // The response promises 1000 bytes more than the
                                                  // body has. The first call sends half the body, and
                                                  // the next, at a later offset, returns false, which
                                                  // makes httplib give up the connection with the
                                                  // promise unmet.
                                                  if (offset == 0) sink.write(served.data(), served.size() / 2);
                                                  return offset == 0;
                                              });
                return;
            }
            // A request that carries "v2" gets an empty 304. One with "v1" or no tag gets the full
            // body, so tests that need a download store "v1" or nothing.
            if (request.get_header_value("If-None-Match") == "\"v2\"") {
                response.status = 304;
                return;
            }
            response.set_header("ETag", etag);
            response.set_content(body, "application/json");
        });
        ASSERT_NO_FATAL_FAILURE(http.Start());
        ContentPaths::SetCdnHost(http.Url(""));
    }
    void TearDown() override {
        // The engine goes while the base fixture's services are still in place, so whatever still
        // runs in the scene does not outlive them.
        engine.reset();
        ContentTest::TearDown();
    }
    TaskManager::TaskManager& Manager() { return TaskManager::TaskManager::GetInstance(); }
    bool StepUntil(const std::function<bool()>& condition) {
        // At most 5000 steps with a 2 ms pause each, so about ten seconds or more before it gives
        // up. The pauses let the server and worker threads get on, while the engine sees 1/60 s
        // per step. The condition is asked once more at the end, so success on the last step
        // counts.
        for (int i = 0; i < 5000 && !condition(); ++i) {
            engine->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(2ms);
        }
        return condition();
    }

    // Runs one refresh on a component, frame by frame; what the callback heard.
    int Refresh() {
        // Stays -1 until the callback is called, then turns 1 for a catalogue taken in and 0 for
        // none. A 304 gives 0 just as a failure does, so callers check the cache and the tag as
        // well.
        int heard = -1;
        Host& host = engine::GameObject::Create("host").AddComponent<Host>();
        host.StartCoroutine(JsonHandler::GetInstance().LoadDataFromServer(0, [&](bool ok) { heard = ok ? 1 : 0; }));
        EXPECT_TRUE(StepUntil([&] { return heard >= 0; }));
        return heard;
    }
    std::string Cached() { return ReadFile(JsonHandler::cachedConfig()); }
    std::string Tag() { return engine::PlayerPrefs::GetString(JsonHandler::GetEtag(), ""); }

    std::unique_ptr<engine::Engine> engine;
    LocalHttpServer http; // the CDN
    std::string body = kBom + kNew;
    std::string etag = "W/\"v2\"";
    bool cutOff = false;
};

TEST_F(RefreshTest, ANewCatalogueIsTakenInThenAnUnchangedOneCostsOneEmptyRequest) {
    int changes = 0;
    engine::Subscription watch = engine::Subscribe(JsonHandler::ConfigChangedEvent,
                                                   [&](const std::shared_ptr<const Levels>& levels) {
                                                       ++changes;
                                                       EXPECT_EQ(levels->levels.size(), 2u);
                                                   });
    EXPECT_EQ(Refresh(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Cached(), kNew); // written without the byte-order mark
    EXPECT_EQ(Tag(), "W/\"v2\""); // stored as received
    EXPECT_EQ(JsonHandler::GetInstance().GetLevel(1)->name, "New");

    const auto before = std::filesystem::last_write_time(JsonHandler::cachedConfig());
    EXPECT_EQ(Refresh(), 0); // 304: the list is not rebuilt
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(http.Count(kPath), 2);
    EXPECT_EQ(http.IfNoneMatch(kPath).back(), "\"v2\""); // sent without the weak prefix
    // Equal contents could also come from writing the same catalogue again; an unchanged write
    // time rules that out.
    EXPECT_EQ(std::filesystem::last_write_time(JsonHandler::cachedConfig()), before);
    EXPECT_EQ(Tag(), "W/\"v2\"");
}

TEST_F(RefreshTest, ACopyWithoutTheByteOrderMarkIsReadWhole) {
    body = kNew;
    EXPECT_EQ(Refresh(), 1);
    EXPECT_EQ(Cached(), kNew);
    EXPECT_EQ(JsonHandler::GetInstance().GetData()->levels.size(), 2u);
}

// A refresh that fails leaves the catalogue in use, its cache file and its tag as they were.
TEST_F(RefreshTest, AFailedRefreshChangesNothing) {
    struct Failure {
        const char* what;
        std::string served;
        bool cutOff;
    };
    // The last case is a well-formed document that RecordReader accepts; the refresh must still
    // turn it down, because taking it in would leave the game without levels.
    for (const Failure& f : {Failure{"cut off", kBom + kNew, true}, Failure{"empty", "", false},
                             Failure{"not a document", kBom + "{\"levels\":[{\"id\":1,", false},
                             Failure{"no levels", kBom + "{\"levels\":[]}", false}}) {
        SCOPED_TRACE(f.what);
        WriteFile(JsonHandler::cachedConfig(), kOld);
        engine::PlayerPrefs::SetString(JsonHandler::GetEtag(), "\"v1\"");
        // After the cache file is written, so that the handler forgets the previous case and finds
        // the old catalogue when it next looks.
        JsonHandler::GetInstance().Reset();
        body = f.served;
        cutOff = f.cutOff;
        EXPECT_EQ(Refresh(), 0);
        EXPECT_EQ(Cached(), kOld);
        EXPECT_EQ(Tag(), "\"v1\"");
        const std::shared_ptr<const LevelData> level = JsonHandler::GetInstance().GetLevel(1);
        ASSERT_TRUE(level) << "the catalogue lost its levels";
        EXPECT_EQ(level->name, "Old");
    }
}

// The scene left while the catalogue is read on its worker: the reading ends unseen and
// changes nothing, and the next refresh works.
TEST_F(RefreshTest, ARefreshStoppedWhileTheCatalogueIsReadChangesNothing) {
    // Big enough, at 5000 levels, that reading it takes a while and the scene can be destroyed in
    // the meantime.
    std::string big = R"({"levels":[)";
    for (int id = 1; id <= 5000; ++id) {
        if (id > 1) big += ',';
        big += R"({"id":)" + std::to_string(id) + R"(,"name":"New","source":"s","bpm":120,"notes":[{"ticks":96,"midi":2,"velocity":0.9}]})";
    }
    big += "]}";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RecordReader::ForThisThread().ReadLevels(big, "test"));
    // How long one reading takes on this machine. The wait below is three times that plus 100 ms,
    // so that it suits slow and fast machines alike.
    const auto readingTime = std::chrono::steady_clock::now() - started;

    WriteFile(JsonHandler::cachedConfig(), kOld);
    engine::PlayerPrefs::SetString(JsonHandler::GetEtag(), "\"v1\"");
    JsonHandler::GetInstance().Reset();
    body = kBom + big;
    int changes = 0;
    engine::Subscription watch = engine::Subscribe(JsonHandler::ConfigChangedEvent,
                                                   [&](const std::shared_ptr<const Levels>&) { ++changes; });
    int heard = -1;
    contenttest::ClearLog();
    engine::GameObject& scene = engine::GameObject::Create("scene");
    scene.AddComponent<Host>().StartCoroutine(
        JsonHandler::GetInstance().LoadDataFromServer(0, [&](bool ok) { heard = ok ? 1 : 0; }));
    // The log was cleared just before, so a "Loaded " line can't be left from earlier. It marks
    // that the body has arrived, and the scene is destroyed right after it.
    ASSERT_TRUE(StepUntil([] { return contenttest::CountLogged("Loaded ") > 0; })) << "the body never arrived";
    engine::Destroy(scene);
    const auto until = std::chrono::steady_clock::now() + 3 * readingTime + 100ms;
    while (std::chrono::steady_clock::now() < until) {
        // The engine keeps stepping so that a late result would have its chance to be delivered
        // and be caught by the checks below.
        engine->Step(1.0f / 60.0f);
        std::this_thread::sleep_for(5ms);
    }
    // Still -1: the callback of a stopped refresh is not called at all, not even with false.
    EXPECT_EQ(heard, -1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Cached(), kOld);
    EXPECT_EQ(Tag(), "\"v1\"");
    EXPECT_EQ(JsonHandler::GetInstance().GetLevel(1)->name, "Old");

    body = kBom + kNew;
    EXPECT_EQ(Refresh(), 1);
    // The big catalogue also has a level 2, but named "New"; "Two" shows that the second refresh's
    // body is the one in use.
    EXPECT_EQ(JsonHandler::GetInstance().GetLevel(2)->name, "Two");
}

TEST_F(RefreshTest, ACachedCatalogueWithoutLevelsGivesWayToThePackagedOne) {
    WriteFile(package / "Preset/Preset.json", kOld);
    WriteFile(JsonHandler::cachedConfig(), R"({"levels":[]})");
    JsonHandler::GetInstance().Reset();
    ASSERT_NE(JsonHandler::GetInstance().GetLevel(1), nullptr);
    EXPECT_EQ(JsonHandler::GetInstance().GetLevel(1)->name, "Old");
}

TEST_F(RefreshTest, WithoutTheCacheFileOrWithAControlCharacterTheTagIsNotSent) {
    // The server would answer this tag with a 304, and with no cache file there would be no
    // catalogue to go with it.
    engine::PlayerPrefs::SetString(JsonHandler::GetEtag(), "\"v2\"");
    EXPECT_EQ(Refresh(), 1); // no cache file: the whole catalogue
    // The first refresh has written the cache file, so now the line break alone must keep the tag
    // back. Sent as it is, it would end the header and begin another, "X: 1".
    engine::PlayerPrefs::SetString(JsonHandler::GetEtag(), "\"v2\"\r\nX: 1");
    EXPECT_EQ(Refresh(), 1);
    EXPECT_EQ(http.IfNoneMatch(kPath), (std::vector<std::string>{"", ""}));
}

TEST_F(RefreshTest, CheckLevelsQueuesOneValidationPerLevelInOrder) {
    // Paused, the manager leaves the tasks in its waiting list, where the test can look at them.
    Manager().Pause();
    auto levels = std::make_shared<const Levels>(Levels{{LevelData{.id = 1, .name = "A", .source = "a"},
                                                         LevelData{.id = 2, .name = "B", .source = "b"}}});
    JsonHandler::CheckLevels(levels);
    const auto waiting = Manager().WaitingTasks();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0]->GetKey(), "ValidatePackTask:1_A");
    EXPECT_EQ(waiting[1]->GetPriority(), TaskManager::Priority::Hight);
    // The manager is shared by the whole process; left paused, it would hold up tasks of later
    // tests.
    Manager().Resume();
}

} // namespace
