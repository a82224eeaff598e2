#pragma once
#include <exception>
#include <string_view>

#include "diagnostics/LogLevel.h"

// Where log lines end up. Called from any thread (the ad callbacks log from the SDK's own
// threads), so a sink either holds no mutable state or guards it itself.
class ILogger {
public:
    virtual ~ILogger() = default;

    // `tag` names the source and may be empty; `message` is the finished text; `ex` is the
    // exception behind an error line, or null. The views are valid only during the call.
    virtual void AddToLog(LogLevel level, std::string_view tag, std::string_view message, const std::exception* ex) = 0;
};
