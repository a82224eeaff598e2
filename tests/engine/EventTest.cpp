/*
 * Fixes what handlers may count on while an event is being raised. A raise works on the list of
 * handlers it began with, so a handler may subscribe others or unsubscribe itself or its
 * neighbours, and the change shows from the next raise on. Further tests cover the flag given to
 * the newest handler, the Subscription object that ends with its scope, and threads that change
 * the list during raises.
 */
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Event.h"

using namespace engine;

namespace {

struct TaskDone {
    int id = 0;
};

TEST(EventTest, RaiseCallsTheHandlersSubscribedWhenItBegan) {
    EventHandler<TaskDone> completed;
    std::vector<std::string> calls;
    SubscriptionId second = 0;
    // The handler holds second by reference: it is still 0 here and gets its real id below, before
    // the raise reads it.
    const SubscriptionId first = completed.Subscribe([&](const void*, const TaskDone& e) {
        calls.push_back("first:" + std::to_string(e.id));
        completed.Unsubscribe(second); // still called in this raise
        completed.Subscribe([&](const void*, const TaskDone&) { calls.push_back("added"); });
    });
    second = completed.Subscribe([&](const void*, const TaskDone&) { calls.push_back("second"); });

    completed.Raise(nullptr, TaskDone{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "second"}));
    calls.clear();
    // Without this the first handler would run again and subscribe one more "added".
    completed.Unsubscribe(first);
    completed.Raise(nullptr, TaskDone{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST(EventTest, RaiseMarkingLastTellsOnlyTheNewestHandler) {
    Event<int, bool> changed;
    std::vector<std::pair<char, bool>> calls;
    changed.RaiseMarkingLast(0); // nobody to tell
    SubscriptionId newest = 0;
    changed.Subscribe([&](int, bool last) {
        calls.emplace_back('a', last);
        changed.Unsubscribe(newest); // the raise keeps the list it began with
    });
    changed.Subscribe([&](int, bool last) { calls.emplace_back('b', last); });
    newest = changed.Subscribe([&](int, bool last) { calls.emplace_back('c', last); });

    // The flag follows the list the raise began with: c gets true although a has unsubscribed it
    // by then. In the next raise b is the newest and gets it.
    changed.RaiseMarkingLast(1);
    EXPECT_EQ(calls, (std::vector<std::pair<char, bool>>{{'a', false}, {'b', false}, {'c', true}}));
    calls.clear();
    changed.RaiseMarkingLast(2);
    EXPECT_EQ(calls, (std::vector<std::pair<char, bool>>{{'a', false}, {'b', true}}));
}

TEST(EventTest, HandlerMayUnsubscribeItselfAndClearEmptiesTheEvent) {
    Event<int> changed;
    int calls = 0;
    SubscriptionId self = 0;
    self = changed.Subscribe([&](int) {
        ++calls;
        changed.Unsubscribe(self);
    });
    changed.Subscribe([&](int) { ++calls; });
    changed.Raise(1);
    changed.Raise(2);
    // The first raise reaches both handlers and the second reaches the one that stayed: 2 + 1 = 3.
    EXPECT_EQ(calls, 3);
    changed.Clear();
    EXPECT_EQ(changed.HandlerCount(), 0u);
    changed.Raise(3);
    EXPECT_EQ(calls, 3);
}

TEST(EventTest, SubscriptionUnsubscribesWhenItGoesAway) {
    Event<> ping;
    int calls = 0;
    {
        // Needs a name: a temporary would be destroyed at the end of this line, before the raise.
        Subscription s = Subscribe(ping, [&] { ++calls; });
        ping.Raise();
    }
    ping.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, SubscribingFromOtherThreadsWhileRaising) {
    Event<int> event;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    const SubscriptionId steady = event.Subscribe([&](int) { calls.fetch_add(1); });

    std::vector<std::thread> churners;
    for (int t = 0; t < 4; ++t) {
        churners.emplace_back([&] {
            while (!stop.load()) {
                const SubscriptionId id = event.Subscribe([&](int) { calls.fetch_add(1); });
                event.Unsubscribe(id);
            }
        });
    }
    std::thread raiser([&] {
        for (int i = 0; i < 2000; ++i) event.Raise(i);
    });
    // The raiser is joined first, so the list keeps changing during all its raises. The churners
    // loop until stop is set, so joining them before that would hang.
    raiser.join();
    stop = true;
    for (auto& t : churners) t.join();

    // Just a lower bound is certain: the steady handler gives 2000 calls, and a raise may catch
    // some of the short-lived handlers too.
    EXPECT_GE(calls.load(), 2000) << "the steady handler saw every raise";
    // A churner takes out what it put in before it looks at stop again, so the steady handler is
    // the one left.
    EXPECT_EQ(event.HandlerCount(), 1u);
    event.Unsubscribe(steady);
    EXPECT_TRUE(event.Empty());
}

} // namespace
