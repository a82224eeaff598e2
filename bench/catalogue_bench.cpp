// How fast the level catalogue is read: a generated 20 MB catalogue of 400 levels, notes as
// objects with full-precision velocities, read into the records.
//
// Printed beside the timings, measured in the same run:
//   records/nlohmann   the same records filled from a general-purpose JSON library's tree
//                      (goal: 10x or more)
//   records/raw-parse  simdjson's own full parse of the same bytes, building no records
//                      (goal: 0.8x or more)
//   refresh/records    the server refresh's reading: the body as the request received it,
//                      read on the refresh worker, against the records read in place (goal:
//                      1.2x or less)
// and, for reference, against an on-demand walk that touches every value but keeps none.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "content/JsonHandler.h"
#include "content/RecordReader.h"
#include "content/Records.h"

namespace {

// Each benchmark that builds records checks its result against this count, so a reading that stops
// early is reported as an error and not as a fast time. It also sets the size of one level:
// 20,000,000 bytes / 400 = 50,000 bytes.
constexpr int kLevels = 400;
constexpr std::size_t kTargetBytes = 20u * 1000u * 1000u;

// A catalogue as the content server sends it, with a byte-order mark.
std::string MakeCatalogue() {
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The fixed seed gives one build the same catalogue on each run, so its timings can be
    // compared from run to run.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> velocity(0.0, 1.0);
    std::uniform_int_distribution<int> lane(2, 6);
    std::uniform_int_distribution<int> step(60, 480);

    std::string text = "\xEF\xBB\xBF{\n  \"levels\": [\n";
    text.reserve(kTargetBytes + 4096);
    const std::size_t perLevel = kTargetBytes / kLevels;
    char buffer[512];
    for (int id = 1; id <= kLevels; ++id) {
        const std::size_t levelStart = text.size();
        // The fields vary by remainders of the id, so levels differ without further random draws.
        // Level 15 gets ads 1, gems 250, complexity 15 % 4 + 1 = 4, bpm 105 and orderBy 385;
        // orderBy falls as the id rises, the reverse of the file order.
        std::snprintf(buffer, sizeof(buffer),
                      "    {\"id\": %d, \"name\": \"Generated Level %d\", \"source\": \"generated_track_%03d\", "
                      "\"cover\": \"https://cdn.example/shared/files/ashenvolt/covers/cover_%03d.png?v=7\", "
                      "\"author\": \"Studio Artist %d\", \"ads\": %d, \"gems\": %d, \"complexity\": %d, \"bpm\": %d, "
                      "\"orderBy\": %d, \"genre\": \"electronic\", \"notes\": [\n",
                      id, id, id, id, id % 17, id % 3 == 0 ? 1 : 0, id % 5 == 0 ? 250 : 0, id % 4 + 1, 90 + id % 70,
                      kLevels - id);
        text += buffer;
        int ticks = 0;
        bool first = true;
        // The level's header counts towards its share, and the last note may run past it, so the
        // catalogue ends slightly above the target size.
        while (text.size() - levelStart < perLevel) {
            // A step is at least 60, so ticks rise strictly within a level. The note's name is
            // made up from the numbers: ticks 125 gives 125 / 60 = 2, "D", and midi 5 gives octave
            // 3 + 5 % 3 = 5, so "D5".
            ticks += step(random);
            const int midi = lane(random);
            std::snprintf(buffer, sizeof(buffer),
                          "%s      {\"name\": \"%s%d\", \"ticks\": %d, \"durationTicks\": %d, \"velocity\": %.17g, "
                          "\"midi\": %d}",
                          first ? "" : ",\n", kNames[(ticks / 60) % 12], 3 + midi % 3, ticks, step(random) / 2,
                          velocity(random), midi);
            text += buffer;
            first = false;
        }
        // JSON allows no comma after the last element, so the last level closes without one.
        text += id == kLevels ? "\n    ]}\n" : "\n    ]},\n";
    }
    text += "  ]\n}\n";
    return text;
}

// Built on the first call and shared by the benchmarks. The reserve leaves spare bytes behind the
// text, because simdjson may read past the end of its input; the string must stay unmodified, as
// views and capacity() are taken from it.
const std::string& Catalogue() {
    static const std::string text = [] {
        std::string made = MakeCatalogue();
        made.reserve(made.size() + RecordReader::Padding);
        return made;
    }();
    return text;
}

// The view starts inside the catalogue's own buffer and copies nothing, so the spare room behind
// the text still follows it.
std::string_view WithoutMark() { return RecordReader::DropByteOrderMark(Catalogue()); }

// ---- the records, by the game's reader ----

void BM_Records(benchmark::State& state) {
    const std::string& text = Catalogue();
    RecordReader& reader = RecordReader::ForThisThread();
    std::size_t notes = 0;
    for (auto _ : state) {
        // The capacity tells the reader how much memory it may read beyond the text. The records
        // live for one iteration, so freeing them is part of the time, as it is in BM_Nlohmann.
        std::optional<Levels> levels = reader.ReadLevels(text, "bench", nullptr, text.capacity());
        if (!levels || levels->levels.size() != kLevels) {
            // SkipWithError doesn't leave the loop by itself, hence the break. The run is then
            // marked as failed, and RatioReporter leaves it out of the ratios.
            state.SkipWithError("the catalogue did not read");
            break;
        }
        notes = 0;
        for (const LevelData& level : levels->levels) notes += level.notes.size();
        benchmark::DoNotOptimize(levels);
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// ---- the same records, by the server refresh ----

void BM_Refresh(benchmark::State& state) {
    // As the request holds a body: bytes without spare room after them, byte-order mark first.
    const auto body = std::make_shared<const std::vector<std::uint8_t>>(Catalogue().begin(), Catalogue().end());
    for (auto _ : state) {
        const std::shared_ptr<JsonHandler::ServerCopyRead> read = JsonHandler::ReadServerCopy(body);
        // Blocks while done is still false. The acquire makes what the worker wrote before setting
        // the flag visible here, so levels may be read only after this line. The hand-over between
        // the threads is part of the measured time.
        read->done.wait(false, std::memory_order_acquire);
        if (!read->levels || read->levels->levels.size() != kLevels) {
            state.SkipWithError("the catalogue did not read on the refresh worker");
            break;
        }
        benchmark::DoNotOptimize(read->levels);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body->size()));
}

// ---- the same records, from a general-purpose library's tree ----

void FillNote(const nlohmann::json& object, NoteData& note) {
    // One pass over the members: an unknown key is ignored, a missing one leaves the record's
    // field as it was, and a value of the wrong type throws.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name") note.name = it->get<std::string>();
        else if (key == "ticks") note.ticks = it->get<int>();
        else if (key == "durationTicks") note.durationTicks = it->get<int>();
        else if (key == "velocity") note.velocity = it->get<float>();
        else if (key == "midi") note.midi = it->get<int>();
    }
}

void FillLevel(const nlohmann::json& object, LevelData& level) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (key == "id") level.id = it->get<int>();
        else if (key == "name") level.name = it->get<std::string>();
        else if (key == "source") level.source = it->get<std::string>();
        else if (key == "cover") level.cover = it->get<std::string>();
        else if (key == "author") level.author = it->get<std::string>();
        else if (key == "ads") level.ads = it->get<int>();
        else if (key == "gems") level.gems = it->get<int>();
        else if (key == "complexity") level.complexity = it->get<int>();
        else if (key == "bpm") level.bpm = it->get<int>();
        else if (key == "orderBy") level.orderBy = it->get<int>();
        else if (key == "genre") level.genre = it->get<std::string>();
        else if (key == "notes") {
            // The count is known from the tree, so the vector grows once and its repeated
            // reallocation doesn't weigh on this side of the comparison.
            level.notes.reserve(it->size());
            for (const nlohmann::json& note : *it) FillNote(note, level.notes.emplace_back());
        }
    }
}

void BM_Nlohmann(benchmark::State& state) {
    const std::string_view text = WithoutMark();
    for (auto _ : state) {
        // The time covers building the tree, filling the records and freeing both. Malformed text
        // or a missing "levels" throws, so the check below only sees a wrong count.
        const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end());
        Levels levels;
        const nlohmann::json& array = document.at("levels");
        levels.levels.reserve(array.size());
        for (const nlohmann::json& level : array) FillLevel(level, levels.levels.emplace_back());
        if (levels.levels.size() != kLevels) {
            state.SkipWithError("the catalogue did not read");
            break;
        }
        benchmark::DoNotOptimize(levels);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalogue().size()));
}

// ---- simdjson alone ----

void BM_RawParse(benchmark::State& state) {
    const std::string_view text = WithoutMark();
    // Kept outside the loop so that its buffers are reused, and later iterations measure parsing
    // more than allocation.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // The false tells simdjson not to copy the input into a padded buffer of its own, which is
        // allowed only because Catalogue() reserved room after the text. A nonzero error code
        // means failure.
        if (parser.parse(text.data(), text.size(), false).get(root)) {
            state.SkipWithError("the catalogue did not parse");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalogue().size()));
}

// Touches every value of every note the way the reader does, keeping none of them.
void BM_OnDemandWalk(benchmark::State& state) {
    const std::string_view text = WithoutMark();
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        double sum = 0;
        // The third argument is the memory available from the start of the view. The view begins
        // three bytes into the string, after the mark, so a capacity of 100 would leave 97.
        simdjson::ondemand::document document = parser.iterate(text.data(), text.size(), Catalogue().capacity() - 3);
        for (auto level : document["levels"].get_array()) {
            for (auto field : level.get_object()) {
                if (std::string_view(field.unescaped_key()) != "notes") continue;
                for (auto note : field.value().get_array()) {
                    for (auto member : note.get_object()) {
                        // An on-demand value is parsed only when it is asked for, so each one is
                        // fetched by its type and added to the sum; otherwise the walk would skip
                        // the work it is meant to time.
                        simdjson::ondemand::value value = member.value();
                        if (value.type() == simdjson::ondemand::json_type::number) {
                            sum += double(value.get_double());
                        } else {
                            sum += double(std::string_view(value.get_string()).size());
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalogue().size()));
}

// Keeps the best time of each benchmark while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean and the
            // deviation; a deviation taken as a time would win the minimum below.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The bare function name, without suffixes such as the minimum time, is what main
            // looks up.
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            auto [it, added] = best.emplace(name, time);
            if (!added) it->second = std::min(it->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
};

} // namespace

// The five share one unit: main divides their times by each other and takes them as milliseconds.
BENCHMARK(BM_Records)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_OnDemandWalk)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Nlohmann)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char** argv) {
    // Repeated and interleaved unless asked otherwise, and the best run of each compared, so
    // that a busy machine moves the ratios as little as possible.
    std::vector<char*> args(argv, argv + argc);
    // args holds pointers into these two strings, so they must outlive the benchmark run.
    std::string repetitions = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Matches by prefix, so "--benchmark_repetitions=3" from the command line counts as given and
    // the default isn't added.
    auto given = [&](std::string_view flag) {
        return std::any_of(args.begin(), args.end(), [&](const char* a) { return std::string_view(a).starts_with(flag); });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    // Takes the flags it knows out of args and lowers count; what is left is then reported as
    // unrecognized.
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Asking for the size also generates the catalogue, before the first benchmark starts.
    std::printf("catalogue: %.1f MB, %d levels\n", static_cast<double>(Catalogue().size()) / 1e6, kLevels);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto time = [&](const char* name) {
        auto found = reporter.best.find(name);
        // Zero stands for a benchmark that was filtered out or failed; its ratio is then not
        // printed.
        return found == reporter.best.end() ? 0.0 : found->second;
    };
    const double records = time("BM_Records");
    if (records <= 0) return 0;
    const double megabytes = static_cast<double>(Catalogue().size()) / 1e6;
    // Milliseconds become seconds first: 20 MB in 10 ms is 20 / 0.01 = 2000 MB/s.
    std::printf("\nrecords: %.0f MB/s\n", megabytes / (records / 1000.0));
    // A ratio of speeds, so the times are divided the other way round: 150 ms against 10 ms for
    // the records prints 15.0x, and higher is better. The goals are only printed; missing one
    // doesn't change the exit code.
    if (const double t = time("BM_Nlohmann"); t > 0) std::printf("records/nlohmann = %.1fx (goal >= 10x)\n", t / records);
    if (const double t = time("BM_RawParse"); t > 0) std::printf("records/raw-parse = %.2fx (goal >= 0.8x)\n", t / records);
    // A ratio of times, unlike its neighbours: 11 ms against 10 ms prints 1.10x, and lower is
    // better.
    if (const double t = time("BM_Refresh"); t > 0) std::printf("refresh/records = %.2fx (goal <= 1.2x)\n", t / records);
    if (const double t = time("BM_OnDemandWalk"); t > 0) std::printf("records/on-demand-walk = %.2fx\n", t / records);
    return 0;
}
