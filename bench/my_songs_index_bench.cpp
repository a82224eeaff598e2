// The songs index at the first start after a million songs went from the folder: reading it and
// the one look at the folder that cuts it, against the same for an index of kMostMissing names;
// then the next start, which reads only what was kept. Prints ms and the ratios: per name the
// large index should cost about what the small one does, and the next start about the small one.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/ContentPaths.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsIndex.h"
#include "platform/FileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
using Frontend::MySongsIndex;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void WriteIndex(std::size_t names) {
    std::string text = "{\"songs\":{\"keep.ogg\":0";
    for (std::size_t i = 0; i < names; ++i)
        text += ",\"old song " + std::to_string(i) + ".ogg\":" + std::to_string((i + 1) % Frontend::MySongs::kNumbers);
    text += "}}\n";
    if (!platform::FileSystem::WriteAtomic(MySongsIndex::Path(), text)) std::fprintf(stderr, "Can't write the index\n");
}

// Reading the index and the first look at the folder, in ms.
double FirstStart(std::size_t names) {
    WriteIndex(names);
    const auto start = Clock::now();
    MySongsIndex index;
    index.Load();
    const std::size_t forgotten = index.Seen({"keep.ogg"}, MySongsIndex::Today());
    const double ms = Ms(start);
    std::printf("%10zu names gone: first start %9.1f ms (%zu forgotten, %zu kept)\n", names, ms, forgotten, index.size());
    return ms;
}

double NextStart() {
    const auto start = Clock::now();
    MySongsIndex index;
    index.Load();
    index.Seen({"keep.ogg"}, MySongsIndex::Today());
    return Ms(start);
}

} // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "plexa_my_songs_index_bench";
    std::filesystem::remove_all(folder);
    ContentPaths::SetDataFolder(folder.string());
    const std::size_t small = MySongsIndex::kMostMissing, large = 1'000'000;
    const double smallMs = FirstStart(small);
    const double smallNext = NextStart();
    const double largeMs = FirstStart(large);
    const double largeNext = NextStart();
    std::printf("next start: %.1f ms after the small index, %.1f ms after the large one\n", smallNext, largeNext);
    std::printf("ratio per name, large/small first start: %.2fx (near 1: linear)\n",
                (largeMs / static_cast<double>(large)) / (smallMs / static_cast<double>(small)));
    std::printf("ratio next start, large/small: %.2fx (near 1: the cut index is as small)\n", largeNext / smallNext);
    std::filesystem::remove_all(folder);
}
