#pragma once
// The engine's debug console: one line at a time to standard error, or to an output that a
// test (or a tool) puts in its place.
//
// Thread-safe: lines written from different threads never interleave. The output is called
// with the console's lock held, so it must not write to the console itself.
#include <functional>
#include <string_view>

class DebugConsole {
public:
    using Output = std::function<void(std::string_view line)>;

    // Writes `line` followed by a line break.
    static void WriteLine(std::string_view line);

    // Sends every following line to `output` (an empty one restores standard error) and
    // returns the output that was in place (empty when it was standard error).
    static Output SetOutput(Output output);

    DebugConsole() = delete;
};
