/*
 * Passes log lines through JavaBridge to a static Java method chosen by level.
 */
#include "diagnostics/AndroidLogger.h"

#include "diagnostics/JavaBridge.h"

namespace {

std::string_view JavaMethodFor(LogLevel level) {
    switch (level) {
    case LogLevel::DEBUG:
        return "debug";
    case LogLevel::ERROR:
        return "error";
    // A level without a case of its own still gets logged, as verbose.
    default:
        return "verbose";
    }
}

} // namespace

void AndroidLogger::AddToLog(LogLevel level, std::string_view tag, std::string_view message, const std::exception*) {
    JavaBridge::CallStatic(CLASS_NAME, JavaMethodFor(level), tag, message);
}
