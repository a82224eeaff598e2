#include "diagnostics/DebugConsole.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

struct Console {
    std::mutex mutex;
    DebugConsole::Output output;
};

// Never destroyed, so that lines written while the process shuts down still have a console.
Console& TheConsole() {
    static Console* const console = new Console();
    return *console;
}

} // namespace

void DebugConsole::WriteLine(std::string_view line) {
    Console& console = TheConsole();
    std::lock_guard lock(console.mutex);
    if (console.output) {
        console.output(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

DebugConsole::Output DebugConsole::SetOutput(Output output) {
    Console& console = TheConsole();
    std::lock_guard lock(console.mutex);
    return std::exchange(console.output, std::move(output));
}
