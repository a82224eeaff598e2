#pragma once
// A play session with ads: a fresh engine, a local ad network installed for the test (manual
// delivery unless a test asks for its own thread), the device's clock held by the test, and
// every analytics event the ads code sends.
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/AdsAnalytics.h"
#include "ads/AdsManager.h"
#include "engine/Engine.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/device/Device.h"

namespace adstest {

using platform::ads::AdFormat;
using platform::ads::LocalAdNetwork;
using Outcome = platform::ads::LocalAdNetwork::LoadOutcome;

// One analytics event as it went out.
struct SentEvent {
    std::string name;
    bool hasParams = false;
    AdsAnalytics::Params params;

    std::string Text(const std::string& key) const {
        for (const auto& [name_, value] : params) {
            if (name_ != key) continue;
            if (const auto* s = std::get_if<std::string>(&value)) return *s;
            if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
            return std::to_string(std::get<std::int32_t>(value));
        }
        return "<absent>";
    }
    std::string Result() const { return Text("result"); }
};

class AnalyticsLog {
public:
    AnalyticsLog() {
        AdsAnalytics::SetObserver([this](std::string_view name, const AdsAnalytics::Params* params) {
            std::lock_guard lock(mutex_);
            events_.push_back({std::string(name), params != nullptr, params ? *params : AdsAnalytics::Params{}});
        });
    }
    ~AnalyticsLog() { AdsAnalytics::SetObserver({}); }

    std::vector<SentEvent> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }
    // The events named `name` since the last Take, without taking them.
    std::vector<SentEvent> Named(const std::string& name) const {
        std::lock_guard lock(mutex_);
        std::vector<SentEvent> out;
        for (const SentEvent& e : events_)
            if (e.name == name) out.push_back(e);
        return out;
    }
    // "ad_type/placement/result" of each event named `name`, in order.
    std::vector<std::string> Summary(const std::string& name) const {
        std::vector<std::string> out;
        for (const SentEvent& e : Named(name)) out.push_back(e.Text("ad_type") + "/" + e.Text("placement") + "/" + e.Result());
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SentEvent> events_;
};

// The device clock, moved by the test; safe to read from the network's thread.
class TestClock {
public:
    // Noon of a local date, so that the date is the same in every time zone offset.
    static platform::Device::TimePoint LocalNoon(int year, int month, int day) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }

    TestClock() : now_(LocalNoon(2024, 3, 7).time_since_epoch().count()) {
        platform::Device::SetClock([this] {
            return platform::Device::TimePoint(platform::Device::TimePoint::duration(now_.load()));
        });
    }
    ~TestClock() { platform::Device::SetClock({}); }

    void Set(platform::Device::TimePoint moment) { now_.store(moment.time_since_epoch().count()); }
    void Advance(std::chrono::milliseconds step) {
        now_.fetch_add(std::chrono::duration_cast<platform::Device::TimePoint::duration>(step).count());
    }

private:
    std::atomic<platform::Device::TimePoint::duration::rep> now_;
};

// The shipped settings hold the ad unit identifiers and the account key.
inline void UseShippedSettings() {
    static const bool loaded = [] {
        const auto assets = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
        platform::Paths::SetContentFolder(assets.string());
        const bool hasKey = platform::Settings::Shipped().Has(platform::Settings::AD_MEDIATION_KEY);
        platform::Paths::SetContentFolder("");
        return hasKey;
    }();
    ASSERT_TRUE(loaded) << "assets/settings.ini has no ad-mediation key";
}

class AdsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.5f;

    void SetUp() override {
        UseShippedSettings();
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
        engine::MainThreadDispatcher::Instance().Clear();
        AdsManager::ResetClassState();
        InstallNetwork(LocalAdNetwork::Options::Manual());
    }
    void TearDown() override {
        platform::ads::AdNetwork::Install(nullptr); // the fixture keeps this one until the engine is gone
        engine::MainThreadDispatcher::Instance().Clear();
        platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
    }

    void InstallNetwork(LocalAdNetwork::Options options) {
        network = std::make_shared<LocalAdNetwork>(std::move(options));
        platform::ads::AdNetwork::Install(network);
    }

    // A live manager on its own object, with the network initialised (unless the test made
    // initialisation slow) and the analytics of the start-up taken.
    AdsManager& StartAds() {
        AdsManager& manager = engine::GameObject::Create("Ads").AddComponent<AdsManager>();
        network->Pump();
        analytics.Take();
        return manager;
    }

    // One frame of the game, then the network's callbacks of that moment.
    void Frame(float dt = kFrame) {
        engine.Step(dt);
        network->Pump();
    }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Seconds(float seconds, float dt = kFrame) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }

    // The player sits through a full-screen ad's unskippable seconds (or a whole video).
    void Watch(double seconds) {
        network->AdvanceTime(seconds);
        network->Pump();
    }
    void Close() {
        ASSERT_TRUE(network->Close());
        network->Pump();
    }

    // Loads an interstitial and a rewarded ad into their units.
    void FillUnits() {
        AdsManager::LoadInterstitial();
        AdsManager::LoadRewarded();
        network->Pump();
    }

    AnalyticsLog analytics; // first: it outlives the engine's teardown
    TestClock clock;
    std::shared_ptr<LocalAdNetwork> network;
    engine::Engine engine;
};

} // namespace adstest
