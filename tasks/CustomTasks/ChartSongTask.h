#pragma once
// Charts one of the player's songs on a worker thread with the charting function it is given,
// and reports the charting's progress to the main thread once per frame while it works.
//
//   auto task = std::make_shared<ChartSongTask>(path, chart, [](float done) { ... });
//   TaskManager::GetInstance().AddTask(task);  // the completion event reports it; Outcome() then holds
//                                              // the charts or the reason there are none
//
// Lifecycle: each run starts a fresh worker. A run that is stopped (the queue paused for a level,
// the game closing) tells its worker to stop through the charting's cancel flag; the queue runs
// the task again later from the start. The worker keeps only what it shares with the task, so a
// task that goes away first leaves it nothing dangling.
// Results: Success with charts, Failed with a ChartError (the charter's own, or Unreadable when
// it threw).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "charting/SongChart.h"
#include "tasks/Tasks/BaseTask.h"

namespace CustomTasks {

class ChartSongTask : public TaskManager::Tasks::BaseTask {
public:
    static constexpr const char* TAG = "ChartSongTask";
    using Outcome = std::variant<charting::SongCharts, charting::ChartError>;
    using ChartFunction = std::function<Outcome(const std::filesystem::path&, const charting::ChartControl&)>;
    using ProgressHandler = std::function<void(float done)>;

    // `chart` is set: the songs folder starts no task while it has no charter.
    ChartSongTask(std::filesystem::path path, ChartFunction chart, ProgressHandler onProgress = {});

    [[nodiscard]] std::optional<std::string> GetKey() const override { return std::string(TAG) + _path.string(); }
    engine::Routine Start() override;
    void Cancel() override;
    // The song went away or changed: the worker stops and the task ends Failed, never run again.
    void Drop();

    const std::filesystem::path& GetPath() const { return _path; }
    // Valid once the task has ended with Success or Failed.
    const Outcome& GetOutcome() const { return _outcome; }

private:
    struct Run; // what one run shares with its worker

    std::filesystem::path _path;
    ChartFunction _chart;
    ProgressHandler _onProgress;
    Outcome _outcome;
    std::shared_ptr<Run> _run;
    bool _dropped = false;
};

} // namespace CustomTasks
