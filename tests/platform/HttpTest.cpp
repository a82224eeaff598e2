// Web requests against a real HTTP server running inside the test process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/LocalHttpServer.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "engine/Routine.h"
#include "platform/analytics/CollectorOutbox.h"
#include "platform/http/WebRequest.h"
#include "platform/http/WebRequestState.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WebRequest;

// Runs WebRequest against an HTTP server in the same process, raw sockets that stay silent or
// reset, and a fake disk, and checks the flags, status, error text, body and the files left
// behind. Most tests create a request, set its headers or output file, send it and poll until it
// is done, because the transfer runs on another thread. Server handlers share the fixture's
// records with the test under a mutex. The disk tests use no network: they call Begin, Write and
// Finish on the request's state themselves, in that order.
const std::string kSong = "la la la, the song of the first level";
// The quotes are part of the tag's value, so they are sent and compared along with it.
const std::string kTag = "\"v1\"";

// Polls up to 30000 times with 1 ms sleeps, so for at least 30 s. The condition is evaluated once
// more for the result, so it must be repeatable and stay true once it has become true.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 30000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
    return condition();
}

bool WaitUntilDone(const WebRequest& request) {
    return WaitUntil([&] { return request.isDone(); });
}

using testfiles::FileNames;
using testfiles::ReadFile;
using testfiles::WriteFile;

// A bare listening socket. Silent: never answers, so requests to it stay in flight. Resetting:
// reads each request and drops the connection with a TCP reset.
class RawServer {
public:
    enum class Mode {
        Silent,
        Resetting
    };
    // The zeroed address asks for port 0, which lets the kernel pick a free port; getsockname then
    // reads back the one it chose.
    explicit RawServer(Mode mode) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
        ::listen(socket_, 16);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // A silent server has no thread and accepts nothing. The kernel still completes
        // connections from the listen backlog, so a client can connect and send, and then waits
        // for an answer.
        if (mode == Mode::Resetting) thread_ = std::thread([this] { ResetEach(); });
    }
    // The order matters: shutdown makes the blocked accept fail, the thread then returns and can
    // be joined, and the descriptor is closed when nobody uses it any more.
    ~RawServer() {
        ::shutdown(socket_, SHUT_RDWR); // wakes the accept
        if (thread_.joinable()) thread_.join();
        ::close(socket_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Handles one connection at a time and ends when accept fails, which is how the destructor
    // stops it.
    void ResetEach() {
        while (true) {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0) return;
            char request[4096];
            // Reading first lets the client get as far as sending its request before the
            // connection drops. The result doesn't matter, as the connection is closed either way.
            [[maybe_unused]] auto got = ::recv(connection, request, sizeof(request), 0);
            // Lingering switched on with a timeout of zero makes close send a reset instead of the
            // usual orderly end.
            const linger reset{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
            ::close(connection);
        }
    }
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A port that nothing listens on.
int ClosedPort() {
    // Port 0 has the kernel choose a free port. The socket is closed without ever listening, so
    // connecting to the returned number is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Handlers run on the server's threads, so the record of client ports is written under the
        // lock.
        http_.server().Get("/song", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                // A set keeps one entry for each client port, so several requests over one kept
                // connection count once.
                clientPorts_.insert(request.remote_port);
            }
            response.set_header("ETag", kTag);
            // The tag is already on the response here, so the 304 carries it too; returning now
            // leaves the body empty.
            if (request.get_header_value("If-None-Match") == kTag) {
                response.status = 304;
                return;
            }
            response.set_content(kSong, "audio/ogg");
        });
        http_.server().Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            posted_ = request.get_header_value("Content-Type") + " " + request.body;
            // An empty body gets a 500, so this one address serves both the accepted and the
            // refused post.
            response.status = request.body.empty() ? 500 : 204;
        });
        http_.server().Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_param_value("n"), "text/plain");
        });
        http_.server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            // This header belongs to the redirect alone, which lets a test see whether headers of
            // an earlier answer leak into the final one.
            response.set_header("X-Hop", "first");
            response.set_redirect("/song");
        });
        http_.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such song", "text/plain");
        });
        http_.server().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("server trouble", "text/plain");
        });
        // The whole song as a part of itself, whether a range was asked for or not.
        http_.server().Get("/partial", [](const httplib::Request&, httplib::Response& response) {
            response.status = 206;
            // The last position is inclusive: the song has 37 bytes, so the header reads "bytes
            // 0-36/37".
            response.set_header("Content-Range", "bytes 0-" + std::to_string(kSong.size() - 1) + "/" +
                                                     std::to_string(kSong.size()));
            response.set_content(kSong, "audio/ogg");
        });
        http_.server().Get("/empty", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "text/plain");
        });
        // Promises 100 bytes, sends 10, hangs up.
        http_.server().Get("/cut", [](const httplib::Request&, httplib::Response& response) {
            // Returning false makes the server drop the connection. The status and headers are out
            // by then, so the client has a 200 and a body that is too short.
            response.set_content_provider(100, "audio/ogg", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(kSong.data(), 10);
                return false;
            });
        });
        // Promises 100 bytes, sends 10, then nothing until the test ends.
        http_.server().Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(100, "audio/ogg", [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(kSong.data(), 10);
                // The limit of 30 s ends the handler even if stopping_ is not set.
                const auto giveUp = std::chrono::steady_clock::now() + 30s;
                while (!stopping_ && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
                return false;
            });
        });
        // An ASSERT failing inside Start returns from Start alone; this wrapper makes SetUp stop
        // as well. The handlers are registered before the server starts taking requests.
        ASSERT_NO_FATAL_FAILURE(http_.Start());
    }

    void TearDown() override {
        // Set before the server is stopped, so that a handler in /stall leaves at its next 5 ms
        // poll instead of holding on for up to 30 s.
        stopping_ = true;
        http_.Stop();
    }

    std::string Url(const std::string& path) const { return http_.Url(path); }

    // Returns a copy made under the lock, since a server thread may be inserting at the same time.
    std::set<int> ClientPorts() {
        std::lock_guard lock(mutex_);
        return clientPorts_;
    }

    // The handlers hold a pointer to the fixture and use the members below, so the server has to
    // be stopped in TearDown, before those members are destroyed.
    LocalHttpServer http_;
    // Written by the test's thread and read by server threads without the mutex, hence atomic.
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string posted_;
    std::set<int> clientPorts_;
};

// The request is taken by value so that the coroutine keeps it alive while suspended. finished is
// set after the wait, so it must point to something that outlives the routine.
engine::Routine Download(std::shared_ptr<WebRequest> request, bool* finished) {
    request->Send();
    co_await engine::WaitForAsync(request);
    *finished = true;
}

TEST_F(HttpTest, APostSendsItsBodyAndTheCollectorSenderReadsTheAnswer) {
    platform::analytics::HttpCollectorSender sender;
    EXPECT_TRUE(sender.Post(Url("/collect"), R"({"events":[1]})"));
    {
        std::lock_guard lock(mutex_);
        // The handler stores the content type, a space and the body, so this also shows that the
        // sender declares its post as JSON.
        EXPECT_EQ(posted_, R"(application/json {"events":[1]})");
    }
    EXPECT_FALSE(sender.Post(Url("/collect"), "")) << "a 500 is no acknowledgement";
    EXPECT_FALSE(sender.Post("http://127.0.0.1:1/collect", "x")) << "nobody listening";
}

TEST_F(HttpTest, SuccessfulGetGivesBodyStatusAndHeaders) {
    auto request = WebRequest::Get(Url("/song"));
    bool finished = false;
    engine::RunSync(Download(request, &finished)); // the way the game waits for a request
    ASSERT_TRUE(finished);

    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->isNetworkError());
    EXPECT_FALSE(request->isHttpError());
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), kSong);
    EXPECT_EQ(request->downloadedBytes(), kSong.size());
    EXPECT_EQ(request->progress(), 1.0f);
    EXPECT_EQ(request->GetResponseHeader("ETag"), kTag);
    // Header names are matched without regard to case, and a header that isn't there gives an
    // empty string.
    EXPECT_EQ(request->GetResponseHeader("etag"), kTag);
    EXPECT_EQ(request->GetResponseHeader("CONTENT-TYPE"), "audio/ogg");
    EXPECT_EQ(request->GetResponseHeader("X-Not-There"), "");
}

TEST_F(HttpTest, MatchingTagGetsNotModifiedAndKeepsTheFileOnDisk) {
    const TestFolder scratch;
    const std::string catalogue = (scratch / "presets.json").string();
    WriteFile(catalogue, "cached catalogue");

    auto request = WebRequest::Get(Url("/song"));
    // If this value were the one the handler read, it would not equal kTag, and the answer would
    // be a 200 with the song, not a 304.
    request->SetRequestHeader("If-None-Match", "\"stale\"");
    request->SetRequestHeader("if-none-match", kTag); // same header, replaced
    request->SetOutputFile(catalogue);
    request->Send();
    ASSERT_TRUE(WaitUntilDone(*request));

    EXPECT_EQ(request->responseCode(), 304);
    EXPECT_FALSE(request->isNetworkError());
    EXPECT_FALSE(request->isHttpError());
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->GetResponseHeader("ETag"), kTag);
    // A 304 has no body, so the output file must keep its content and not be replaced by an empty
    // one.
    EXPECT_EQ(ReadFile(catalogue), "cached catalogue");
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"presets.json"});
}

TEST_F(HttpTest, RedirectIsFollowedAndOnlyTheFinalAnswerCounts) {
    auto request = WebRequest::Get(Url("/moved"));
    request->Send();
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), kSong);
    EXPECT_EQ(request->GetResponseHeader("X-Hop"), "");
}

TEST_F(HttpTest, DownloadToFileReplacesTheTargetAndLeavesNothingElse) {
    const TestFolder scratch;
    // A name that asks no content check: this is about the temporary file alone.
    const std::string song = (scratch / "level1.song").string();
    WriteFile(song, "old song");

    auto request = WebRequest::Get(Url("/song"));
    request->SetOutputFile(song);
    request->Send();
    ASSERT_TRUE(WaitUntilDone(*request));

    EXPECT_FALSE(request->isNetworkError());
    EXPECT_EQ(request->downloadedBytes(), kSong.size());
    // The body went to the file: downloadedBytes counts it, but nothing is kept in memory.
    EXPECT_TRUE(request->data().empty());
    EXPECT_EQ(ReadFile(song), kSong);
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"level1.song"});
}

// A 206 is the answer to a range: to a request that asked for none it is not the file.
TEST_F(HttpTest, PartialContentReplacesTheTargetOnlyForARangeTheRequestAskedFor) {
    const TestFolder scratch;
    const std::string song = (scratch / "level1.song").string();
    WriteFile(song, "old song");

    auto unasked = WebRequest::Get(Url("/partial"));
    unasked->SetOutputFile(song);
    unasked->Send();
    ASSERT_TRUE(WaitUntilDone(*unasked));
    // The status is below 400, so this counts as a network error and not as an HTTP error, and the
    // text names the status instead.
    EXPECT_TRUE(unasked->isNetworkError());
    EXPECT_EQ(unasked->responseCode(), 206);
    EXPECT_NE(unasked->error().find("status 206"), std::string::npos) << unasked->error();
    EXPECT_EQ(ReadFile(song), "old song");
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"level1.song"});

    auto asked = WebRequest::Get(Url("/partial"));
    // An open range from byte 0 asks for everything, so the part that comes back is the whole song
    // and can be compared with kSong.
    asked->SetRequestHeader("Range", "bytes=0-");
    asked->SetOutputFile(song);
    asked->Send();
    ASSERT_TRUE(WaitUntilDone(*asked));
    EXPECT_FALSE(asked->isNetworkError()) << asked->error();
    EXPECT_EQ(asked->responseCode(), 206);
    EXPECT_EQ(ReadFile(song), kSong);
}

TEST_F(HttpTest, EmptyBodyIsASuccessAndAnEmptyFile) {
    const TestFolder scratch;
    const std::string target = (scratch / "empty.txt").string();
    WriteFile(target, "something");

    auto inMemory = WebRequest::Get(Url("/empty"));
    auto toFile = WebRequest::Get(Url("/empty"));
    toFile->SetOutputFile(target);
    // Both are sent before either is waited for, so the two may be in flight together.
    inMemory->Send();
    toFile->Send();
    ASSERT_TRUE(WaitUntilDone(*inMemory));
    ASSERT_TRUE(WaitUntilDone(*toFile));

    for (const auto& request : {inMemory, toFile}) {
        EXPECT_EQ(request->responseCode(), 200);
        EXPECT_FALSE(request->isNetworkError());
        EXPECT_EQ(request->error(), "");
        EXPECT_EQ(request->downloadedBytes(), 0u);
        EXPECT_TRUE(request->data().empty());
    }
    EXPECT_TRUE(fs::exists(target));
    // The old content must be gone: an empty body with a 200 is a new, empty file, unlike the 304
    // that leaves the target alone.
    EXPECT_EQ(fs::file_size(target), 0u);
}

// The two outcomes are separate: a network error can come with status 200 when the headers arrived
// and the body broke off. Status 0 means that no answer arrived at all.
struct FailureCase {
    const char* name;
    const char* path; // on the test server; the raw servers and bad addresses are picked by name
    bool networkError;
    long responseCode;
    const char* bodyInMemory; // what a request without a file keeps: an error page's text, or nothing
};
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class HttpFailureTest : public HttpTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // Cases whose address can't be a path on the test server are told apart by name, so renaming
    // one of them in the list means changing it here too. The closed port is looked up anew on
    // each call.
    std::string AddressFor(const FailureCase& failure, RawServer& resetting) const {
        const std::string name = failure.name;
        if (name == "Reset") return resetting.Url("/song");
        if (name == "Refused") return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/song";
        if (name == "UnknownScheme") return "gopher://127.0.0.1/song";
        return Url(failure.path);
    }
};

// Every failure: the flags and status say what went wrong, there is a text, and a download
// leaves the folder as it found it, with or without a file there before; in memory an error
// page's body is kept and a broken transfer's is dropped.
TEST_P(HttpFailureTest, FailsWithoutTouchingTheTarget) {
    const FailureCase& failure = GetParam();
    RawServer resetting(RawServer::Mode::Resetting);
    const TestFolder scratch;
    const std::string song = (scratch / "level1.ogg").string();

    // The pass without a file must come first: the second pass leaves its "old song" in the
    // folder, and the first expects an empty listing.
    for (const bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "over an existing file" : "no file before");
        if (targetExists) WriteFile(song, "old song");
        auto request = WebRequest::Get(AddressFor(failure, resetting));
        request->SetTimeouts(5, 1); // the stalled case gives up after a second
        request->SetOutputFile(song);
        request->Send();
        ASSERT_TRUE(WaitUntilDone(*request));

        EXPECT_EQ(request->isNetworkError(), failure.networkError);
        // Derived from the status: 404 and 500 give true, while 200 for a broken body and 0 for no
        // answer give false.
        EXPECT_EQ(request->isHttpError(), failure.responseCode >= 400);
        EXPECT_EQ(request->responseCode(), failure.responseCode);
        EXPECT_NE(request->error(), "");
        if (targetExists) {
            EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"level1.ogg"});
            EXPECT_EQ(ReadFile(song), "old song");
        } else {
            EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{});
        }
    }

    SCOPED_TRACE("in memory");
    auto request = WebRequest::Get(AddressFor(failure, resetting));
    request->SetTimeouts(5, 1);
    request->Send();
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->isNetworkError(), failure.networkError);
    EXPECT_EQ(request->isHttpError(), failure.responseCode >= 400);
    EXPECT_EQ(request->responseCode(), failure.responseCode);
    EXPECT_NE(request->error(), "");
    // An error page's text is kept, but the 10 bytes that /cut and /stall deliver are dropped,
    // because a broken body is not handed out as if it were whole.
    EXPECT_EQ(request->text(), failure.bodyInMemory);
    // For an HTTP error the text must contain the status number, such as "404".
    if (failure.responseCode >= 400) {
        EXPECT_NE(request->error().find(std::to_string(failure.responseCode)), std::string::npos) << request->error();
    }
}

// CutOffBody and StalledBody expect status 200 together with a network error, since both servers
// send their headers before the body fails. The last three have no path because AddressFor builds
// their addresses.
INSTANTIATE_TEST_SUITE_P(Kinds, HttpFailureTest,
                         ::testing::Values(FailureCase{"NotFound", "/missing", false, 404, "no such song"},
                                           FailureCase{"ServerError", "/broken", false, 500, "server trouble"},
                                           FailureCase{"CutOffBody", "/cut", true, 200, ""},
                                           FailureCase{"StalledBody", "/stall", true, 200, ""},
                                           FailureCase{"Reset", "", true, 0, ""},
                                           FailureCase{"Refused", "", true, 0, ""},
                                           FailureCase{"UnknownScheme", "", true, 0, ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HttpTest, OutputFileInAMissingFolderFailsWithAReason) {
    const TestFolder scratch;
    auto request = WebRequest::Get(Url("/song"));
    // The missing folder is not created on the way: the request fails with a "Can't" text and the
    // scratch folder stays empty.
    request->SetOutputFile((scratch / "no-such-folder/level1.ogg").string());
    request->Send();
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_EQ(request->error().rfind("Can't", 0), 0u) << request->error();
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{});
}

TEST_F(HttpTest, SequentialRequestsReuseTheConnection) {
    // Each request is finished before the next is sent, so the connection is idle and can be used
    // again.
    for (int i = 0; i < 3; ++i) {
        auto request = WebRequest::Get(Url("/song"));
        request->Send();
        ASSERT_TRUE(WaitUntilDone(*request));
        ASSERT_EQ(request->responseCode(), 200);
    }
    // One client port over three requests means one connection.
    EXPECT_EQ(ClientPorts().size(), 1u);
}

TEST_F(HttpTest, ManyConcurrentRequestsAllComplete) {
    const TestFolder scratch;
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 40; ++i) {
        // Each request asks for its own number back, so a body delivered to the wrong request
        // shows up as a wrong number.
        auto request = WebRequest::Get(Url("/echo?n=" + std::to_string(i)));
        // Odd numbers go to files and even ones stay in memory, so both kinds of output run side
        // by side.
        if (i % 2 == 1) request->SetOutputFile((scratch / ("cover" + std::to_string(i) + ".bin")).string());
        request->Send();
        requests.push_back(request);
    }
    for (int i = 0; i < 40; ++i) {
        WebRequest& request = *requests[static_cast<std::size_t>(i)];
        ASSERT_TRUE(WaitUntilDone(request)) << i;
        EXPECT_EQ(request.responseCode(), 200) << i;
        const std::string body = i % 2 == 1 ? ReadFile((scratch / ("cover" + std::to_string(i) + ".bin")).string()) : request.text();
        EXPECT_EQ(body, std::to_string(i));
    }
    // Half of the 40 requests wrote a file each; a temporary file left behind would make the count
    // larger than 20.
    EXPECT_EQ(FileNames(scratch.Path()).size(), 20u);
}

TEST_F(HttpTest, AbortEndsTheRequestAtOnceAndRemovesItsFile) {
    RawServer silent(RawServer::Mode::Silent);
    const TestFolder scratch;
    // The silent server keeps the request in flight, so it can't finish by itself before the
    // abort.
    auto request = WebRequest::Get(silent.Url("/song"));
    request->SetOutputFile((scratch / "level1.ogg").string());
    request->Send();
    ASSERT_TRUE(WaitUntil([&] { return !FileNames(scratch.Path()).empty(); })); // its temporary file is open

    // Nothing waits after this call: by the time Abort returns, the request must be done and its
    // temporary file gone.
    request->Abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_FALSE(request->isHttpError());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{});

    request->Abort(); // twice is harmless
    EXPECT_EQ(request->error(), "Request aborted");
}

TEST_F(HttpTest, AbortBeforeSendKeepsItFromRunning) {
    auto request = WebRequest::Get(Url("/song"));
    request->Abort();
    // Sending after an abort must do nothing: the request is already done with the abort's error,
    // and the handler records no client port.
    request->Send();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_TRUE(ClientPorts().empty());
}

TEST_F(HttpTest, DestroyingRequestsInFlightIsSafe) {
    RawServer silent(RawServer::Mode::Silent);
    const TestFolder scratch;
    {
        std::vector<std::shared_ptr<WebRequest>> requests;
        for (int i = 0; i < 4; ++i) {
            // Odd requests get no answer at all, and even ones are stuck in the middle of a body
            // after 10 bytes, so requests are destroyed in both states.
            auto request = WebRequest::Get(i % 2 ? silent.Url("/song") : Url("/stall"));
            request->SetOutputFile((scratch / ("song" + std::to_string(i) + ".ogg")).string());
            request->Send();
            requests.push_back(request);
        }
        // Waits until all four temporary files exist, so that the end of the block destroys
        // requests which have really started.
        ASSERT_TRUE(WaitUntil([&] { return FileNames(scratch.Path()).size() == 4; }));
    }
    // Checked straight after the block, without polling: the files must be gone once the requests
    // are destroyed.
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{});

    auto next = WebRequest::Get(Url("/song")); // the transfer thread carries on
    next->Send();
    ASSERT_TRUE(WaitUntilDone(*next));
    EXPECT_EQ(next->text(), kSong);
}

// Leaving the game with a download in flight ends it cleanly and removes its temporary file.
TEST(HttpExitTest, ExitWithRequestsInFlightIsClean) {
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a fork of a process that may already have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder scratch;
    // std::exit runs the destructors of static objects but not those of the block's locals, so the
    // request is still in flight when the process winds down. Code 0 stands for one temporary file
    // being there at that moment; with none, the child leaves with 3 and the test fails.
    EXPECT_EXIT(
        {
            RawServer silent(RawServer::Mode::Silent);
            auto request = WebRequest::Get(silent.Url("/song"));
            request->SetOutputFile((scratch / "level1.ogg").string());
            request->Send();
            WaitUntil([&] { return !FileNames(scratch.Path()).empty(); });
            std::exit(FileNames(scratch.Path()).size() == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{});
}

// ---- the body on the disk ----

// A disk that takes short writes, is interrupted or fills up, and notes at each sync whether
// the target already holds the new body. Only the test's own thread drives the request.
struct FakeDisk {
    std::size_t piece = 0; // most bytes one write takes; 0: all it is given
    bool interrupts = false; // every other write is interrupted before it writes anything
    // Bytes the disk takes in total; the default is so large that it doesn't fill up.
    std::size_t room = std::numeric_limits<std::size_t>::max();
    // Bytes really written so far, counted against room.
    std::size_t taken = 0;
    // Flipped before each write when interrupts is set. It starts as false, so the very first
    // write is interrupted.
    bool interruptNext = false;
    // The target's path and the body it should end up with; NoteSync compares the two to tell
    // whether the rename has happened.
    std::string target;
    std::string newBody;
    std::vector<std::string> syncs;
};
// The replacement functions have the plain signatures of the system calls and no argument for a
// context, so their settings and records live in a global. Each case must assign a fresh one.
FakeDisk fakeDisk;

// Keeps to the contract of write: it returns the bytes taken, or -1 with errno set. The
// interruption is decided before the room is looked at, so an interrupted call takes no space.
ssize_t FakeWrite(int fd, const void* bytes, std::size_t size) {
    // The single = is meant: the flag is flipped and then tested, so with interrupts on, calls 1,
    // 3, 5 and so on fail and the ones between go through.
    if (fakeDisk.interrupts && (fakeDisk.interruptNext = !fakeDisk.interruptNext)) {
        errno = EINTR;
        return -1;
    }
    // A write that reaches the limit is shortened and succeeds; the error comes with the next
    // call, as on a real disk.
    if (fakeDisk.taken >= fakeDisk.room) {
        errno = ENOSPC;
        return -1;
    }
    // The smallest of the request, the piece limit and the room left. With room for 2 MiB + 1000
    // bytes and 2 MiB taken, a call for 524411 bytes writes 1000, and the next one gets ENOSPC.
    // The check above keeps the subtraction from wrapping below zero.
    size = std::min({size, fakeDisk.piece > 0 ? fakeDisk.piece : size, fakeDisk.room - fakeDisk.taken});
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote > 0) fakeDisk.taken += static_cast<std::size_t>(wrote);
    return wrote;
}

// The rename itself isn't observed but inferred: while the target still reads "old song", the sync
// came before it.
std::string NoteSync(const char* what) {
    return std::string(what) + (ReadFile(fakeDisk.target) == fakeDisk.newBody ? " after the rename" : " before the rename");
}
// The note is made before the real sync runs, so it describes the moment at which the sync was
// asked for.
int FakeSyncData(int fd) {
    fakeDisk.syncs.push_back(NoteSync("file"));
    return ::fdatasync(fd);
}
int FakeSyncFolder(int fd) {
    fakeDisk.syncs.push_back(NoteSync("folder"));
    return ::fsync(fd);
}

struct DiskCase {
    const char* name;
    std::size_t piece;
    bool interrupts;
    std::size_t room;
    const char* failure; // the reason a full disk gives; null when the download is kept
};
void PrintTo(const DiskCase& disk, std::ostream* out) { *out << disk.name; }

class HttpDiskTest : public ::testing::TestWithParam<DiskCase> {};

constexpr std::size_t kMiB = 1 << 20;

// The transfer side's calls, as the transfer thread makes them, for a body of a few blocks and
// a part block, handed over in uneven pieces: the file holds every byte, synced before its
// rename and its folder after; a full disk fails with the reason and keeps the old file.
TEST_P(HttpDiskTest, TheWholeBodyReachesTheDiskOrTheOldFileStays) {
    const DiskCase& disk = GetParam();
    const TestFolder scratch;
    const std::string target = (scratch / "level1.song").string();
    WriteFile(target, "old song");
    // 2621563 bytes, which is not a whole number of MiB, so a part is left over after the full
    // blocks.
    std::string body(2 * kMiB + kMiB / 2 + 123, '\0');
    // The fixed seed gives the same bytes on every run, and varied bytes make a lost, repeated or
    // misplaced piece show in the comparison.
    std::mt19937 random(3);
    for (char& byte : body) byte = static_cast<char>(random());
    // Fills the first three members in their declared order and leaves the rest at their defaults,
    // which clears the counters and syncs of the case before. The target and the body are set
    // afterwards because this replaces the whole object.
    fakeDisk = FakeDisk{disk.piece, disk.interrupts, disk.room};
    fakeDisk.target = target;
    fakeDisk.newBody = body;

    // The state is created directly and not sent, so no transfer thread touches it or the global
    // disk.
    auto request = std::make_shared<WebRequest::State>("http://content.test/level1.song");
    request->outputPath = target;
    request->disk = {&FakeWrite, &FakeSyncData, &FakeSyncFolder};
    ASSERT_TRUE(request->Begin());
    bool stopped = false;
    // The pieces grow as 1, 10, 37, 118 and so on up to 265717; the next, 797158, wraps at 300 KiB
    // to 182758. The position advances by the piece just written before the next size is worked
    // out, and the last piece is cut to what remains.
    for (std::size_t at = 0, piece = 1; at < body.size() && !stopped; at += piece, piece = piece * 3 + 7) {
        piece = std::min(piece % (300 * 1024), body.size() - at);
        // A false from Write means that the body can't be stored, and no more of it is handed
        // over.
        stopped = !request->Write(body.data() + at, piece);
    }
    WebRequest::State::Outcome outcome;
    outcome.responseCode = 200;
    outcome.headers["content-length"] = std::to_string(body.size());
    // Finish is told of a failed transfer when a write was refused. If the disk fills at the part
    // block written at the end, the transfer itself may look complete, and Finish has to find the
    // failure on its own.
    if (stopped) {
        outcome.failed = true;
        outcome.error = "Failure writing output to destination";
    }
    request->Finish(std::move(outcome));

    // Holds for kept and failed downloads alike: one file under the target's name and no temporary
    // file next to it.
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"level1.song"});
    if (!disk.failure) {
        EXPECT_FALSE(request->networkError) << request->error;
        // Compared inside EXPECT_TRUE so that a mismatch prints the size instead of 2.6 million
        // random bytes.
        EXPECT_TRUE(ReadFile(target) == body) << "the file holds " << fs::file_size(target) << " bytes";
        // Syncing the data before the rename keeps the new name from pointing at bytes that a
        // crash could lose; syncing the folder afterwards makes the rename itself last.
        EXPECT_EQ(fakeDisk.syncs, (std::vector<std::string>{"file before the rename", "folder after the rename"}));
    } else {
        EXPECT_TRUE(request->networkError);
        // The disk's own reason must win over the general write error that the outcome carries.
        EXPECT_EQ(request->error, "Can't write '" + target + "': " + disk.failure);
        EXPECT_EQ(ReadFile(target), "old song");
        // A body that couldn't be written in full is neither synced nor renamed over the old file.
        EXPECT_TRUE(fakeDisk.syncs.empty());
    }
}

// The limits 1000 and 70001 don't divide a MiB evenly, so a block ends with a shorter write.
// Combined with interruptions, this checks that a retry carries on at the right byte.
INSTANTIATE_TEST_SUITE_P(
    Disks, HttpDiskTest,
    ::testing::Values(DiskCase{"WholeWrites", 0, false, std::numeric_limits<std::size_t>::max(), nullptr},
                      DiskCase{"ShortWrites", 1000, false, std::numeric_limits<std::size_t>::max(), nullptr},
                      DiskCase{"InterruptedWrites", 0, true, std::numeric_limits<std::size_t>::max(), nullptr},
                      DiskCase{"ShortAndInterrupted", 70001, true, std::numeric_limits<std::size_t>::max(), nullptr},
                      // Full in the middle of a block, then in the part block written at the end.
                      DiskCase{"FullDuringTheTransfer", 0, false, kMiB + kMiB / 2, "No space left on device"},
                      DiskCase{"FullAtTheLastBlock", 0, false, 2 * kMiB + 1000, "No space left on device"}),
    [](const auto& disk) { return std::string(disk.param.name); });

} // namespace
