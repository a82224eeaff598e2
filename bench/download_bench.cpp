// A 50 MB file over loopback from the local nginx: through the game's task queue
// (DownloadFileTask stepped frame by frame) against curl fetching the same file, best of
// three each. Prints both throughputs and their ratio (goal: 0.9x or better). Skips with a
// message when nginx or curl is missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "content/ContentPaths.h"
#include "engine/Engine.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t kBytes = 50u * 1024 * 1024;
constexpr int kPort = 8097;

bool Has(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0 ||
           fs::exists(std::string("/usr/sbin/") + program);
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

} // namespace

int main(int argc, char** argv) {
    if (!Has("nginx") || !Has("curl")) {
        std::printf("download_bench skipped: nginx or curl is not installed (scripts/deps.sh)\n");
        return 0;
    }
    fs::path script = argc > 1 ? fs::path(argv[1]) : fs::path(PLEXA_SOURCE_DIR) / "scripts" / "content-server.sh";
    const fs::path work = fs::temp_directory_path() / ("plexa_download_bench_" + std::to_string(::getpid()));
    const fs::path served = work / "served";
    fs::create_directories(served / "shared");
    {
        std::vector<char> block(1 << 20);
        std::mt19937 random(7);
        for (char& c : block) c = static_cast<char>(random());
        std::ofstream out(served / "shared" / "big.bin", std::ios::binary);
        for (std::size_t i = 0; i < kBytes / block.size(); ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::string env = "PLEXA_SERVER_RUN='" + (work / "run").string() + "' PLEXA_SERVER_PORT=" + std::to_string(kPort) + " ";
    if (std::system((env + "'" + script.string() + "' start '" + served.string() + "' >/dev/null").c_str()) != 0) {
        std::printf("download_bench skipped: the content server did not start\n");
        fs::remove_all(work);
        return 0;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(kPort) + "/shared/big.bin";

    double curlBest = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto a = Clock::now();
        const int rc = std::system(("curl -s -o '" + (work / "curl.bin").string() + "' '" + url + "'").c_str());
        const auto b = Clock::now();
        if (rc == 0) curlBest = std::min(curlBest, Seconds(a, b));
    }

    double taskBest = 1e9;
    {
        engine::Engine engine;
        ContentPaths::SetDataFolder(work.string());
        auto& manager = TaskManager::TaskManager::GetInstance();
        for (int i = 0; i < 3; ++i) {
            fs::remove(work / "task.bin");
            auto task = std::make_shared<TaskManager::Tasks::DownloadFileTask>(url, (work / "task.bin").string());
            bool finished = false;
            engine::Subscription watch = engine::Subscribe(
                manager.OnTaskCompleted, [&](const void*, const TaskManager::TaskCompleteEventArgs& e) {
                    if (e.Task == task) finished = true;
                });
            const auto a = Clock::now();
            manager.AddTask(task);
            while (!finished) {
                engine.Step(1.0f / 60.0f);
                std::this_thread::sleep_for(std::chrono::microseconds(500)); // a frame's idle time
            }
            const auto b = Clock::now();
            if (task->GetResult() == TaskManager::Result::Success && fs::file_size(work / "task.bin") == kBytes)
                taskBest = std::min(taskBest, Seconds(a, b));
        }
    }
    std::system((env + "'" + script.string() + "' stop >/dev/null").c_str());
    fs::remove_all(work);

    const double mb = static_cast<double>(kBytes) / (1024.0 * 1024.0);
    std::printf("curl:       %8.1f MB/s\n", mb / curlBest);
    std::printf("task queue: %8.1f MB/s\n", mb / taskBest);
    std::printf("ratio task/curl: %.2fx (goal >= 0.9x)\n", curlBest / taskBest);
    return 0;
}
