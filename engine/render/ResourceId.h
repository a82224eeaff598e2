#pragma once
// Identity of a mesh, material or texture for batching and for the renderer's caches. A copy
// is a different resource, so it takes a new id.
#include <atomic>
#include <cstdint>

namespace engine::render {

class ResourceId {
public:
    ResourceId() : value_(Next()) {}
    ResourceId(const ResourceId&) : value_(Next()) {}
    ResourceId& operator=(const ResourceId&) { return *this; }
    std::uint32_t value() const { return value_; }

private:
    static std::uint32_t Next() {
        static std::atomic<std::uint32_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint32_t value_;
};

} // namespace engine::render
