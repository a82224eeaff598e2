#pragma once
// Counts the process's heap allocations (operator new), for the tests and benchmarks that
// check a steady frame allocates nothing. Linking this file replaces the global allocation
// functions; under a sanitizer, which brings its own allocator, nothing is counted.
#include <cstddef>

namespace AllocationCounter {

// Whether allocations are counted in this build.
bool Available();
// Allocations since the process started; take the difference around the code measured.
long Total();

// Called with the size of every counted allocation while set (null: none), to find where a
// frame allocates (a backtrace of the first few). Allocations made inside the hook are counted
// but do not call it again.
using Hook = void (*)(std::size_t size);
void SetHook(Hook hook);

} // namespace AllocationCounter
