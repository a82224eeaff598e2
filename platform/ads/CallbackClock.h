#pragma once
// The local ad network's clock and the callbacks waiting on it.
//
// Clock: seconds of steady time since creation, plus whatever Advance added; in manual mode
// only Advance moves it.
//
// Threads: with `ownThread`, callbacks run on a thread the clock owns, in due order (those due
// together in the order they were scheduled). In manual mode they wait until someone calls
// Pump(), and run on that caller's thread. Schedule, Advance and the counts are safe from any
// thread, and from inside a callback. A callback that throws is logged and the rest still run.
//
// Lifetime: Stop (or destruction) ends the thread; callbacks not yet run are dropped. The owner
// stops the clock before anything its callbacks use goes away; a clock with its own thread is
// also stopped by ServiceThreads before the process's statics go.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ServiceThreads.h"

namespace platform::ads {

class CallbackClock {
public:
    // Its lines are the network's.
    static constexpr std::string_view TAG = "LocalAdNetwork";

    explicit CallbackClock(bool ownThread);
    ~CallbackClock();
    CallbackClock(const CallbackClock&) = delete;
    CallbackClock& operator=(const CallbackClock&) = delete;

    void Stop();

    double Now() const;
    // Negative seconds are taken as none: the clock never runs back.
    void Advance(double seconds);
    void Schedule(double delaySeconds, std::function<void()> run);

    // Manual mode: runs every callback due by now on the calling thread, callbacks scheduled
    // meanwhile included; returns how many ran. Does nothing with `ownThread`.
    std::size_t Pump();
    std::size_t Pending() const;

    // While held, no callback runs; a callback may take it again from its own thread.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> HoldDelivery();

private:
    struct Scheduled {
        double due = 0.0;
        std::uint64_t order = 0;
        std::function<void()> run;
    };

    double NowLocked() const;
    bool TakeNext(Scheduled& out, bool block);
    void RunOne(Scheduled& entry);
    void Run();

    const bool ownThread_;
    const std::chrono::steady_clock::time_point start_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::recursive_mutex deliveryMutex_; // held while a callback runs; re-entered by its own calls
    bool stopping_ = false;
    double offset_ = 0.0;
    std::uint64_t nextOrder_ = 1;
    std::vector<Scheduled> queue_; // a heap on (due, order)
    std::mutex stopMutex_; // one Stop at a time: the end of the process and the owner may meet
    std::thread thread_;
    ServiceThreads::Entry entry_; // after the thread it stops
};

} // namespace platform::ads
