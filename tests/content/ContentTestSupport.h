#pragma once
// What the catalogue tests share: the log lines the game wrote, a scratch folder with a
// package and a data folder in it, and a content server that answers from a table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/ContentIO.h"

namespace contenttest {

struct LogLine {
    std::string tag;
    std::string message;
};

// Every line logged since the last Clear.
std::vector<LogLine> Logged();
void ClearLog();
// The messages logged, in order.
std::vector<std::string> LoggedMessages();
// How many logged messages begin with `prefix`.
int CountLogged(std::string_view prefix);

// What the server answers for one address.
struct Reply {
    long code = 200;
    std::string body;
    bool networkError = false;
    int pollsBeforeDone = 2; // the request reports done only after this many looks
};

// A content server and HTTP client in one, keeping the client's promise: a body meant for a
// file is written to a temporary file first and moved over the target only on success.
class FakeServer {
public:
    std::map<std::string, Reply> replies; // by address; unknown addresses get a 404
    struct Request {
        std::string url;
        std::string outputFile;
    };
    std::vector<Request> requests;

    std::vector<std::string> Urls() const;
    std::shared_ptr<ContentRequest> Start(const std::string& url, const std::string& outputFile);
};

using testfiles::ReadFile;
using testfiles::WriteFile;

// The bytes an audio file must start with for the stand-in decoder to take it.
inline constexpr std::string_view kSong = "OggS song bytes";

// Files in a fresh scratch folder; the catalogue's folders point into it.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestFolder folder;
    std::filesystem::path root = folder.Path();
    std::filesystem::path package; // the content folder
    std::filesystem::path data; // the writable data folder
    FakeServer server;
    std::vector<std::string> decoded; // addresses given to the audio decoder
};

} // namespace contenttest
