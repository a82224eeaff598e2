#pragma once
// What the task tests share: an engine stepped frame by frame with the device clock tied to
// its real-time clock, a scratch folder that the content paths point into, a task whose run
// is scripted, a recorder of completion events, and an HTTP server inside the test process.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/LocalHttpServer.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "engine/Engine.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/BaseTask.h"

namespace taskstest {

using TaskManager::Priority;
using TaskManager::Result;
using TaskManager::TaskPtr;

// A task that takes `frames` frames and then ends with the next outcome of its script (the
// last one repeating). Every start is written to `starts`, when given, under its label.
class ScriptedTask : public TaskManager::Tasks::BaseTask {
public:
    ScriptedTask(std::string label, std::optional<std::string> key, int frames = 1,
                 std::vector<Result> script = {Result::Success}, std::vector<std::string>* starts = nullptr)
        : label_(std::move(label)), key_(std::move(key)), frames_(frames), script_(std::move(script)), starts_(starts) {}

    [[nodiscard]] std::optional<std::string> GetKey() const override { return key_; }
    engine::Routine Start() override;

    int runs = 0; // starts
    int finished = 0; // runs that reached their end
    const std::string& label() const { return label_; }

private:
    std::string label_;
    std::optional<std::string> key_;
    int frames_;
    std::vector<Result> script_;
    std::vector<std::string>* starts_;
};

// Keeps every task the manager reports, with its result at that moment.
class Completions {
public:
    explicit Completions(TaskManager::TaskManager& manager);
    struct Entry {
        TaskPtr task;
        Result result;
    };
    std::vector<Entry> entries;
    std::size_t size() const { return entries.size(); }

private:
    engine::Subscription subscription_;
};

// Folders, clock, preferences and the device's facts, put back after each test.
class TaskTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    TaskManager::TaskManager& Manager() { return TaskManager::TaskManager::GetInstance(); }
    void Frames(int n, float dt = kFrame);
    // Steps frames of `dt` until `seconds` of engine time have passed.
    void Seconds(float seconds, float dt = 0.1f);
    // Steps frames (sleeping a little in each, so that transfers can progress) until
    // `condition` holds; false after about 10 s of real time.
    [[nodiscard]] bool StepUntil(const std::function<bool()>& condition);
    // Queues `task` and steps frames until the manager reports it; its result then (Failed
    // when it was not reported in time).
    [[nodiscard]] Result RunToEnd(const TaskPtr& task);
    // Moves the device clock on without stepping frames.
    void AdvanceClock(std::chrono::milliseconds by) { clockOffset_ += by; }

    TestFolder folder;
    std::filesystem::path root = folder.Path();
    std::filesystem::path package; // the content folder
    std::filesystem::path data; // the data folder
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();

private:
    std::chrono::system_clock::time_point clockBase_;
    std::chrono::milliseconds clockOffset_{0};
};

using testfiles::ReadFile;
using testfiles::WriteFile;

} // namespace taskstest

namespace taskstest {

// Whole files of each kind the game downloads, made once per process with the game's own
// tools: a short song, a cover as PNG and as JPEG, a blade package.
const std::string& SongBytes();
const std::string& CoverPngBytes();
const std::string& CoverJpegBytes();
const std::string& BladeGlbBytes();

// A black RGBA PNG of `width` by `height` whose pixel stream inflates to `streamBytes` zero
// bytes (by default exactly its rows), made without ever holding its pixels: a header that
// claims more or fewer pixels than the stream holds is a few bytes' difference.
std::string BlackPng(int width, int height, std::uint64_t streamBytes = 0);

// A bare local server that answers every connection with `reply` as it is (status line,
// headers and body, so a body that ends with the connection can be sent) and hangs up.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    std::string Url(const std::string& path) const;
    int Count() const { return count_.load(); }

private:
    int socket_ = -1;
    int port_ = 0;
    std::string reply_;
    std::atomic<int> count_{0};
    std::thread thread_;
};

} // namespace taskstest
