#pragma once
// The one way the game writes diagnostics: Log::Debug(TAG, "Task {0} done", name).
//
// Lifecycle: the sink is fixed at the first log call, from any thread, and never changes
// afterwards. Until then a development build may Install() one other sink, once; without that
// the sink is Logging::NullLogger, which drops everything. The sink is never null.
//
// Threads: every operation may be called from any thread; after the first call the facade
// reads its sink without taking a lock. The sink's own thread-safety is the sink's business.
//
// Failures: the facade reports none of its own. An exception thrown by the sink (only a Java
// bridge does that) reaches the caller of Log unchanged.
#include <exception>
#include <memory>
#include <span>
#include <string_view>

#include "diagnostics/Format.h"
#include "diagnostics/ILogger.h"
#include "diagnostics/LogLevel.h"

class Log {
public:
    // Makes `logger` the sink. Succeeds only once and only before the first log call; refuses
    // (and drops `logger`) afterwards, or when `logger` is null.
    [[nodiscard]] static bool Install(std::unique_ptr<ILogger> logger);

    // A verbose line, no exception.
    static void Note(std::string_view tag, std::string_view message);

    // A debug line. With arguments, "{0}", "{1}", ... in `tmpl` are replaced by their text
    // forms (see Format.h); without, `tmpl` goes out as it is, braces and all.
    template <class... Args>
    static void Debug(std::string_view tag, std::string_view tmpl, const Args&... param) {
        if constexpr (sizeof...(Args) == 0) {
            Sink().AddToLog(LogLevel::DEBUG, tag, tmpl, nullptr);
        } else {
            const Logging::FormatArg packed[] = {Logging::FormatArg(param)...};
            DebugFormatted(tag, tmpl, packed);
        }
    }

    // An error line; `ex` (may be null) reaches the sink as it is.
    static void Error(std::string_view tag, std::string_view message, const std::exception* ex = nullptr);

    Log() = delete;

private:
    static ILogger& Sink();
    static void Seal();
    static void DebugFormatted(std::string_view tag, std::string_view tmpl, std::span<const Logging::FormatArg> param);

    static ILogger* _logger;
};
