#pragma once
// The platform tests' log sink: installed before the first log call, it keeps every line so
// that a test can check which "Can't ..." lines a failure gave.
#include <string>
#include <vector>

namespace LogCapture {

// Lines logged since the last Take(), as "tag: message".
std::vector<std::string> Take();

// The lines of Take() that begin with "Can't".
std::vector<std::string> TakeFailures();

// While muted, lines are dropped, not kept: a test that counts the game's allocations leaves
// out the capture's own.
void Mute(bool muted);

} // namespace LogCapture
