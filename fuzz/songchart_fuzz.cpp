// The charter on any bytes, read from memory: a chart or a reason, never a crash. Inputs are
// kept small and songs longer than half a minute are refused, so that each run stays quick;
// every chart made lies on the five lanes, in order, and passes the chart check.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "charting/ChartCheck.h"
#include "charting/SongChart.h"

namespace {

void Require(bool promise) {
    if (!promise) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return -1;
    const auto made = charting::ChartSongBytes(std::span<const std::uint8_t>(data, size), "fuzz", {}, 30.0);
    if (const auto* failed = std::get_if<charting::ChartError>(&made)) {
        Require(!failed->message.empty() && failed->detail.starts_with("'fuzz'"));
        return 0;
    }
    const auto& charts = std::get<charting::SongCharts>(made);
    Require(charts.seconds > 0.0 && charts.seconds <= 30.0 + 1.0);
    for (const charting::Chart& chart : charts.charts) {
        LevelData level;
        level.bpm = chart.bpm;
        level.notes = chart.notes;
        Require(!chart.notes.empty());
        Require(CheckChart(level).empty());
        for (const ChartProblem& p : CheckLevel(level, charts.seconds, 0.0)) Require(!p.fatal);
    }
    return 0;
}
