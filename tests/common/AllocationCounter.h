#pragma once
// Counts the process's heap allocations (operator new), for the tests and benchmarks that
// check a steady frame allocates nothing. Linking this file replaces the global allocation
// functions; under a sanitizer, which brings its own allocator, nothing is counted.
namespace AllocationCounter {

// Whether allocations are counted in this build.
bool Available();
// Allocations since the process started; take the difference around the code measured.
long Total();

} // namespace AllocationCounter
