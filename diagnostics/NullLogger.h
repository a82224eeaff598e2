#pragma once
#include "diagnostics/ILogger.h"

namespace Logging {

// Drops every line: the sink the shipped game runs with, so call sites cost next to nothing.
class NullLogger final : public ILogger {
public:
    void AddToLog(LogLevel, std::string_view, std::string_view, const std::exception*) override {}
};

} // namespace Logging
