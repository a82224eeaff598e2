// Peak memory of a headless level run against the length of its song.
//
// Copies the demo content built beside this bench, puts a synthesized song as the first
// level's song (a quiet tone, mono 22.05 kHz, 3 and then 30 minutes long), and runs the game
// beside it headless on that level for 900 frames (15 s: the song's load and its first
// seconds of play; the chart is the demo one). Prints each run's peak resident memory
// (the child's maxrss) and the ratio of the long to the short; the goal is the long song's
// run within 20 MB of the short one's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tools/demo/OggVorbisWriter.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 22050;

bool WriteTone(const fs::path& path, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / kRate));
    demo::OggVorbisSettings settings;
    settings.channels = 1;
    settings.frequency = kRate;
    settings.quality = 0.0f;
    std::string error;
    if (!demo::WriteOggVorbis(path.string(), samples, settings, &error)) {
        std::fprintf(stderr, "Can't write the song '%s': %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The child's peak resident memory in MB, or a negative number when the run failed.
double PeakOfRun(const fs::path& game, const fs::path& content, const fs::path& data) {
    std::vector<std::string> args = {game.string(), "--headless", "--autoplay", "--level", "0", "--frames", "900",
                                     "--content-dir", content.string(), "--data-dir", data.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // fork, not posix_spawn: a child that shares this process's memory until it execs
    // inherits this process's peak (the long song's samples) as its own.
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        if (chdir(data.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "Can't measure the run on '%s': the game exited with %d\n", content.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return -1.0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
} // namespace

int main(int, char** argv) {
    const fs::path build = fs::canonical(argv[0]).parent_path().parent_path();
    const fs::path game = build / "app" / "plexa";
    const fs::path demo = build / "content";
    if (!fs::exists(game) || !fs::exists(demo / "Preset")) {
        std::fprintf(stderr, "Can't find the game and its content in '%s': build the whole preset first\n", build.c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("plexa_song_memory_" + std::to_string(::getpid()));
    double peaks[2] = {};
    const double minutes[2] = {3.0, 30.0};
    for (int i = 0; i < 2; ++i) {
        const fs::path content = work / ("content" + std::to_string(i));
        const fs::path data = work / ("data" + std::to_string(i));
        fs::create_directories(data);
        fs::copy(demo, content, fs::copy_options::recursive);
        if (!WriteTone(content / "Audio" / "first_light.ogg", minutes[i] * 60.0)) return 1;
        peaks[i] = PeakOfRun(game, content, data);
        if (peaks[i] < 0) return 1;
        std::printf("%4.0f-minute song: peak %.1f MB\n", minutes[i], peaks[i]);
        fs::remove_all(content); // the long song's file is large
    }
    fs::remove_all(work);
    std::printf("long / short: %.3f, long - short: %+.1f MB (goal: within 20 MB)\n", peaks[1] / peaks[0],
                peaks[1] - peaks[0]);
    return 0;
}
