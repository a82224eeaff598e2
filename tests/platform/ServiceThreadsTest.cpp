// The services' threads stopped in one place before the process's statics go.
#include "platform/ServiceThreads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/AdNetwork.h"
#include "platform/ads/LocalAdNetwork.h"

namespace {

using platform::ServiceThreads;
using namespace std::chrono_literals;

TEST(ServiceThreads, StopAllStopsTheLatestStartedFirstAndOnlyWhatIsStillThere) {
    ServiceThreads list;
    std::vector<std::string> stopped;
    auto stopper = [&stopped](std::string name) { return [&stopped, name] { stopped.push_back(name); }; };
    ServiceThreads::Entry http(list, "http", stopper("http"));
    auto ads = std::make_unique<ServiceThreads::Entry>(list, "ads", stopper("ads"));
    ServiceThreads::Entry journal(list, "journal", stopper("journal"));
    ads.reset(); // went on its own: nothing left to stop
    EXPECT_EQ(list.Running(), (std::vector<std::string>{"http", "journal"}));

    list.StopAll();
    EXPECT_EQ(stopped, (std::vector<std::string>{"journal", "http"}));
    EXPECT_TRUE(list.Running().empty());
    list.StopAll();
    EXPECT_EQ(stopped.size(), 2u) << "each service is stopped once";

    ServiceThreads::Entry later(list, "later", stopper("later"));
    list.StopAll();
    EXPECT_EQ(stopped.back(), "later") << "one started after a StopAll is stopped by the next";
}

TEST(ServiceThreads, StopAllAsksDetachedWorkToGiveUpAndWaitsForIt) {
    ServiceThreads list;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto working = std::make_shared<ServiceThreads::Work>(list, [cancel] { cancel->store(true); });
    std::thread([cancel, finished, working]() mutable {
        while (!cancel->load()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms); // giving up takes a moment
        finished->store(true);
        working.reset();
    }).detach();
    working.reset();
    EXPECT_EQ(list.RunningWork(), 1u);

    list.StopAll();
    EXPECT_TRUE(cancel->load());
    EXPECT_TRUE(finished->load()) << "StopAll returned while the worker still ran";
    EXPECT_EQ(list.RunningWork(), 0u);
}

// The shipped settings' part in the exit: made before the ad network, so destroyed after the
// atexit handlers the network's start registered. Its destructor holds the main thread for a
// while, as a slow exit does, to give a callback still due the time to reach it.
std::atomic<int> settingsState{0}; // 1 alive, 2 destroyed; never destroyed itself

struct ShippedSettings {
    ShippedSettings() { settingsState.store(1); }
    ~ShippedSettings() {
        settingsState.store(2);
        std::this_thread::sleep_for(300ms);
    }
    static ShippedSettings& Get() {
        static ShippedSettings settings;
        return settings;
    }
};

[[noreturn]] void ExitWithACallbackDue() {
    ShippedSettings::Get();
    platform::ads::LocalAdNetwork::Options options;
    options.ownThread = true;
    options.initSeconds = 0.05;
    auto network = std::make_shared<platform::ads::LocalAdNetwork>(options);
    platform::ads::AdNetwork::Install(network);
    network->SetSdkKey("test-key");
    // What the ads manager's handler does: it reads the shipped settings.
    network->InitializeSdk([] {
        if (settingsState.load() == 2) {
            std::fputs("an ad network callback read the settings after their destruction\n", stderr);
            std::_Exit(3);
        }
    });
    network.reset(); // the process's network, as in the game, is held by a static
    std::exit(0);
}

TEST(ServiceThreadsDeathTest, AnExitStopsTheAdNetworksThreadBeforeTheSettingsItReadsAreDestroyed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithACallbackDue(), ::testing::ExitedWithCode(0), "");
}

} // namespace
