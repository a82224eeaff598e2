#pragma once
#include <cstdint>

// How important a log line is. The facade does not filter by it; a sink may.
enum class LogLevel : std::int32_t {
    VERBOSE = 0,
    DEBUG = 1,
    ERROR = 2,
};
