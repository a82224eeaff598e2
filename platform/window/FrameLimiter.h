#pragma once
// Paces frames at a target rate without vertical sync: each frame is due one period after the
// previous one was due, so short sleeps do not drift; after a stall (a long frame, a dragged
// window) the schedule restarts from now instead of racing to catch up.
namespace platform::window {

class FrameLimiter {
public:
    static constexpr double kMaxDeltaTime = 0.25; // the most real time one Step may cover

    explicit FrameLimiter(int framesPerSecond = 60) { SetTarget(framesPerSecond); }
    void SetTarget(int framesPerSecond); // 0 or less: no limit
    int target() const { return target_; }

    // At the start of a frame at time `now` (seconds): the frame time to step the game by.
    double BeginFrame(double now);
    // After the frame's work, at time `now`: how long to sleep before the next frame.
    double WaitAfterFrame(double now);
    // After a pause (minimised window): the next frame steps by a normal frame, not the pause.
    void Restart() { started_ = false; }

private:
    int target_ = 60;
    double period_ = 1.0 / 60.0;
    bool started_ = false;
    double lastBegin_ = 0.0;
    double due_ = 0.0;
};

} // namespace platform::window
