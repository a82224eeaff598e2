/*
 * Drives the task manager's tests on engine time instead of wall time. SetUp points the content
 * paths, preferences and device clock at state the test owns; the stepping methods then run the
 * engine, and the manager's completion event carries results back to Completions and RunToEnd.
 * Transfers need real time, so StepUntil sleeps between frames while Frames and Seconds do not.
 * Fixture files are built on first request and kept as bytes in function statics, and
 * RawReplyServer answers from a thread of its own.
 */
#include "TaskTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stb/stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include "common/LogCapture.h"
#include "content/ContentPaths.h"
#include "engine/PlayerPrefs.h"
#include "platform/device/Device.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tools/demo/BladeModel.h"
#include "tools/demo/CoverArt.h"
#include "tools/demo/OggVorbisWriter.h"

namespace taskstest {

using namespace std::chrono_literals;

engine::Routine ScriptedTask::Start() {
    // The outcome is picked before runs goes up, so runs is the index of this start. With a script
    // of Failed, Success three starts give Failed, Success, Success: index 2 is held at size() - 1
    // = 1. The empty check comes first because size() - 1 would wrap around on an empty script.
    const Result outcome = script_.empty() ? Result::Success : script_[std::min(static_cast<std::size_t>(runs), script_.size() - 1)];
    ++runs;
    if (starts_) starts_->push_back(label_);
    for (int i = 0; i < frames_; ++i) co_await engine::NextFrame();
    ++finished;
    SetResult(outcome);
}

Completions::Completions(TaskManager::TaskManager& manager)
    : subscription_(engine::Subscribe(manager.OnTaskCompleted, [this](const void*, const TaskManager::TaskCompleteEventArgs& args) {
          // The result is copied at the event, so a later run of the same task leaves this entry
          // as it was; an event without a task counts as Failed.
          entries.push_back({args.Task, args.Task ? args.Task->GetResult() : Result::Failed});
      })) {}

void TaskTest::SetUp() {
    package = root / "package";
    data = root / "data";
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(data);
    ContentPaths::SetContentFolder(package.string());
    ContentPaths::SetDataFolder(data.string());
    ContentPaths::SetAndroid(false);
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    TaskManager::Misc::ModelPackageCache::SetShared(nullptr);
    clockBase_ = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    platform::Device::SetClock([this] {
        // reset() empties the pointer before it deletes the engine, so a clock read during
        // teardown falls back to 0 instead of touching a half-destroyed engine.
        const double real = engine ? engine->time().realtimeSinceStartup : 0.0;
        return clockBase_ + clockOffset_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(real));
    });
    LogCapture::Take();
}

void TaskTest::TearDown() {
    engine.reset(); // the manager goes with its engine
    platform::Device::Reset();
    TaskManager::Misc::ModelPackageCache::SetShared(nullptr);
}

void TaskTest::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine->Step(dt);
}

void TaskTest::Seconds(float seconds, float dt) {
    const double until = engine->time().realtimeSinceStartup + seconds - 1e-6;
    while (engine->time().realtimeSinceStartup < until) engine->Step(dt);
}

bool TaskTest::StepUntil(const std::function<bool()>& condition) {
    // 5000 rounds of 2 ms make the 10 s of real time, but at 1/60 s a frame they cover only about
    // 83 s of engine time, so a longer engine wait needs a loop of its own.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        engine->Step(kFrame);
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

Result TaskTest::RunToEnd(const TaskPtr& task) {
    bool reported = false;
    Result result = Result::Failed;
    // Subscribed before AddTask so that no report can be missed. The handler writes to the locals
    // above by reference; being declared after them, the subscription is destroyed first.
    engine::Subscription watch = engine::Subscribe(
        Manager().OnTaskCompleted, [&](const void*, const TaskManager::TaskCompleteEventArgs& args) {
            if (args.Task != task) return;
            reported = true;
            result = args.Task->GetResult();
        });
    Manager().AddTask(task);
    EXPECT_TRUE(StepUntil([&] { return reported; })) << "the task was not reported";
    return result;
}

} // namespace taskstest

namespace taskstest {
namespace {

std::filesystem::path FixtureFolder() {
    static const TestFolder folder("fixtures");
    return folder.Path();
}

std::string MadeWith(const std::string& name, const std::function<bool(const std::string&)>& make) {
    const std::string path = (FixtureFolder() / name).string();
    if (!make(path)) ADD_FAILURE() << "Can't make the fixture " << path;
    std::string bytes = ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

std::string BlackPng(int width, int height, std::uint64_t streamBytes) {
    const auto big = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const std::string& data) {
        big(png, static_cast<std::uint32_t>(data.size()));
        const std::string typed = type + data;
        png += typed;
        big(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    big(header, static_cast<std::uint32_t>(width));
    big(header, static_cast<std::uint32_t>(height));
    // The length is given because the bytes include zeros; built from the bare literal, the string
    // would end after two of them.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, not interlaced
    chunk("IHDR", header);
    // Each row is one filter byte plus four bytes a pixel: 3 by 2 gives 2 * (1 + 12) = 26.
    // Widening before multiplying keeps large sizes from overflowing int.
    if (streamBytes == 0) streamBytes = static_cast<std::uint64_t>(height) * (1 + static_cast<std::uint64_t>(width) * 4);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    static const std::array<Bytef, 64 * 1024> zeros{};
    std::array<Bytef, 64 * 1024> out{};
    std::string compressed;
    // Feeds the same zero block again and again. 100000 bytes go in as 65536 with Z_NO_FLUSH, then
    // 34464 with Z_FINISH; exactly 65536 go in as a single finishing block.
    for (std::uint64_t left = streamBytes;;) {
        const std::uint64_t take = std::min<std::uint64_t>(left, zeros.size());
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(take);
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A full output buffer means deflate may have more to give, so it is called again until
        // room is left; only then is the input used up and next_in free to be reset.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", "");
    return png;
}

const std::string& SongBytes() {
    static const std::string bytes = MadeWith("song.ogg", [](const std::string& path) {
        demo::OggVorbisSettings settings;
        settings.channels = 1;
        settings.frequency = 22050;
        std::vector<float> samples(5512);
        // The sign flips every 25 samples, which at 22050 Hz is a 441 Hz square wave; 5512 samples
        // last a quarter of a second.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 25) % 2 ? 0.3f : -0.3f;
        return demo::WriteOggVorbis(path, samples, settings);
    });
    return bytes;
}

const std::string& CoverPngBytes() {
    static const std::string bytes = MadeWith("cover.png", [](const std::string& path) { return demo::WriteCoverPng(path, 1); });
    return bytes;
}

const std::string& CoverJpegBytes() {
    static const std::string bytes = MadeWith("cover.jpg", [](const std::string& path) {
        std::vector<std::uint8_t> pixels(16 * 16 * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
        return stbi_write_jpg(path.c_str(), 16, 16, 3, pixels.data(), 90) != 0;
    });
    return bytes;
}

const std::string& BladeGlbBytes() {
    static const std::string bytes = [] {
        const std::vector<std::uint8_t> glb = demo::BladeGlb(0);
        return std::string(glb.begin(), glb.end());
    }();
    return bytes;
}

RawReplyServer::RawReplyServer(std::string reply) : reply_(std::move(reply)) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // sin_port is still 0, so the system picks a free port; getsockname then writes it into
    // address.
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
    ::listen(socket_, 16);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        while (true) {
            const int connection = ::accept(socket_, nullptr, nullptr);
            if (connection < 0) return;
            ++count_;
            // The whole request first, so that hanging up never resets the connection.
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            for (std::size_t sent = 0; sent < reply_.size();) {
                // send may take just part of the reply, hence the offset. MSG_NOSIGNAL turns a
                // client that has gone into an error return instead of a SIGPIPE that would end
                // the test process.
                const auto wrote = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    });
}

// The order matters: shutdown makes accept fail and the thread return, join waits for a reply in
// progress, and only then is the descriptor closed, so the thread never calls accept on a number
// that has been reused.
RawReplyServer::~RawReplyServer() {
    ::shutdown(socket_, SHUT_RDWR); // wakes the accept
    thread_.join();
    ::close(socket_);
}

std::string RawReplyServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

} // namespace taskstest
