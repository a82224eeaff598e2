/*
 * Keeps the screen state in process-wide atomics, so any thread may read it without a lock.
 */
#include "engine/Screen.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int> g_width{1080};
std::atomic<int> g_height{1920};
std::atomic<bool> g_neverSleep{false};
} // namespace

// Width and height are separate atomics: a reader during SetSize can see the new width with the
// old height.
int Screen::width() { return g_width.load(std::memory_order_relaxed); }
int Screen::height() { return g_height.load(std::memory_order_relaxed); }
void Screen::SetSize(int width, int height) {
    // Sizes below 1 become 1, so an aspect ratio never divides by zero.
    g_width = width > 0 ? width : 1;
    g_height = height > 0 ? height : 1;
}
bool Screen::neverSleep() { return g_neverSleep; }
void Screen::SetNeverSleep(bool neverSleep) { g_neverSleep = neverSleep; }

} // namespace engine
