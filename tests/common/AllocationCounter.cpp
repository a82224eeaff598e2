/*
 * The replaced operator new adds to one process-wide atomic count, then calls the hook if one is
 * set, then takes the memory from malloc. Without the replacement the count stays at zero.
 */
#include "common/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<AllocationCounter::Hook> g_hook{nullptr};
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
bool AllocationCounter::Available() { return false; }
#else
bool AllocationCounter::Available() { return true; }

namespace {
thread_local bool t_inHook = false;
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // The flag is per thread: a hook that allocates does not recurse, while other threads still
    // reach it.
    if (AllocationCounter::Hook hook = g_hook.load(std::memory_order_relaxed); hook && !t_inHook) {
        t_inHook = true;
        hook(size);
        t_inHook = false;
    }
    // malloc(0) may return null, which would be thrown as bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

long AllocationCounter::Total() { return g_allocations.load(std::memory_order_relaxed); }

void AllocationCounter::SetHook(Hook hook) { g_hook.store(hook, std::memory_order_relaxed); }
