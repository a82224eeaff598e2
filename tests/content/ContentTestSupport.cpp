/*
 * Puts the game's content code into a closed world. A recorder goes into the log during static
 * initialisation and keeps lines across tests until ClearLog. SetUp then points the content paths
 * at the scratch folder, gives the game an empty preference store and routes ContentIO's requests
 * and clip loading to the fixture. A request does its work when it is polled, so a download's file
 * appears during an isDone call. TearDown takes the hooks out again, since they capture the
 * fixture.
 */
#include "ContentTestSupport.h"

#include <mutex>

#include "ads/SessionSettings.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"

namespace contenttest {
namespace {

class RecordingLogger final : public ILogger {
public:
    void AddToLog(LogLevel, std::string_view tag, std::string_view message, const std::exception*) override {
        // Lines may come from worker threads while the test thread reads the list, so both sides
        // take the mutex.
        std::lock_guard lock(mutex);
        lines.push_back({std::string(tag), std::string(message)});
    }
    std::mutex mutex;
    std::vector<LogLine> lines;
};

// The sink is fixed at the first log call, so it goes in before any test runs.
RecordingLogger* const recorder = new RecordingLogger();
// The log owns the recorder from here on; the raw pointer stays for reading the lines. The pointer
// must be defined first, as statics in one file are initialised in order.
const bool installed = Log::Install(std::unique_ptr<ILogger>(recorder));

class FakeRequest final : public ContentRequest {
public:
    FakeRequest(Reply reply, std::string outputFile) : reply_(std::move(reply)), outputFile_(std::move(outputFile)) {}

    // With pollsBeforeDone at 2, the first two calls return false and the third finishes the
    // request and returns true. A request that is not polled that far writes no file.
    bool isDone() const override {
        if (polls_ < reply_.pollsBeforeDone) {
            ++polls_;
            return false;
        }
        if (!finished_) Finish();
        return true;
    }
    long responseCode() const override { return reply_.networkError ? 0 : reply_.code; }
    bool isNetworkError() const override { return reply_.networkError; }
    bool isHttpError() const override { return !reply_.networkError && reply_.code >= 400; }
    std::string error() const override {
        if (reply_.networkError) return "Cannot connect to destination host";
        return reply_.code >= 400 ? "HTTP/1.1 " + std::to_string(reply_.code) : "";
    }
    std::uint64_t downloadedBytes() const override { return reply_.networkError ? 0 : reply_.body.size(); }
    std::string text() const override { return outputFile_.empty() ? reply_.body : ""; }

private:
    void Finish() const {
        // Set before the early return, so a failed request is also finished once and leaves its
        // target untouched.
        finished_ = true;
        if (outputFile_.empty() || !Succeeded()) return;
        const std::string temporary = outputFile_ + ".part";
        WriteFile(temporary, reply_.body);
        std::filesystem::rename(temporary, outputFile_);
    }

    Reply reply_;
    std::string outputFile_;
    mutable int polls_ = 0;
    mutable bool finished_ = false;
};

} // namespace

std::vector<LogLine> Logged() {
    std::lock_guard lock(recorder->mutex);
    return recorder->lines;
}

void ClearLog() {
    std::lock_guard lock(recorder->mutex);
    recorder->lines.clear();
}

std::vector<std::string> LoggedMessages() {
    std::vector<std::string> messages;
    for (const LogLine& line : Logged()) messages.push_back(line.message);
    return messages;
}

int CountLogged(std::string_view prefix) {
    int count = 0;
    for (const LogLine& line : Logged()) count += line.message.starts_with(prefix) ? 1 : 0;
    return count;
}

std::vector<std::string> FakeServer::Urls() const {
    std::vector<std::string> urls;
    for (const Request& request : requests) urls.push_back(request.url);
    return urls;
}

std::shared_ptr<ContentRequest> FakeServer::Start(const std::string& url, const std::string& outputFile) {
    requests.push_back({url, outputFile});
    auto found = replies.find(url);
    // The reply is copied: changing the table later does not alter a request already started.
    Reply reply = found != replies.end() ? found->second : Reply{404, "<html>Not Found</html>"};
    return std::make_shared<FakeRequest>(std::move(reply), outputFile);
}

void ContentTest::SetUp() {
    ASSERT_TRUE(installed);
    package = root / "package";
    data = root / "data";
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(data);

    ContentPaths::SetContentFolder(package.string());
    ContentPaths::SetDataFolder(data.string());
    ContentPaths::SetCdnHost("https://cdn.example");
    ContentPaths::SetAndroid(false);
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    SessionSettings::SetAdsDisabled(false);
    JsonHandler::GetInstance().Reset();

    ContentIO::SetStartGet([this](const std::string& url, const std::string& outputFile) {
        return server.Start(url, outputFile);
    });
    ContentIO::SetLoadClip([this](const std::string& address) -> std::shared_ptr<platform::AudioClip> {
        decoded.push_back(address);
        const std::string path = address.starts_with("file://") ? address.substr(7) : address;
        if (!std::filesystem::exists(path) || !ReadFile(path).starts_with(kSong)) return nullptr;
        return std::make_shared<platform::AudioClip>(path, 2, 44100, std::vector<float>(8, 0.0f));
    });
    // Last, so that lines logged during the set-up don't count in a test.
    ClearLog();
}

void ContentTest::TearDown() {
    ContentIO::SetStartGet(nullptr);
    ContentIO::SetLoadClip(nullptr);
    JsonHandler::GetInstance().Reset();
}

} // namespace contenttest
