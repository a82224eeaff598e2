#pragma once
#include "diagnostics/ILogger.h"

namespace NativeIOS {

// The iOS sink: nothing is forwarded on that platform yet.
class IOSLogger final : public ILogger {
public:
    void AddToLog(LogLevel, std::string_view, std::string_view, const std::exception*) override {}
};

} // namespace NativeIOS
