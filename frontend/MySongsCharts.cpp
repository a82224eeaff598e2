/*
 * Holds charting results in a map by file name and mirrors that map in one JSON document. Load
 * fills the map and checks the charts it reads; Keep and KeepOnly change it and call Save, which
 * writes the complete document again. Load and Save have to agree on field names, on the order of
 * the three charts and on the four numbers of a note. A document that can't be used leaves the map
 * empty, which to MySongs means that the songs still need charting.
 */
#include "frontend/MySongsCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <optional>
#include <string_view>

#include <simdjson.h>

#include "charting/SongAnalysis.h"
#include "content/ContentPaths.h"
#include "diagnostics/Log.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsFiles.h"
#include "widgets/Extensions.h"
#include "platform/FileSystem.h"

using Utils::Extensions;

namespace Frontend {
namespace {

using MySongsFiles::Quoted;

constexpr const char* TAG = MySongs::TAG;
// Load refuses a document with any other number, so raising it discards the kept results. Raise it
// when the layout written by Save changes.
constexpr int kCacheVersion = 1;
// Indexed like the charts array, so the order must stay easy, medium, hard.
constexpr const char* kDifficultyNames[] = {"easy", "medium", "hard"};

// Nine significant digits are enough to bring a float back exactly. JSON has no way to write NaN
// or infinity, so those become 0.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(value) ? value : 0.0);
    return text;
}

// A number past an int's range is held at its end, where the chart check refuses it.
int ClampedInt(simdjson::dom::element value) {
    // The conversion throws simdjson_error if the value is no integer, which Load catches.
    // 3000000000 fits here and comes out as 2147483647 instead of wrapping round to a negative
    // int.
    const std::int64_t number = std::int64_t(value);
    return static_cast<int>(std::clamp<std::int64_t>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::string MySongsCharts::WhyUnplayable(const std::array<charting::Chart, 3>& charts, double songSeconds) {
    // Stops at the first chart that fails, so the reason names one chart even if several are bad.
    for (std::size_t d = 0; d < charts.size(); ++d)
        if (std::string why = charting::WhyUnplayable(charts[d], songSeconds); !why.empty())
            return "the " + std::string(kDifficultyNames[d]) + " chart: " + why;
    return {};
}

std::string MySongsCharts::Path() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/MySongsCharts.json"); }

void MySongsCharts::Load() {
    // Emptied before anything can fail, so no early return leaves results of a previous load
    // behind.
    songs_.clear();
    const std::string path = Path();
    std::string reason;
    const std::optional<std::string> text = MySongsFiles::ReadDocument(path, reason);
    if (!text) {
        // Without a text and without a reason there is nothing to report, and the cache just
        // starts empty.
        if (!reason.empty()) Log::Error(TAG, Extensions::FormatWith("Can't read the songs' charts '{0}': {1}", path, reason));
        return;
    }
    // simdjson reads a little past the end of its input, so the text is copied into a buffer with
    // the padding it needs.
    const simdjson::padded_string json(*text);
    // For faults that make the whole document useless: entries already read are thrown away too,
    // and the file is set aside.
    auto fail = [&](std::string_view why) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs' charts '{0}': {1}; the songs are charted again", path, why));
        songs_.clear();
        MySongsFiles::SetAside(path);
    };
    // The conversions below throw when a field is missing or of the wrong type, so one catch
    // covers them and the fields need no checks of their own.
    try {
        simdjson::dom::parser parser;
        simdjson::dom::element document = parser.parse(json);
        if (std::int64_t(document["version"]) != kCacheVersion) return fail("it is of another version");
        // Kept, not set aside: only the charter is newer.
        std::int64_t charter = 0;
        // Read through an error code, not a throwing conversion: a document without this field is
        // treated like one by another charter and doesn't end in `fail`.
        if (document["charter"].get(charter) != simdjson::SUCCESS || charter != charting::kChartsVersion) {
            Log::Debug(TAG, Extensions::FormatWith("The songs' charts '{0}' were made by an older charter; the songs are charted again", path));
            songs_.clear();
            return;
        }
        for (simdjson::dom::object entry : document["songs"].get_array()) {
            Cached cached;
            // Reverses StoredName, which Save applies, so that the key equals the file name
            // MySongs looks up.
            const std::optional<std::string> named = MySongsFiles::NameFromStored(std::string_view(entry["file"]));
            if (!named) return fail("a song's file name does not read");
            const std::string& file = *named;
            cached.size = std::uint64_t(entry["size"]);
            cached.modified = std::int64_t(entry["modified"]);
            cached.title = std::string(std::string_view(entry["title"]));
            cached.author = std::string(std::string_view(entry["author"]));
            cached.failed = bool(entry["failed"]);
            cached.message = std::string(std::string_view(entry["message"]));
            // Save writes an empty charts array for a failure, so the count of three is asked of
            // successes alone.
            if (!cached.failed) {
                simdjson::dom::array charts = entry["charts"];
                // Checked before the loop, because `d` indexes an array of exactly three.
                if (charts.size() != 3) return fail("a song has not three charts");
                std::size_t d = 0;
                for (simdjson::dom::object chart : charts) {
                    charting::Chart& into = cached.charts[d];
                    // The difficulty isn't stored; it follows from the chart's position in the
                    // array.
                    into.difficulty = static_cast<charting::ChartDifficulty>(d);
                    into.complexity = ClampedInt(chart["complexity"]);
                    into.bpm = ClampedInt(chart["bpm"]);
                    for (simdjson::dom::array note : chart["notes"].get_array()) {
                        if (note.size() != 4) return fail("a note is not [ticks, duration, velocity, midi]");
                        NoteData n;
                        // Positions must match those in Save: [480,120,0.5,60] is 480 ticks,
                        // duration 120, velocity 0.5 and midi 60.
                        n.ticks = ClampedInt(note.at(0));
                        n.durationTicks = ClampedInt(note.at(1));
                        n.velocity = static_cast<float>(double(note.at(2)));
                        n.midi = ClampedInt(note.at(3));
                        into.notes.push_back(n);
                    }
                    ++d;
                }
                // Kept charts pass the check fresh ones do, or the song is charted again; the song's
                // length is not kept, so a chart may reach as far as the longest song charted.
                if (const std::string why = WhyUnplayable(cached.charts, charting::kLongestSongSeconds); !why.empty()) {
                    Log::Error(TAG, Extensions::FormatWith("Can't use the kept charts of '{0}': {1}; the song is charted again", file, why));
                    // Skips this one song and keeps the rest, unlike `fail`. Having no entry, it
                    // is found Waiting by the next Scan that has to look it up.
                    continue;
                }
            }
            // If a name occurs twice, the later entry wins.
            songs_[file] = std::move(cached);
        }
    } catch (const simdjson::simdjson_error& e) {
        fail(e.what());
    }
}

// The charter version written is the current one, so the first Save after results of another
// charter were passed over replaces them with a document Load accepts. The map is sorted by name,
// which keeps the order of entries stable from one write to the next.
void MySongsCharts::Save() const {
    std::string text = "{\"version\":" + std::to_string(kCacheVersion) + ",\"charter\":" + std::to_string(charting::kChartsVersion) +
                       ",\"songs\":[";
    bool first = true;
    for (const auto& [file, cached] : songs_) {
        if (!first) text += ",\n";
        first = false;
        text += "{\"file\":" + Quoted(MySongsFiles::StoredName(file)) + ",\"size\":" + std::to_string(cached.size) +
                ",\"modified\":" + std::to_string(cached.modified) + ",\"title\":" + Quoted(cached.title) +
                ",\"author\":" + Quoted(cached.author) + ",\"failed\":" + (cached.failed ? "true" : "false") +
                ",\"message\":" + Quoted(cached.message) + ",\"charts\":[";
        if (!cached.failed) {
            for (std::size_t d = 0; d < 3; ++d) {
                const charting::Chart& chart = cached.charts[d];
                text += (d ? ",{" : "{");
                text += "\"complexity\":" + std::to_string(chart.complexity) + ",\"bpm\":" + std::to_string(chart.bpm) +
                        ",\"notes\":[";
                for (std::size_t i = 0; i < chart.notes.size(); ++i) {
                    const NoteData& n = chart.notes[i];
                    if (i) text += ',';
                    text += "[" + std::to_string(n.ticks) + "," + std::to_string(n.durationTicks) + "," +
                            Number(n.velocity) + "," + std::to_string(n.midi) + "]";
                }
                text += "]}";
            }
        }
        text += "]}";
    }
    text += "]}\n";
    // A failed write is logged and no more: the results stay in memory, and the next Save tries
    // with the full set again.
    if (!platform::FileSystem::WriteAtomic(Path(), text))
        Log::Error(TAG, Extensions::FormatWith("Can't write the songs' charts '{0}'", Path()));
}

// The pointer stays good while the entry is in the map, as std::map doesn't move its nodes; Clear,
// Load or KeepOnly can end it. A failed result is returned too, so callers have to look at
// `failed`.
const MySongsCharts::Cached* MySongsCharts::Find(const std::string& fileName) const {
    const auto it = songs_.find(fileName);
    return it == songs_.end() ? nullptr : &it->second;
}

void MySongsCharts::KeepOnly(const std::function<bool(const std::string&)>& known) {
    // erase_if returns how many entries went, so an unchanged cache costs no write.
    if (std::erase_if(songs_, [&](const auto& entry) { return !known(entry.first); }) > 0) Save();
}

// Replaces an earlier result for the same name, stamp included.
void MySongsCharts::Keep(const std::string& fileName, Cached cached) {
    songs_[fileName] = std::move(cached);
    Save();
}

} // namespace Frontend
