#include "tasks/CustomTasks/ChartSongTask.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "diagnostics/Log.h"
#include "platform/ServiceThreads.h"

namespace CustomTasks {

struct ChartSongTask::Run : engine::AsyncOperation {
    std::atomic<bool> cancel{false};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    Outcome outcome; // written by the worker before `done`, read by the routine after it
    // Acquire pairs with the worker's release store, so whoever sees true also sees the finished
    // outcome.
    bool isDone() const override { return done.load(std::memory_order_acquire); }
};

ChartSongTask::ChartSongTask(std::filesystem::path path, ChartFunction chart, ProgressHandler onProgress)
    : _path(std::move(path)), _chart(std::move(chart)), _onProgress(std::move(onProgress)) {}

engine::Routine ChartSongTask::Start() {
    auto run = std::make_shared<Run>();
    _run = run;
    if (_dropped) {
        SetResult(TaskManager::Result::Failed);
        co_return;
    }
    Log::Debug(TAG, "Charting '{0}'", _path.string());
    // Counted from here, so that an exit can't miss a chart whose thread has yet to run.
    auto working = std::make_shared<platform::ServiceThreads::Work>(platform::ServiceThreads::Process(),
                                                                    [run] { run->cancel.store(true); });
    std::thread([run, chart = _chart, path = _path, working = std::move(working)]() mutable {
        charting::ChartControl control;
        control.onProgress = [run](float done) { run->progress.store(done, std::memory_order_relaxed); };
        control.cancel = &run->cancel;
        try {
            run->outcome = chart(path, control);
        } catch (const std::exception& e) {
            run->outcome = charting::ChartError{charting::ChartFailure::Unreadable, "This song can't be read",
                                                path.string() + ": " + e.what()};
        } catch (...) {
            run->outcome = charting::ChartError{charting::ChartFailure::Unreadable, "This song can't be read",
                                                path.string() + ": an unknown failure"};
        }
        run->done.store(true, std::memory_order_release);
        // What the chart held goes before the exit stops waiting for it.
        chart = nullptr;
        run.reset();
        working.reset();
    }).detach();

    // A routine destroyed before the worker is done (stopped by the queue, or the engine gone)
    // leaves through this guard, which tells the worker to stop.
    struct Guard {
        std::shared_ptr<Run> run;
        ~Guard() {
            if (!run->isDone()) run->cancel.store(true);
        }
    } guard{run};

    float shown = -1.0f;
    while (!run->isDone()) {
        if (_dropped) {
            run->cancel.store(true);
            SetResult(TaskManager::Result::Failed);
            co_return;
        }
        const float progress = run->progress.load(std::memory_order_relaxed);
        if (progress != shown && _onProgress) _onProgress(progress);
        shown = progress;
        co_await engine::NextFrame();
    }
    _outcome = std::move(run->outcome);
    if (std::holds_alternative<charting::SongCharts>(_outcome)) {
        if (_onProgress) _onProgress(1.0f);
        SetResult(TaskManager::Result::Success);
    } else {
        SetResult(TaskManager::Result::Failed);
    }
}

void ChartSongTask::Drop() {
    // The flag is kept apart from the Run, which doesn't exist until Start.
    _dropped = true;
    if (_run) _run->cancel.store(true);
}

void ChartSongTask::Cancel() {
    if (_run) _run->cancel.store(true);
    BaseTask::Cancel();
}

} // namespace CustomTasks
