// A hostile content server against the two ways the game downloads into a file: the song
// download of the catalogue and the download task (covers, icons, songs). Only a whole file
// of the kind its name says is kept; anything else leaves what was there and says why.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "content/JsonHandler.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace taskstest {
namespace {

namespace fs = std::filesystem;
using TaskManager::Tasks::DownloadFileTask;
using ::testing::Contains;
using ::testing::HasSubstr;

struct Kind {
    const char* name;
    const char* fileName;
    const std::string& (*bytes)();
    const char* contentType;
};

const Kind kKinds[] = {
    {"song", "level.ogg", &SongBytes, "audio/ogg"},
    {"png", "cover.png", &CoverPngBytes, "image/png"},
    {"jpeg", "cover.jpg", &CoverJpegBytes, "image/jpeg"},
    {"blade", "katana.glb", &BladeGlbBytes, "model/gltf-binary"},
};

// How the server answers; `why` is what the log line must say (a cut-off body is refused
// for whichever reason the cut gives: a broken page, chunk or declared length).
enum class Answer {
    Whole,
    HtmlPage,
    CutOffAtClose,
    ShortContentLength,
    RedirectWithBody,
    Empty
};

struct HostileCase {
    Kind kind;
    Answer answer;
    const char* why; // null: the body is kept
};

std::string NameOf(Answer answer) {
    switch (answer) {
    case Answer::Whole: return "Whole";
    case Answer::HtmlPage: return "HtmlPage";
    case Answer::CutOffAtClose: return "CutOffAtClose";
    case Answer::ShortContentLength: return "ShortContentLength";
    case Answer::RedirectWithBody: return "RedirectWithBody";
    case Answer::Empty: return "Empty";
    }
    return "?";
}

std::vector<HostileCase> Cases() {
    std::vector<HostileCase> cases;
    for (const Kind& kind : kKinds) {
        cases.push_back({kind, Answer::Whole, nullptr});
        cases.push_back({kind, Answer::HtmlPage, "not a"});
        cases.push_back({kind, Answer::CutOffAtClose, ""});
        cases.push_back({kind, Answer::ShortContentLength, ""});
        cases.push_back({kind, Answer::RedirectWithBody, "status 302"});
        cases.push_back({kind, Answer::Empty, "not a"});
    }
    return cases;
}

const std::string kPage = "<html><body>Sign in to the network</body></html>";

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.kind.name << " " << NameOf(c.answer); }

class HostileServer : public TaskTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        const HostileCase& c = GetParam();
        const std::string& file = c.kind.bytes();
        const std::string type = c.kind.contentType;
        http.server().Get("/file", [this, c, file, type](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            switch (c.answer) {
            case Answer::Whole: response.set_content(file, type); break;
            case Answer::HtmlPage: response.set_content(kPage, "text/html"); break;
            // Consistent with itself: the promised length is the length sent, the file is longer.
            case Answer::ShortContentLength: response.set_content(file.substr(0, file.size() * 2 / 3), type); break;
            case Answer::RedirectWithBody:
                response.status = 302;
                response.set_content(kPage, "text/html");
                break;
            case Answer::Empty: response.set_content("", type); break;
            case Answer::CutOffAtClose: break;
            }
        });
        http.Start();
        // No length and no chunks: the body ends where the server hangs up, half way.
        closing = std::make_unique<RawReplyServer>("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                                                   "\r\nConnection: close\r\n\r\n" + file.substr(0, file.size() / 2));
        target = data / "GameData" / "Cache" / c.kind.fileName;
        fs::create_directories(target.parent_path());
    }

    std::string Address() const {
        return GetParam().answer == Answer::CutOffAtClose ? closing->Url("/file") : http.Url("/file");
    }

    // The target and nothing else in its folder, holding `bytes`.
    void ExpectOnly(const std::string& bytes) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{GetParam().kind.fileName});
        EXPECT_EQ(ReadFile(target), bytes);
    }

    void ExpectOutcome(bool succeeded, const std::vector<std::string>& log) {
        const HostileCase& c = GetParam();
        if (!c.why) {
            EXPECT_TRUE(succeeded);
            ExpectOnly(c.kind.bytes());
            return;
        }
        EXPECT_FALSE(succeeded);
        ExpectOnly("the copy from before");
        EXPECT_THAT(log, Contains(AllOf(HasSubstr("Can't keep the download of"), HasSubstr(c.why))));
    }

    LocalHttpServer http;
    std::unique_ptr<RawReplyServer> closing;
    fs::path target;
};

TEST_P(HostileServer, TheDownloadTaskKeepsOnlyAWholeFileOfItsKind) {
    WriteFile(target, "the copy from before");
    LogCapture::Take();
    const Result result = RunToEnd(std::make_shared<DownloadFileTask>(Address(), target.string()));
    ExpectOutcome(result == Result::Success, LogCapture::Take());
}

TEST_P(HostileServer, TheSongDownloadKeepsOnlyAWholeFileOfItsKind) {
    WriteFile(target, "the copy from before");
    LogCapture::Take();
    bool reported = false;
    bool succeeded = false;
    DownloadActionComplete done = [&](bool success) {
        reported = true;
        succeeded = success;
    };
    engine::RunSync(JsonHandler::LoadSoundFile(Address(), target.string(), done));
    ASSERT_TRUE(StepUntil([&] { return reported; }));
    ExpectOutcome(succeeded, LogCapture::Take());
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileServer, ::testing::ValuesIn(Cases()), [](const auto& answer) {
    return std::string(answer.param.kind.name) + "_" + NameOf(answer.param.answer);
});

} // namespace
} // namespace taskstest
