#pragma once
// Events in the sender-plus-arguments form. The subscriber list is an immutable snapshot
// swapped under a short lock: subscribing and unsubscribing are safe from any thread and from
// inside a handler, and a raise calls exactly the handlers that were subscribed when it began.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // A copy (a component copied from a template) starts with no handlers.
    Event(const Event&) {}
    Event& operator=(const Event&) = delete;

    // Returns an id for Unsubscribe; 0 is never a valid id.
    SubscriptionId Subscribe(Handler handler) {
        const SubscriptionId id = nextId_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        next->emplace_back(id, std::move(handler));
        list_ = std::move(next);
        return id;
    }

    bool Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(mutex_);
        if (!list_) return false;
        auto next = std::make_shared<List>();
        next->reserve(list_->size());
        bool found = false;
        for (const auto& entry : *list_) {
            if (entry.first == id) found = true;
            else next->push_back(entry);
        }
        if (found) list_ = next->empty() ? nullptr : std::move(next);
        return found;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

    template <class... CallArgs>
    void Raise(CallArgs&&... args) const {
        const std::shared_ptr<const List> snapshot = Snapshot();
        if (!snapshot) return;
        for (const auto& entry : *snapshot) entry.second(args...);
    }

    // As Raise, with one more argument, true only for the handler subscribed last: of several
    // views of one value, the newest is the one that animates.
    template <class... CallArgs>
    void RaiseMarkingLast(CallArgs&&... args) const {
        const std::shared_ptr<const List> snapshot = Snapshot();
        if (!snapshot) return;
        const std::size_t last = snapshot->size() - 1;
        for (std::size_t i = 0; i < snapshot->size(); ++i) (*snapshot)[i].second(args..., i == last);
    }

    std::size_t HandlerCount() const {
        std::lock_guard lock(mutex_);
        return list_ ? list_->size() : 0;
    }
    bool Empty() const { return HandlerCount() == 0; }

private:
    using List = std::vector<std::pair<SubscriptionId, Handler>>;
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }
    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_;
    std::atomic<SubscriptionId> nextId_{1};
};

// The usual shape: handlers receive who raised the event and what happened.
template <class TArgs>
using EventHandler = Event<const void*, const TArgs&>;

// Unsubscribes when it goes away: what a component holds for the events it listens to.
class Subscription {
public:
    Subscription() = default;
    template <class E>
    Subscription(E& event, SubscriptionId id)
        : cancel_([&event, id] { event.Unsubscribe(id); }) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel_ = std::move(other.cancel_);
            other.cancel_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (cancel_) {
            auto cancel = std::move(cancel_);
            cancel_ = nullptr;
            cancel();
        }
    }
    bool Active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <class E, class F>
Subscription Subscribe(E& event, F&& handler) {
    return Subscription(event, event.Subscribe(std::forward<F>(handler)));
}

} // namespace engine
