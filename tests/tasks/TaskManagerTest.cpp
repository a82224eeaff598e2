// The queue and its executors, driven frame by frame.
#include <memory>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "engine/GameObject.h"
#include "platform/device/Device.h"
#include "tasks/DefaultExecutor.h"
#include "tasks/Policies/NetworkPolicy.h"
#include "tasks/Tasks/SequentialTask.h"

namespace taskstest {
namespace {

using TaskManager::Tasks::SequentialTask;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TaskManagerTest : public TaskTest {
protected:
    // The key comes from the label, so two tasks with one label are duplicates. The script lists
    // the result of each run in turn, and frames is how long a run lasts, with 0 ending in the
    // first step.
    std::shared_ptr<ScriptedTask> Make(const std::string& label, int frames = 1, Priority priority = Priority::Normal,
                                       std::vector<Result> script = {Result::Success}) {
        // Passing &starts makes the task write its label there when it starts. Tasks that tests
        // build without it leave no trace in the list.
        auto task = std::make_shared<ScriptedTask>(label, "key:" + label, frames, std::move(script), &starts);
        task->WithPriority(priority);
        return task;
    }
    // Counts busy executors, so the answer lies between 0 and the three that the manager owns.
    int Running() {
        int running = 0;
        for (auto* executor : Manager().Executors()) running += executor->IsRunning() ? 1 : 0;
        return running;
    }
    std::vector<std::string> starts;
};

TEST_F(TaskManagerTest, LivesOnAnObjectThatSurvivesSceneChangesWithThreeExecutors) {
    TaskManager::TaskManager& manager = Manager();
    EXPECT_EQ(&manager, &Manager());
    // Objects in this scene are kept when other scenes unload, so the queue outlives a scene
    // change.
    EXPECT_EQ(manager.gameObject().scene(), &engine->dontDestroyOnLoadScene());
    EXPECT_EQ(manager.Executors().size(), 3u);

    // A second manager stays inert: the first one keeps the queue.
    auto& other = engine->CreateObject("Other").AddComponent<TaskManager::TaskManager>();
    EXPECT_EQ(&Manager(), &manager);
    EXPECT_THAT(other.Executors(), IsEmpty());
}

TEST_F(TaskManagerTest, MissingTaskIsRefused) { EXPECT_FALSE(Manager().AddTask(nullptr)); }

// "low" is added first and still runs last. Six tasks on three executors make two rounds:
// "urgent", "a" and "b" start inside Resume, and the others follow as those end.
TEST_F(TaskManagerTest, HigherPriorityFirstAndEqualPrioritiesInTheOrderAdded) {
    Manager().Pause();
    Manager().AddTask(Make("low", 1, Priority::Low));
    Manager().AddTask(Make("a", 1));
    Manager().AddTask(Make("b", 1));
    Manager().AddTask(Make("c", 1));
    Manager().AddTask(Make("urgent", 1, Priority::ExtraHight));
    Manager().AddTask(Make("d", 1));
    EXPECT_THAT(starts, IsEmpty()); // nothing starts while paused
    Manager().Resume();
    EXPECT_THAT(starts, ElementsAre("urgent", "a", "b"));
    Frames(3);
    EXPECT_THAT(starts, ElementsAre("urgent", "a", "b", "c", "d", "low"));
}

// "second" and "third" last ten frames, so after one frame "first" is the only one that can have
// made room. Three still running afterwards shows that its executor did not sit idle for a frame.
TEST_F(TaskManagerTest, FourthTaskStartsInTheFrameOneOfThreeEnds) {
    auto first = Make("first", 1);
    Manager().AddTask(first);
    Manager().AddTask(Make("second", 10));
    Manager().AddTask(Make("third", 10));
    Manager().AddTask(Make("fourth", 10));
    EXPECT_THAT(starts, ElementsAre("first", "second", "third"));
    EXPECT_EQ(Manager().WaitingCount(), 1u);
    Frames(1); // first ends here, and its executor takes the fourth
    EXPECT_EQ(first->finished, 1);
    EXPECT_THAT(starts, ElementsAre("first", "second", "third", "fourth"));
    EXPECT_EQ(Running(), 3);
}

TEST_F(TaskManagerTest, DuplicateKeyIsRefusedWhileWaitingButAcceptedWhileRunning) {
    Manager().Pause();
    auto waiting = Make("x", 2);
    EXPECT_TRUE(Manager().AddTask(waiting));
    LogCapture::Take();
    // The return value does not tell whether the task was queued. A caller that needs to know has
    // to look at the queue, as the count below does.
    EXPECT_TRUE(Manager().AddTask(std::make_shared<ScriptedTask>("copy", "key:x"))); // refused, still true
    EXPECT_THAT(LogCapture::Take(), ::testing::Contains("TaskManager: Task with key key:x already exist"));
    EXPECT_EQ(Manager().WaitingCount(), 1u);
    EXPECT_EQ(Manager().WaitingTasks().front(), waiting); // the earlier task keeps its place

    Manager().Resume(); // x runs now
    EXPECT_EQ(Manager().WaitingCount(), 0u);
    // Only waiting tasks are compared by key. "x" lasts two frames and still runs, while two
    // executors are free, so the second task with its key starts at once.
    auto again = std::make_shared<ScriptedTask>("again", "key:x", 1, std::vector<Result>{Result::Success}, &starts);
    Manager().AddTask(again);
    EXPECT_THAT(starts, ElementsAre("x", "again"));
}

// A missing key never equals another missing key, so the five tasks with one label all wait. The
// object queued twice adds two more entries: 5 + 2 = 7.
TEST_F(TaskManagerTest, TaskWithoutKeyIsNeverADuplicate) {
    Manager().Pause();
    for (int i = 0; i < 5; ++i) Manager().AddTask(std::make_shared<ScriptedTask>("anon", std::nullopt));
    EXPECT_EQ(Manager().WaitingCount(), 5u);
    // One object queued twice is two entries too.
    auto same = std::make_shared<ScriptedTask>("same", std::nullopt);
    Manager().AddTask(same);
    Manager().AddTask(same);
    EXPECT_EQ(Manager().WaitingCount(), 7u);
}

// Both tasks are stopped after two of their five frames. Such a stop is not a completion: nothing
// is reported, the tasks return to the queue, and their run count rises to 2 only after Resume.
TEST_F(TaskManagerTest, PauseRequeuesRunningTasksAndResumeRunsThemFromTheStart) {
    Completions done(Manager());
    auto a = Make("a", 5);
    auto b = Make("b", 5);
    Manager().AddTask(a);
    Manager().AddTask(b);
    Frames(2);
    Manager().Pause();
    Frames(1); // the executors stop their tasks at their next step
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(Manager().WaitingCount(), 2u);
    EXPECT_FALSE(a->IsDone()); // reset, ready to run again
    EXPECT_EQ(done.size(), 0u);
    Frames(10);
    EXPECT_EQ(a->runs, 1); // nothing while paused, not even the delayed check
    // Six seconds is past the interval of the delayed check, so a check that ignored the pause
    // would have started the tasks by now.
    Seconds(6.0f);
    EXPECT_EQ(a->runs, 1);

    Manager().Resume();
    EXPECT_EQ(a->runs, 2);
    // The second run begins from nothing, so six frames are needed to cover its full five.
    Frames(6);
    EXPECT_EQ(a->finished, 1);
    EXPECT_EQ(b->finished, 1);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done.entries[0].result, Result::Success);
}

TEST_F(TaskManagerTest, AddingWhilePausedStartsNothingUntilResume) {
    Manager().Pause();
    auto task = Make("late");
    Manager().AddTask(task);
    Frames(5);
    EXPECT_EQ(task->runs, 0);
    // Resume hands out tasks within the call itself, so the run shows without stepping a frame.
    Manager().Resume();
    EXPECT_EQ(task->runs, 1);
}

// Nothing tells the manager that the network is back; it finds out at its next delayed check. The
// start can therefore lag by up to the five-second interval, and the extra 0.05 allows for the
// length of a frame.
TEST_F(TaskManagerTest, RestrictedTaskStartsWithinFiveSecondsOfTheRestrictionLifting) {
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    auto online = Make("online");
    online->WithRestrictionPolicy(std::make_shared<TaskManager::Policies::NetworkPolicy>());
    auto free = Make("free", 1, Priority::ExtraLow);
    Manager().AddTask(online);
    Manager().AddTask(free);
    EXPECT_THAT(starts, ElementsAre("free")); // a held-back task does not block the others
    // Long enough for two delayed checks to pass with the network still away. The check must keep
    // being scheduled afterwards, or the task would never be looked at again.
    Seconds(12.0f);
    EXPECT_EQ(online->runs, 0);
    EXPECT_TRUE(Manager().IsRunning(TaskManager::TaskManager::kDelayedCheck));

    platform::Device::SetInternetReachability(platform::Device::Reachability::ViaCarrierData);
    const double lifted = engine->time().realtimeSinceStartup;
    ASSERT_TRUE(StepUntil([&] { return online->runs == 1; }));
    EXPECT_LE(engine->time().realtimeSinceStartup - lifted, 5.0 + 0.05);
}

TEST_F(TaskManagerTest, DelayedCheckIsScheduledOnlyWhenNothingCanStart) {
    Manager().AddTask(Make("work", 3));
    EXPECT_TRUE(Manager().IsRunning(TaskManager::TaskManager::kDelayedCheck)); // nothing else waits
    Manager().Pause();
    // Check run while paused must leave no delayed check scheduled, so that time passing can't
    // start anything before Resume.
    Manager().Check();
    EXPECT_FALSE(Manager().IsRunning(TaskManager::TaskManager::kDelayedCheck));
}

// A failure goes through the same completion event as a success, with the result as the only
// difference, so listeners must look at the result.
TEST_F(TaskManagerTest, FailedTaskWithoutRetryIsReportedLikeAnyOther) {
    Completions done(Manager());
    auto task = Make("broken", 1, Priority::Normal, {Result::Failed});
    Manager().AddTask(task);
    Frames(2);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.entries[0].task, task);
    EXPECT_EQ(done.entries[0].result, Result::Failed);
}

TEST_F(TaskManagerTest, TaskDoneInItsFirstStepIsReportedAtOnce) {
    Completions done(Manager());
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
    // Zero frames lets a task finish inside its start, and having no key keeps 200 tasks with one
    // label from being refused as duplicates.
    for (int i = 0; i < 200; ++i) tasks.push_back(std::make_shared<ScriptedTask>("now", std::nullopt, 0));
    // Pausing first gathers all 200 in the queue, so that Resume has to drain them in a single
    // call without any frame passing.
    Manager().Pause();
    for (auto& task : tasks) Manager().AddTask(task);
    Manager().Resume(); // each ends inside the hand-over; the queue drains without recursing per task
    EXPECT_EQ(done.size(), 200u);
    EXPECT_EQ(Manager().WaitingCount(), 0u);
}

// ---- sequential tasks ----

class SequentialTest : public TaskManagerTest {};

// The follow-up enters the queue when the inner task ends, and the manager then treats it as a
// task of its own. That gives two completions, "inner" and "next", and none for the wrapper;
// "fallback" must not start.
TEST_F(SequentialTest, SuccessQueuesTheSuccessFollowUpAndReportsTheInnerTask) {
    Completions done(Manager());
    auto inner = Make("inner", 1);
    auto onSuccess = Make("next", 1);
    auto onFailure = Make("fallback", 1);
    auto chain = std::make_shared<SequentialTask>(inner, onSuccess, onFailure);
    EXPECT_EQ(chain->GetKey(), "SK:key:inner");
    Manager().AddTask(chain);
    Frames(3);
    EXPECT_THAT(starts, ElementsAre("inner", "next"));
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done.entries[0].task, inner); // not the wrapper
    EXPECT_EQ(done.entries[1].task, onSuccess);
}

TEST_F(SequentialTest, FailureQueuesTheFailureFollowUpAndNoFollowUpQueuesNothing) {
    Completions done(Manager());
    auto inner = Make("inner", 1, Priority::Normal, {Result::Failed});
    auto fallback = Make("fallback", 1);
    Manager().AddTask(std::make_shared<SequentialTask>(inner, nullptr, fallback));
    auto lone = Make("lone", 1);
    Manager().AddTask(std::make_shared<SequentialTask>(lone));
    Frames(3);
    // The two wrappers start at once on separate executors, which puts "inner" and "lone" first.
    // "fallback" is queued only after "inner" has failed, so it comes last, and "lone" without
    // follow-ups adds nothing.
    EXPECT_THAT(starts, ElementsAre("inner", "lone", "fallback"));
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done.entries[0].task, inner);
    EXPECT_EQ(done.entries[0].result, Result::Failed);
}

// The wrapper takes the restriction from its inner task but not the priority: the inner one is
// ExtraHight while the wrapper stays Normal. Set the priority on the wrapper if the chain should
// go ahead of others.
TEST_F(SequentialTest, WrapperWaitsForItsInnerRestrictionAndKeepsItsOwnPriority) {
    platform::Device::SetInternetReachability(platform::Device::Reachability::NotReachable);
    auto inner = Make("download", 1, Priority::ExtraHight);
    inner->WithRestrictionPolicy(std::make_shared<TaskManager::Policies::NetworkPolicy>());
    auto chain = std::make_shared<SequentialTask>(inner);
    EXPECT_EQ(chain->GetPriority(), Priority::Normal);
    Manager().AddTask(chain);
    Seconds(6.0f);
    EXPECT_EQ(inner->runs, 0);
    platform::Device::SetInternetReachability(platform::Device::Reachability::ViaLocalNetwork);
    // Slightly more than the five-second interval, so one delayed check is certain to fall after
    // the network returns.
    Seconds(5.1f);
    EXPECT_EQ(inner->runs, 1);
}

// The script fails on the first run and succeeds on the second. The pause comes after two of four
// frames, so the failure is never reached, and the second run alone decides the report and the
// follow-up.
TEST_F(SequentialTest, PausedWrapperRunsItsInnerTaskAgainAndReportsTheNewOutcome) {
    Completions done(Manager());
    auto inner = Make("inner", 4, Priority::Normal, {Result::Failed, Result::Success});
    auto onSuccess = Make("next", 1);
    auto chain = std::make_shared<SequentialTask>(inner, onSuccess);
    Manager().AddTask(chain);
    Frames(2);
    Manager().Pause();
    Frames(1);
    EXPECT_EQ(done.size(), 0u); // a cancelled wrapper is queued again, not reported
    // The queue gets the wrapper back and not its inner task; otherwise the inner task would run
    // again without its follow-up.
    EXPECT_EQ(Manager().WaitingTasks(), std::vector<TaskPtr>{chain});
    Manager().Resume();
    // Four frames for the new run of "inner" leave two for "next" to be taken up.
    Frames(6);
    EXPECT_EQ(inner->runs, 2);
    ASSERT_GE(done.size(), 1u);
    EXPECT_EQ(done.entries[0].task, inner);
    EXPECT_EQ(done.entries[0].result, Result::Success);
    EXPECT_EQ(onSuccess->runs, 1);
}

TEST_F(SequentialTest, KeylessInnerTaskLeavesTheWrapperKeyless) {
    auto chain = std::make_shared<SequentialTask>(std::make_shared<ScriptedTask>("anon", std::nullopt));
    // A bare "SK:" prefix would give all such wrappers one common key, and the queue would refuse
    // the second as a duplicate.
    EXPECT_EQ(chain->GetKey(), std::nullopt);
    auto empty = std::make_shared<SequentialTask>(nullptr);
    // With no inner task there is nothing to run, so the wrapper is done and failed from
    // construction, before any manager sees it.
    EXPECT_TRUE(empty->IsDone());
    EXPECT_EQ(empty->GetResult(), Result::Failed);
}

} // namespace
} // namespace taskstest
