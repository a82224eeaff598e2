// Restriction and retry policies, with the device clock under the test's control.
#include <memory>
#include <vector>

#include "TaskTestSupport.h"
#include "platform/device/Device.h"
#include "tasks/Misc/DefaultRetryPolicy.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Policies/CachePolicy.h"
#include "tasks/Policies/CompositeRestrictionPolicy.h"
#include "tasks/Policies/NetworkPolicy.h"
#include "tasks/Policies/TimedPolicy.h"

namespace taskstest {
namespace {

using namespace std::chrono_literals;
using TaskManager::Misc::DefaultRetryPolicy;
using TaskManager::Policies::CompositeRestrictionPolicy;
using TaskManager::Policies::NetworkPolicy;
using TaskManager::Policies::TimedPolicy;
using Reach = platform::Device::Reachability;

// A restriction whose answer is fixed at construction. It counts how often it is consulted, and
// since IsEnabled is const, the counter has to be mutable.
class Answer : public TaskManager::IRestrictionPolicy {
public:
    explicit Answer(bool answer) : answer_(answer) {}
    bool IsEnabled() const override {
        ++asked;
        return answer_;
    }
    mutable int asked = 0;

private:
    bool answer_;
};

class PoliciesTest : public TaskTest {};

// A composite without members allows everything. In the list of four, the null member is passed
// over, the first refusal ends the walk, and the member behind it keeps a count of 0.
TEST_F(PoliciesTest, CompositeAsksInOrderUntilTheFirstNoAndSkipsAbsentMembers) {
    EXPECT_TRUE(CompositeRestrictionPolicy().IsEnabled());
    auto yes = std::make_shared<Answer>(true);
    auto no = std::make_shared<Answer>(false);
    auto after = std::make_shared<Answer>(true);
    CompositeRestrictionPolicy composite({yes, nullptr, no, after});
    EXPECT_FALSE(composite.IsEnabled());
    EXPECT_EQ(yes->asked, 1);
    EXPECT_EQ(no->asked, 1);
    EXPECT_EQ(after->asked, 0);

    // A nested empty composite counts as a yes, so the outer one goes on to its second member.
    auto outer = CompositeRestrictionPolicy({std::make_shared<CompositeRestrictionPolicy>(), yes});
    EXPECT_TRUE(outer.IsEnabled());
}

TEST_F(PoliciesTest, NetworkPolicyAllowsEitherWayOfReachingTheInternet) {
    const NetworkPolicy policy;
    // The one policy object is built before the loop, so the rows pass only if it reads the
    // device's reachability at each call instead of remembering it.
    for (const auto& [reach, allowed] : std::vector<std::pair<Reach, bool>>{
             {Reach::NotReachable, false}, {Reach::ViaCarrierData, true}, {Reach::ViaLocalNetwork, true}}) {
        platform::Device::SetInternetReachability(reach);
        EXPECT_EQ(policy.IsEnabled(), allowed) << static_cast<int>(reach);
    }
}

TEST_F(PoliciesTest, TimedPolicyOpensStrictlyAfterItsDelay) {
    // No frame is stepped in this test, so only AdvanceClock moves the time.
    const TimedPolicy now(0.0f);
    EXPECT_FALSE(now.IsEnabled()); // the clock still reads the instant it was made
    AdvanceClock(1ms);
    EXPECT_TRUE(now.IsEnabled());

    // Made at 1 ms with a delay of 1500 ms: at 1501 ms the delay has just elapsed and the policy
    // is still closed, at 1502 ms it is open.
    const TimedPolicy later(1.5f);
    AdvanceClock(1500ms);
    EXPECT_FALSE(later.IsEnabled());
    AdvanceClock(1ms);
    EXPECT_TRUE(later.IsEnabled());
}

TEST_F(PoliciesTest, CachePolicyFollowsTheCacheItAsks) {
    class Cache : public TaskManager::Misc::IModelPackageCache {
    public:
        bool IsReady() const override { return ready; }
        bool IsCached(const std::string&, int) const override { return false; }
        // The co_return makes this a coroutine that ends without doing anything; the policy under
        // test only needs IsReady.
        engine::Routine Fetch(std::string, int, std::shared_ptr<TaskManager::Misc::PackageFetch>) override { co_return; }
        bool ready = false;
    };
    auto cache = std::make_shared<Cache>();
    const TaskManager::Policies::CachePolicy own(cache);
    // Built before the shared cache is set, so it has to look that cache up when asked and not
    // when constructed.
    const TaskManager::Policies::CachePolicy shared;
    TaskManager::Misc::ModelPackageCache::SetShared(cache);
    EXPECT_FALSE(own.IsEnabled());
    EXPECT_FALSE(shared.IsEnabled());
    cache->ready = true;
    EXPECT_TRUE(own.IsEnabled());
    EXPECT_TRUE(shared.IsEnabled());
}

// A task failing every run, with DefaultRetryPolicy(3, 15): three retries, 15, 30 and 45 s
// after each failure, each starting at the first check after its delay; the fourth failure
// is reported.
TEST_F(PoliciesTest, RetriesAfterFifteenThirtyAndFortyFiveSecondsThenReportsTheFailure) {
    Completions done(Manager());
    // With zero frames each run fails within its first step, and the single script entry repeats
    // for the later runs.
    auto task = std::make_shared<ScriptedTask>("flaky", "flaky", 0, std::vector<Result>{Result::Failed});
    task->WithRetryPolicy(std::make_shared<DefaultRetryPolicy>(3, 15.0f));
    std::vector<double> startedAt;
    int seenRuns = 0;
    Manager().AddTask(task);
    // AddTask has already made the first run by now, so its start is recorded here and the loop
    // only has to notice the retries.
    startedAt.push_back(engine->time().realtimeSinceStartup);
    seenRuns = task->runs;
    // The delays sum to 90 s, and three waits of up to 5 s for the next check bring that to about
    // 105 s, so 200 s only ends a run that went wrong.
    while (engine->time().realtimeSinceStartup < 200.0 && done.size() == 0) {
        engine->Step(0.05f);
        if (task->runs != seenRuns) {
            seenRuns = task->runs;
            startedAt.push_back(engine->time().realtimeSinceStartup);
        }
    }
    // The gaps below index four starts, so the test must stop here if there are fewer.
    ASSERT_EQ(startedAt.size(), 4u);
    const double delays[] = {15.0, 30.0, 45.0};
    for (int i = 0; i < 3; ++i) {
        const double gap = startedAt[static_cast<std::size_t>(i) + 1] - startedAt[static_cast<std::size_t>(i)];
        EXPECT_GT(gap, delays[i]) << "retry " << i + 1;
        // The 5 s cover the wait for the next delayed check and the 0.1 s two frames of 0.05 s.
        // The first gap may thus lie above 15 s and up to 20.1 s.
        EXPECT_LE(gap, delays[i] + 5.0 + 0.1) << "retry " << i + 1;
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.entries[0].result, Result::Failed);
    EXPECT_EQ(task->runs, 4);
}

TEST_F(PoliciesTest, RetryPolicyOfZeroNeverRetries) {
    Completions done(Manager());
    auto task = std::make_shared<ScriptedTask>("once", "once", 0, std::vector<Result>{Result::Failed});
    auto retry = std::make_shared<DefaultRetryPolicy>(0, 1.0f);
    task->WithRetryPolicy(retry);
    Manager().AddTask(task);
    // Longer than the 1 s delay plus a 5 s check interval, so an unwanted retry would have shown
    // up.
    Seconds(10.0f);
    EXPECT_EQ(task->runs, 1);
    ASSERT_EQ(done.size(), 1u);
    // The count reaches 1 although the task never ran again: the refused retry is counted too.
    EXPECT_EQ(retry->Retries(), 1);
}

TEST_F(PoliciesTest, SuccessAfterARetryIsReportedOnce) {
    Completions done(Manager());
    auto task = std::make_shared<ScriptedTask>("second", "second", 0, std::vector<Result>{Result::Failed, Result::Success});
    task->WithRetryPolicy(std::make_shared<DefaultRetryPolicy>(3, 1.0f));
    Manager().AddTask(task);
    Seconds(10.0f);
    EXPECT_EQ(task->runs, 2);
    // The first failure led to a retry and was not reported, so the success is the only entry.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.entries[0].result, Result::Success);
}

} // namespace
} // namespace taskstest
