/*
 * Forwards light and heavy impacts to the installed backend while initialized, and counts each
 * request in atomics whether or not it is played.
 */
#include "platform/Haptics.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
std::unique_ptr<IHapticsBackend> g_backend;
std::atomic<bool> g_initialized{false};
std::atomic<int> g_light{0};
std::atomic<int> g_heavy{0};
} // namespace

void Haptics::Install(std::unique_ptr<IHapticsBackend> backend) {
    std::lock_guard lock(g_mutex);
    g_backend = std::move(backend);
}
void Haptics::Initialize() { g_initialized = true; }
void Haptics::Release() { g_initialized = false; }
bool Haptics::initialized() { return g_initialized; }

// The mutex stays held during the backend call, so Install can't destroy the backend under it; the
// backend must not call Install or an impact from there.
void Haptics::LightImpact() {
    ++g_light;
    std::lock_guard lock(g_mutex);
    if (g_backend && g_initialized) g_backend->Light();
}

void Haptics::HeavyImpact() {
    ++g_heavy;
    std::lock_guard lock(g_mutex);
    if (g_backend && g_initialized) g_backend->Heavy();
}

int Haptics::lightCount() { return g_light; }
int Haptics::heavyCount() { return g_heavy; }
void Haptics::ResetCounts() {
    g_light = 0;
    g_heavy = 0;
}

} // namespace platform
