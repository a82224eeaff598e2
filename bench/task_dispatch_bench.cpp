// The task manager's dispatch check with 10 000 waiting tasks.
//
// Held back: every task's restriction says no, so a check asks all 10 000 and starts nothing
// (what the delayed check does while the device is offline). Dispatching: all may start, none
// is of the top priority, so each check scans the whole queue for the most urgent one; each
// frame three tasks end and each completion's check starts the next.
// Prints the mean and worst time of a check (goal: none above 1 ms), the ratio to a bare loop
// over the same tasks measured in this run, and whether the start order was the stable
// priority order.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/BaseTask.h"

namespace {

using Clock = std::chrono::steady_clock;
using TaskManager::Priority;
using TaskManager::Result;

constexpr int kWaiting = 10000;
constexpr float kFrame = 1.0f / 60.0f;

class Gate : public TaskManager::IRestrictionPolicy {
public:
    bool IsEnabled() const override { return open; }
    bool open = false;
};

class OneFrameTask : public TaskManager::Tasks::BaseTask {
public:
    OneFrameTask(int order, std::vector<int>* starts) : order_(order), starts_(starts) {}
    std::optional<std::string> GetKey() const override { return "bench:" + std::to_string(order_); }
    engine::Routine Start() override {
        starts_->push_back(order_);
        co_await engine::NextFrame();
        SetResult(Result::Success);
    }
    int order() const { return order_; }

private:
    int order_;
    std::vector<int>* starts_;
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    double mean = 0;
    double worst = 0;
};

} // namespace

int main() {
    engine::Engine engine;
    TaskManager::TaskManager& manager = TaskManager::TaskManager::GetInstance();
    auto gate = std::make_shared<Gate>();
    std::vector<int> starts;
    std::vector<std::shared_ptr<OneFrameTask>> tasks;
    std::vector<Priority> priorityOf;
    manager.Pause();
    for (int i = 0; i < kWaiting; ++i) {
        auto task = std::make_shared<OneFrameTask>(i, &starts);
        const auto priority = static_cast<Priority>((i * 7919) % 4 - 2); // ExtraLow .. Hight
        task->WithPriority(priority).WithRestrictionPolicy(gate);
        tasks.push_back(task);
        priorityOf.push_back(priority);
        manager.AddTask(task);
    }
    manager.Resume();

    // Reference: the least a check can do, one look at each task's priority and restriction
    // through pointers held ready.
    Figures bare;
    {
        struct Look {
            const TaskManager::ITask* task;
            const TaskManager::IRestrictionPolicy* policy;
        };
        std::vector<Look> plain;
        std::vector<TaskManager::RestrictionPtr> policies;
        for (const auto& task : tasks) {
            policies.push_back(task->GetRestrictionPolicy());
            plain.push_back({task.get(), policies.back().get()});
        }
        const int rounds = 200;
        long allowed = 0;
        const auto begin = Clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const Look& look : plain)
                allowed += static_cast<int>(look.task->GetPriority()) + (look.policy->IsEnabled() ? 1 : 0);
        bare.mean = Micros(Clock::now() - begin) / rounds;
        if (allowed == 42) std::printf(" ");
    }

    // Held back.
    Figures held;
    {
        const int rounds = 500;
        double total = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto begin = Clock::now();
            manager.Check();
            const double took = Micros(Clock::now() - begin);
            total += took;
            held.worst = std::max(held.worst, took);
        }
        held.mean = total / rounds;
    }

    // Dispatching: frames while at least 9 000 tasks still wait; three checks in each.
    Figures dispatching;
    gate->open = true;
    manager.Check();
    {
        int frames = 0;
        double total = 0;
        while (manager.WaitingCount() >= 9000) {
            const auto begin = Clock::now();
            engine.Step(kFrame);
            const double took = Micros(Clock::now() - begin) / 3.0;
            total += took;
            dispatching.worst = std::max(dispatching.worst, took * 3.0); // the whole frame, as a bound
            ++frames;
        }
        dispatching.mean = total / frames;
    }
    // The rest of the queue, to its end: the worst frame of all, holes squeezed out included.
    double worstDrainFrame = 0;
    while (manager.WaitingCount() > 0 || starts.size() < static_cast<std::size_t>(kWaiting)) {
        const auto begin = Clock::now();
        engine.Step(kFrame);
        worstDrainFrame = std::max(worstDrainFrame, Micros(Clock::now() - begin));
    }

    // The stable priority order: most urgent first, the earlier added first among equals.
    std::vector<int> expected(kWaiting);
    for (int i = 0; i < kWaiting; ++i) expected[static_cast<std::size_t>(i)] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return priorityOf[static_cast<std::size_t>(a)] > priorityOf[static_cast<std::size_t>(b)];
    });
    const bool ordered = starts == expected;

    std::printf("task dispatch with %d waiting tasks\n", kWaiting);
    std::printf("  bare loop over the tasks:          %8.1f us\n", bare.mean);
    std::printf("  check, all held back:              %8.1f us mean, %8.1f us worst (%.1fx the bare loop)\n", held.mean,
                held.worst, held.mean / bare.mean);
    std::printf("  check, dispatching (3 per frame):  %8.1f us mean, %8.1f us worst frame of 3 checks (%.1fx)\n",
                dispatching.mean, dispatching.worst, dispatching.mean / bare.mean);
    std::printf("  worst frame while the queue drains to empty: %8.1f us\n", worstDrainFrame);
    std::printf("  goal: no check above 1000 us: %s\n",
                held.worst <= 1000.0 && dispatching.worst <= 1000.0 && worstDrainFrame <= 1000.0 ? "met" : "MISSED");
    std::printf("  start order is the stable priority order: %s\n", ordered ? "yes" : "NO");
    return ordered ? 0 : 1;
}
