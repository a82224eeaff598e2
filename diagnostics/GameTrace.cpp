/*
 * Builds each trace event as one JSON object in memory and writes it as a single line when its
 * Line is destroyed. The constructor puts in the frame, time and event name, chained calls append
 * fields, and the destructor closes the object. File, clock and bases are static, shared by all
 * lines.
 */
#include "diagnostics/GameTrace.h"

#include <charconv>

#include "diagnostics/JsonString.h"
#include "diagnostics/Log.h"

std::FILE* GameTrace::file_ = nullptr;
long GameTrace::frameBase_ = 0;
double GameTrace::timeBase_ = 0.0;
GameTrace::FrameSource GameTrace::frame_ = nullptr;
GameTrace::TimeSource GameTrace::time_ = nullptr;

void GameTrace::UseClock(FrameSource frame, TimeSource time) {
    frame_ = frame;
    time_ = time;
}

// Reads both bases through the installed clock, so UseClock has to come first. With a base of 100,
// an event at frame 130 is written as frame 30.
void GameTrace::StartCountingHere() {
    frameBase_ = Frame();
    timeBase_ = Time();
}

bool GameTrace::Open(const std::string& path) {
    Close();
    // Mode "w" empties an existing file. On failure file_ stays null, which keeps tracing off.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        Log::Debug("GameTrace", "Can't open trace file '{0}'", path);
        return false;
    }
    return true;
}

void GameTrace::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

GameTrace::Line::Line(std::string_view event) : active_(GameTrace::enabled()) {
    if (!active_) return;
    text_.reserve(128);
    text_ += "{\"frame\":";
    text_ += std::to_string(Frame() - GameTrace::frameBase_);
    // Microseconds are plenty, and hide the last bits of the subtraction: the same run reads
    // the same whatever the clock stood at when the level opened.
    char t[32];
    std::snprintf(t, sizeof t, ",\"t\":%.6f", Time() - GameTrace::timeBase_);
    text_ += t;
    Text("event", event);
}

GameTrace::Line::~Line() {
    // active_ was fixed at construction, so the file is checked again: a line that outlives Close
    // is dropped.
    if (!active_ || !GameTrace::file_) return;
    text_ += "}\n";
    std::fwrite(text_.data(), 1, text_.size(), GameTrace::file_);
}

// The leading comma is valid because the constructor has already written "frame". The key is
// copied unescaped, so it must need no escaping.
void GameTrace::Line::Key(std::string_view key) {
    text_ += ",\"";
    text_ += key;
    text_ += "\":";
}

GameTrace::Line& GameTrace::Line::Int(std::string_view key, long long value) {
    if (!active_) return *this;
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

GameTrace::Line& GameTrace::Line::Float(std::string_view key, double value) {
    if (!active_) return *this;
    Key(key);
    char buffer[32];
    // Shortest form that reads back the same: replays compare traces byte for byte.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, ec == std::errc() ? end : buffer);
    return *this;
}

GameTrace::Line& GameTrace::Line::Bool(std::string_view key, bool value) {
    if (!active_) return *this;
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

GameTrace::Line& GameTrace::Line::Text(std::string_view key, std::string_view value) {
    if (!active_) return *this;
    Key(key);
    Logging::AppendJsonString(text_, value);
    return *this;
}
