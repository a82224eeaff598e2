/*
 * Joins tag and message into one string, so that a line reaches the console in a single write; an
 * untagged message is passed on without a copy.
 */
#include "diagnostics/MockLogger.h"

#include <string>

#include "diagnostics/DebugConsole.h"

void MockLogger::AddToLog(LogLevel, std::string_view tag, std::string_view message, const std::exception*) {
    if (tag.empty()) {
        DebugConsole::WriteLine(message);
        return;
    }
    std::string line;
    line.reserve(tag.size() + 2 + message.size());
    line.append(tag).append(": ").append(message);
    DebugConsole::WriteLine(line);
}
