// Peak memory of a level list asking for twelve covers at once, against the size of the covers.
//
// Each run is a child process that starts the task queue, finds twelve covers in the cover
// cache and asks the texture cache for each at the cards' 225 x 225, the way a list does, and
// steps frames until every card has its cover or was refused. Runs: twelve ordinary covers
// (256 x 256), twelve maximal ones (4096 x 4096, the cover limit) and twelve giants (16384 x
// 16384, refused by their header). Prints each run's peak resident memory (the child's maxrss)
// and what the maximal covers add over the ordinary ones, counted in decoded maximal covers
// (64 MiB each): the goal is two per thread of the decoding pool (the decoder holds a cover's
// inflated rows beside its pixels), however many covers the list asks for; the giants should
// cost what the ordinary ones do.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "caching/CacheManager.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "tasks/Misc/WorkerPool.h"

namespace {
namespace fs = std::filesystem;

constexpr int kCovers = 12;
constexpr int kFrameLimit = 60 * 600;

// A `side` x `side` RGBA PNG written a row at a time, so that even a giant is never held whole:
// shaded art, or black, which deflates a gigabyte of pixels into about a megabyte.
bool WriteCover(const fs::path& path, int side, bool black) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const auto put32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    const auto chunk = [&](const char* type, const std::string& body) {
        std::string out;
        put32(out, static_cast<std::uint32_t>(body.size()));
        const std::string typed = type + body;
        out += typed;
        put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
        std::fwrite(out.data(), 1, out.size(), file);
    };
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
    std::string header;
    put32(header, static_cast<std::uint32_t>(side));
    put32(header, static_cast<std::uint32_t>(side));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", header);
    z_stream stream{};
    deflateInit(&stream, black ? Z_BEST_COMPRESSION : 1);
    std::vector<Bytef> row(1 + static_cast<std::size_t>(side) * 4);
    std::vector<Bytef> out(1 << 20);
    for (int y = 0; y < side; ++y) {
        for (std::size_t i = 1; i < row.size(); ++i)
            row[i] = black ? 0 : static_cast<Bytef>(((i - 1) / 4 % 256) * 3 + static_cast<std::size_t>(y) * 5 + (i - 1) % 4 * 60);
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            const std::size_t made = out.size() - stream.avail_out;
            if (made > 0) chunk("IDAT", std::string(reinterpret_cast<const char*>(out.data()), made));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IEND", "");
    return std::fclose(file) == 0;
}

// Runs `work` in a child; its peak resident memory in MB, or a negative number when it failed.
template <class Work>
double PeakOf(Work work) {
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The list's side of the run: twelve cards asking for their covers; true when every card was
// answered as `expectCovers` says: with its cover, or by the cover being refused (set aside).
bool ShowList(const fs::path& data, bool expectCovers) {
    ContentPaths::SetContentFolder((data / "package").string());
    ContentPaths::SetDataFolder(data.string());
    ContentPaths::SetAndroid(false);
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    engine::Engine engine;
    auto& cache = Caching::CacheManager::TextureCache();
    int arrived = 0;
    engine::Subscription added =
        engine::Subscribe(cache.OnObjectAdded, [&](const void*, const Caching::TextureAddedEventArgs&) { ++arrived; });
    // A closed local port: a refused cover's one fetch again fails at once, off the network.
    for (int i = 0; i < kCovers; ++i) cache.Load("http://127.0.0.1:9/covers/level" + std::to_string(i) + ".png", 225, 225);
    const auto refused = [] {
        for (int i = 0; i < kCovers; ++i)
            if (!fs::exists(fs::path(JsonHandler::cacheCoverPath()) / ("level" + std::to_string(i) + ".png.bad"))) return false;
        return true;
    };
    for (int frame = 0; frame < kFrameLimit; ++frame) {
        engine.Step(1.0f / 60.0f);
        if (expectCovers ? arrived == kCovers : refused()) return expectCovers || arrived == 0;
        usleep(1000);
    }
    std::fprintf(stderr, "Can't finish the list: %d of %d covers arrived\n", arrived, kCovers);
    return false;
}

double Run(const fs::path& work, const char* name, int side, bool expectCovers) {
    const fs::path data = work / name;
    const fs::path covers = data / "GameData" / "CoverCache";
    fs::create_directories(covers);
    fs::create_directories(data / "package");
    // Made in a child of its own, so that no run starts with the maker's pixels in its memory.
    if (PeakOf([&] { return WriteCover(covers / "level0.png", side, !expectCovers); }) < 0) {
        std::fprintf(stderr, "Can't write a %d x %d cover in '%s'\n", side, side, covers.c_str());
        return -1.0;
    }
    for (int i = 1; i < kCovers; ++i) fs::copy_file(covers / "level0.png", covers / ("level" + std::to_string(i) + ".png"));
    const auto bytes = fs::file_size(covers / "level1.png");
    const double peak = PeakOf([&] { return ShowList(data, expectCovers); });
    if (peak < 0) std::fprintf(stderr, "Can't measure the list of %s covers\n", name);
    else std::printf("%-8s covers %5d x %-5d (%6.1f MB each on disk): peak %7.1f MB\n", name, side, side,
                     static_cast<double>(bytes) / 1e6, peak);
    fs::remove_all(data);
    return peak;
}

} // namespace

int main() {
    const fs::path work = fs::temp_directory_path() / ("plexa_cover_memory_" + std::to_string(::getpid()));
    const double ordinary = Run(work, "ordinary", 256, true);
    const double maximal = Run(work, "maximal", 4096, true);
    const double giant = Run(work, "giant", 16384, false);
    fs::remove_all(work);
    if (ordinary < 0 || maximal < 0 || giant < 0) return 1;
    const double decodedMaximal = 4096.0 * 4096.0 * 4.0 / (1024.0 * 1024.0);
    std::printf("maximal / ordinary: %.2f; maximal - ordinary: %.1f MB = %.2f decoded maximal covers "
                "(goal: about %d, two per decoding thread, however long the list)\n",
                maximal / ordinary, maximal - ordinary, (maximal - ordinary) / decodedMaximal,
                2 * TaskManager::Misc::WorkerPool::kImageThreads);
    std::printf("giant / ordinary: %.2f, giant - ordinary: %+.1f MB (goal: within a few MB, refused from the header)\n",
                giant / ordinary, giant - ordinary);
    return 0;
}
