#pragma once
#include <string_view>

#include "diagnostics/ILogger.h"

// Forwards each line to the Android side's logging class: its static method "debug", "error"
// or "verbose" (by level) with (tag, message). The exception is not passed on. Throws what
// the Java side throws (see JavaBridge::CallStatic).
class AndroidLogger final : public ILogger {
public:
    static constexpr std::string_view CLASS_NAME = "com.quorvane.plexa.PlexaLog";

    void AddToLog(LogLevel level, std::string_view tag, std::string_view message, const std::exception* ex) override;
};
