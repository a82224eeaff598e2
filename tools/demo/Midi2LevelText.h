#pragma once
// The bits of text the MIDI reader, the track list and the charting all write: a reason handed
// back, a byte in hex, a figure with its decimals and a track name safe to print.
#include <cstddef>
#include <string>

namespace demo {

// Sets `error` (when asked for) and says that it failed, so a refusal is one line.
bool Fail(std::string* error, const std::string& reason);

// "0x8F" for 143.
std::string Hex(int byte);

std::string Fixed(double value, int decimals);

// Track names come in whatever encoding the sequencer used: show the bytes outside ASCII as codes.
std::string Printable(const std::string& text);

} // namespace demo
