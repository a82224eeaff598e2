// The LRU cache's Get (a hit, which moves the entry to the most recent end) and Add (into a
// full cache, which evicts the least recently used) at capacities 16, 1 024 and 65 536.
// Prints ns per operation at each capacity and the ratio of the largest to the smallest:
// both should stay near 1 (constant time; only cache misses of a larger working set add).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "caching/Utils/LRUCache.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double getNs;
    double putNs;
};

volatile long sink = 0;

Figures Measure(int capacity) {
    Caching::Utils::LRUCache<int, long> cache(capacity, false);
    for (int i = 0; i < capacity; ++i) cache.Add(i, i);
    constexpr int kOps = 2'000'000;
    std::mt19937 random(42);
    std::vector<int> keys(4096);
    for (int& k : keys) k = static_cast<int>(random() % static_cast<unsigned>(capacity));

    const auto getStart = Clock::now();
    long total = 0;
    for (int i = 0; i < kOps; ++i) {
        if (auto v = cache.Get(keys[static_cast<std::size_t>(i) & 4095])) total += *v;
    }
    const auto getEnd = Clock::now();
    sink = total;

    int next = capacity;
    const auto putStart = Clock::now();
    for (int i = 0; i < kOps; ++i) cache.Add(next++, i); // evicts the oldest every time
    const auto putEnd = Clock::now();
    sink = cache.Count();

    auto ns = [](auto a, auto b) { return std::chrono::duration<double, std::nano>(b - a).count() / kOps; };
    return {ns(getStart, getEnd), ns(putStart, putEnd)};
}

} // namespace

int main() {
    const int capacities[] = {16, 1024, 65536};
    std::vector<Figures> figures;
    std::printf("%10s %12s %12s\n", "capacity", "get ns/op", "put ns/op");
    for (int capacity : capacities) {
        figures.push_back(Measure(capacity));
        std::printf("%10d %12.1f %12.1f\n", capacity, figures.back().getNs, figures.back().putNs);
    }
    std::printf("ratio 65536/16: get %.2fx, put %.2fx (constant time: near 1)\n", figures[2].getNs / figures[0].getNs,
                figures[2].putNs / figures[0].putNs);
    return 0;
}
