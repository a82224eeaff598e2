#include "FrontendTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "caching/CacheManager.h"
#include "common/LogCapture.h"
#include "content/ContentIO.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "engine/PlayerPrefs.h"
#include "platform/audio/AudioSystem.h"

namespace frontendtest {
namespace {

// Every address is unknown to this server.
class NotFound final : public ContentRequest {
public:
    bool isDone() const override { return true; }
    long responseCode() const override { return 404; }
    bool isNetworkError() const override { return false; }
    bool isHttpError() const override { return true; }
    std::string error() const override { return "HTTP/1.1 404"; }
    std::uint64_t downloadedBytes() const override { return 0; }
    std::string text() const override { return ""; }
};

} // namespace

std::filesystem::path SongFixture() { return std::filesystem::path(__FILE__).parent_path() / "preview.ogg"; }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Levels NumberedLevels(int count) {
    Levels levels;
    for (int id = 1; id <= count; ++id) {
        LevelData level;
        level.id = id;
        level.name = "Level " + std::to_string(id);
        level.source = "song" + std::to_string(id);
        level.cover = "https://cdn.example/covers/" + std::to_string(id) + ".png";
        levels.levels.push_back(level);
    }
    return levels;
}

std::vector<std::string> LoggedWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

void FrontendTest::SetUp() {
    const char* base = std::getenv("PLEXA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / "frontend" / name;
    std::filesystem::remove_all(root);
    package = root / "package";
    data = root / "data";
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(data);
    ContentPaths::SetContentFolder(package.string());
    ContentPaths::SetDataFolder(data.string());
    ContentPaths::SetCdnHost("https://cdn.example");
    ContentPaths::SetAndroid(false);
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    JsonHandler::GetInstance().Reset();
    ContentIO::SetStartGet([this](const std::string& url, const std::string&) -> std::shared_ptr<ContentRequest> {
        requests.push_back(url);
        return std::make_shared<NotFound>();
    });
    Caching::CacheManager::ResetForTests();
    platform::AudioSystem::Instance().SetBackend(nullptr);
    LogCapture::Take();
}

void FrontendTest::TearDown() {
    engine.reset(); // the task queue goes with its engine
    ContentIO::SetStartGet(nullptr);
    JsonHandler::GetInstance().Reset();
    Caching::CacheManager::ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void FrontendTest::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine->Step(dt);
}

bool FrontendTest::StepUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        engine->Step(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

void FrontendTest::UseCatalogue(Levels levels) { JsonHandler::GetInstance().SetData(std::move(levels)); }

std::string FrontendTest::PackageSong(const LevelData& level) {
    const std::filesystem::path path = std::filesystem::path(JsonHandler::assetAudioPath()) / JsonHandler::SongFileName(level.source);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(SongFixture(), path, std::filesystem::copy_options::overwrite_existing);
    return LevelDataExt::GetSoundPath(level).value_or("");
}

} // namespace frontendtest
