/*
 * Runs delayed callbacks in due order, on a thread of its own or on whichever thread pumps it.
 * Schedule puts an entry into a heap under mutex_; TakeNext moves the earliest due one out and
 * RunOne runs it with mutex_ released, so a callback may schedule more. Run and Pump share this
 * loop, but where Run sleeps until something is due, Pump returns. Once stopping_ is set, TakeNext
 * hands out nothing more in either mode.
 */
#include "platform/ads/CallbackClock.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "diagnostics/Log.h"

namespace platform::ads {
namespace {

// The standard heap keeps its greatest element in front, so comparing by "later" puts the earliest
// there. Of two entries due at 2.0, order 3 runs before order 7.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }

} // namespace

CallbackClock::CallbackClock(bool ownThread) : ownThread_(ownThread), start_(std::chrono::steady_clock::now()) {
    if (!ownThread_) return;
    thread_ = std::thread([this] { Run(); });
    entry_ = ServiceThreads::Entry(ServiceThreads::Process(), "ad network callbacks", [this] { Stop(); });
}

CallbackClock::~CallbackClock() {
    entry_.Leave();
    Stop();
}

void CallbackClock::Stop() {
    std::lock_guard stopping(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, so that a thread between its check of stopping_ and its wait can't
        // miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        // The last owner may let go from inside a callback.
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

double CallbackClock::NowLocked() const {
    if (!ownThread_) return offset_;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return elapsed.count() + offset_;
}

double CallbackClock::Now() const {
    std::lock_guard lock(mutex_);
    return NowLocked();
}

void CallbackClock::Advance(double seconds) {
    {
        std::lock_guard lock(mutex_);
        offset_ += std::max(0.0, seconds);
    }
    // The thread may be asleep for a time worked out from the old offset_; it has to wake and work
    // it out again.
    wake_.notify_all();
}

void CallbackClock::Schedule(double delaySeconds, std::function<void()> run) {
    std::lock_guard lock(mutex_);
    queue_.push_back({NowLocked() + delaySeconds, nextOrder_++, std::move(run)});
    std::push_heap(queue_.begin(), queue_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
    wake_.notify_all();
}

bool CallbackClock::TakeNext(Scheduled& out, bool block) {
    std::unique_lock lock(mutex_);
    const auto later = [](const auto& a, const auto& b) { return Later(a, b); };
    while (true) {
        if (stopping_) return false;
        if (!queue_.empty()) {
            const double wait = queue_.front().due - NowLocked();
            if (wait <= 0.0) {
                std::pop_heap(queue_.begin(), queue_.end(), later);
                out = std::move(queue_.back());
                queue_.pop_back();
                return true;
            }
            if (!block) return false;
            // Waking may mean a stop, a jump of the clock or an earlier entry, so the loop checks
            // everything afresh.
            wake_.wait_for(lock, std::chrono::duration<double>(wait));
        } else {
            if (!block) return false;
            wake_.wait(lock);
        }
    }
}

void CallbackClock::RunOne(Scheduled& entry) {
    std::lock_guard delivering(deliveryMutex_);
    try {
        entry.run();
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Can't deliver an ad network callback: ") + e.what(), &e);
    }
}

void CallbackClock::Run() {
    Scheduled entry;
    while (TakeNext(entry, true)) {
        RunOne(entry);
        // Frees what the callback captured now, not after the next wait.
        entry.run = nullptr;
    }
}

std::size_t CallbackClock::Pump() {
    if (ownThread_) return 0;
    std::size_t count = 0;
    Scheduled entry;
    while (TakeNext(entry, false)) {
        RunOne(entry);
        entry.run = nullptr;
        ++count;
    }
    return count;
}

std::size_t CallbackClock::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::unique_lock<std::recursive_mutex> CallbackClock::HoldDelivery() { return std::unique_lock(deliveryMutex_); }

} // namespace platform::ads
