#pragma once
#include "diagnostics/ILogger.h"

// Writes each line to the engine's debug console as "tag: message", or the message alone when
// the tag is empty. Level and exception are not shown. What `--log console` installs.
class MockLogger final : public ILogger {
public:
    void AddToLog(LogLevel level, std::string_view tag, std::string_view message, const std::exception* ex) override;
};
