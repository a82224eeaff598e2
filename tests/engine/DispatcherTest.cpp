/*
 * Tests the queue that carries actions from any thread to the one calling RunPending. Enqueue
 * stores an action and RunPending runs what was waiting when it began. The dispatcher is a
 * process-wide singleton, so the fixture empties it before each test.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/MainThreadDispatcher.h"

using namespace engine;

namespace {

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { dispatcher.Clear(); }
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
};

TEST_F(DispatcherTest, RunsInPostingOrderAndDefersWhatIsPostedWhileRunning) {
    std::vector<int> order;
    dispatcher.Enqueue([&] {
        order.push_back(1);
        // Posted during the first run, so it waits for the second. Otherwise an action that posts
        // itself again would keep RunPending from returning.
        dispatcher.Enqueue([&] { order.push_back(3); });
    });
    dispatcher.Enqueue([&] { order.push_back(2); });
    EXPECT_EQ(dispatcher.RunPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(dispatcher.RunPending(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatcherTest, AFailingActionDoesNotStopTheOthers) {
    int ran = 0;
    dispatcher.Enqueue([] { throw std::runtime_error("bad"); });
    dispatcher.Enqueue([&] { ++ran; });
    dispatcher.RunPending();
    EXPECT_EQ(ran, 1);
}

TEST_F(DispatcherTest, ActionsPostedFromManyThreadsAllRunOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> done{false};
    // Plain variables are enough, as the actions touching them are expected to run on this thread
    // alone.
    int ran = 0;
    bool allOnMain = true;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                dispatcher.Enqueue([&] {
                    ++ran;
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                });
        });
    }
    // Joining happens on its own thread so that this one can keep running actions while the others
    // post.
    std::thread joiner([&] {
        for (auto& p : posters) p.join();
        done = true;
    });
    while (!done.load()) dispatcher.RunPending();
    joiner.join();
    // The last posts may arrive between the loop's final run and its check of done, so one more
    // run collects them.
    dispatcher.RunPending();
    EXPECT_EQ(ran, 2000);
    EXPECT_TRUE(allOnMain);
}

} // namespace
