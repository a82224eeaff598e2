#pragma once
#include <cstdint>

namespace TaskManager {

// How urgent a waiting task is; a larger value runs first.
enum class Priority : std::int32_t {
    ExtraLow = -2,
    Low = -1,
    Normal = 0,
    Hight = 1,
    ExtraHight = 2,
};

// How a task's run ended.
enum class Result : std::int32_t {
    Cancelled = -2,
    Failed = -1,
    Success = 0,
};

// "Success", "Failed" or "Cancelled".
const char* ToString(Result result);
const char* ToString(Priority priority);

} // namespace TaskManager
