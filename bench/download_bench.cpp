// A 50 MB file over loopback from the local nginx: through the game's task queue
// (DownloadFileTask stepped frame by frame) against what `curl -o` does, both in this process:
// a libcurl easy handle with the curl tool's receive buffer writing the file through stdio,
// with one fdatasync at the end so that both leave the file on the disk. The two take turns,
// seven runs each; prints the median throughputs and their ratio (goal: 1.0x or better). The
// curl command itself is timed too, for reference only: it starts a process and never syncs.
// Skips with a message when nginx or curl is missing.
#include <curl/curl.h>
#include <unistd.h>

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
constexpr int kRuns = 7;
constexpr long kCurlToolBuffer = 100 * 1024; // what the curl command asks libcurl for

bool Has(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0 ||
           fs::exists(std::string("/usr/sbin/") + program);
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t ToStdio(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// `curl -o path url`, plus the fdatasync the game also does; seconds, or a negative number on failure.
double CurlToFile(const std::string& url, const fs::path& path) {
    const auto a = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1.0;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlToolBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ToStdio);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(file));
    const CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    const bool stored = std::fflush(file) == 0 && ::fdatasync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    const auto b = Clock::now();
    return result == CURLE_OK && stored && closed && fs::file_size(path) == kBytes ? Seconds(a, b) : -1.0;
}

double CurlCommand(const std::string& url, const fs::path& path) {
    const auto a = Clock::now();
    const int rc = std::system(("curl -s -o '" + path.string() + "' '" + url + "'").c_str());
    const auto b = Clock::now();
    return rc == 0 && fs::file_size(path) == kBytes ? Seconds(a, b) : -1.0;
}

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
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::vector<double> curlTimes;
    std::vector<double> commandTimes;
    std::vector<double> taskTimes;
    {
        engine::Engine engine;
        ContentPaths::SetDataFolder(work.string());
        auto& manager = TaskManager::TaskManager::GetInstance();
        for (int i = 0; i < kRuns; ++i) {
            fs::remove(work / "curl.bin");
            if (const double s = CurlToFile(url, work / "curl.bin"); s > 0) curlTimes.push_back(s);
            fs::remove(work / "curl.bin");
            if (const double s = CurlCommand(url, work / "curl.bin"); s > 0) commandTimes.push_back(s);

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
                taskTimes.push_back(Seconds(a, b));
        }
    }
    curl_global_cleanup();
    std::system((env + "'" + script.string() + "' stop >/dev/null").c_str());
    fs::remove_all(work);

    if (curlTimes.empty() || taskTimes.empty()) {
        std::printf("download_bench failed: %zu of %d curl runs and %zu of %d task runs completed\n", curlTimes.size(),
                    kRuns, taskTimes.size(), kRuns);
        return 1;
    }
    const double mb = static_cast<double>(kBytes) / (1024.0 * 1024.0);
    const double curl = Median(curlTimes);
    const double task = Median(taskTimes);
    std::printf("medians of %d runs, 50 MB over loopback, both synced to the disk:\n", kRuns);
    std::printf("curl -o (in process): %8.1f MB/s\n", mb / curl);
    std::printf("task queue:           %8.1f MB/s\n", mb / task);
    std::printf("ratio task/curl: %.2fx (goal >= 1.0x)\n", curl / task);
    if (!commandTimes.empty())
        std::printf("for reference, the curl command (process start, no sync): %8.1f MB/s\n", mb / Median(commandTimes));
    return 0;
}
