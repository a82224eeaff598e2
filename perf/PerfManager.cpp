#include "perf/PerfManager.h"

#include <atomic>

namespace {
std::atomic<int> g_targetFrameRate{-1};
std::atomic<bool> g_vSync{true};
} // namespace

void PerfManager::ApplyTargetFramerate() {
    g_vSync = false;
    g_targetFrameRate = TargetFrameRate;
}

int PerfManager::targetFrameRate() { return g_targetFrameRate; }
bool PerfManager::vSync() { return g_vSync; }
