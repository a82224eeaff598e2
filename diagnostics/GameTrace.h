#pragma once
// A line-per-event record of a run, for replays and headless checks:
//   {"frame":F,"t":T,"event":"catch","row":12,"score":30,"combo":3}
// Off unless the runner opens a file; building an event costs nothing then.
#include <cstdio>
#include <string>
#include <string_view>

class GameTrace {
public:
    [[nodiscard]] static bool Open(const std::string& path);
    static void Close();
    static bool enabled() { return file_ != nullptr; }
    // Frames and times are counted from now (the level's scene load): a run's trace is the same
    // whatever ran before it.
    static void StartCountingHere();
    // Where the lines' frame and time come from: the engine's clock, which sits above this
    // layer and hands itself in when it loads. Without one, every line reads frame 0 at 0 s.
    using FrameSource = long (*)();
    using TimeSource = double (*)();
    static void UseClock(FrameSource frame, TimeSource time);

    class Line {
    public:
        explicit Line(std::string_view event);
        Line(const Line&) = delete;
        ~Line(); // writes the line
        Line& Int(std::string_view key, long long value);
        Line& Float(std::string_view key, double value);
        Line& Bool(std::string_view key, bool value);
        Line& Text(std::string_view key, std::string_view value);

    private:
        void Key(std::string_view key);
        std::string text_;
        bool active_;
    };

    static Line Event(std::string_view event) { return Line(event); }

private:
    static long Frame() { return frame_ ? frame_() : 0; }
    static double Time() { return time_ ? time_() : 0.0; }

    static std::FILE* file_;
    static FrameSource frame_;
    static TimeSource time_;
    static long frameBase_;
    static double timeBase_;
};
