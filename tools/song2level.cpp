// Charts a song from its audio and prints a whole level entry for a catalogue, as
// `midi2level --level` does; `song2level --help` lists the options. The entry goes to the
// standard output, what was done to the standard error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "charting/ChartCheck.h"
#include "charting/SongChart.h"
#include "tools/demo/Midi2Level.h"

namespace {

// Goes to the standard error after a bad command line, and to the standard output for --help.
const char* kUsage =
    "usage: song2level SONG [--difficulty easy|medium|hard] [--title T --author A]\n"
    "  SONG                  an Ogg Vorbis, FLAC, WAV or MP3 song, up to 20 minutes\n"
    "  --difficulty D        easy (a note a beat at most), medium (eighths) or hard (sixteenths); medium when not set\n"
    "  --title T             the level's name; the song's title tag, else its file name, when not set\n"
    "  --author A            the level's author; the song's artist tag when not set\n";

struct Options {
    std::string song;
    charting::ChartDifficulty difficulty = charting::ChartDifficulty::Medium;
    std::string title, author;
    bool help = false;
};

// Takes the arguments without the program name. On false, `error` says why and `o` may be partly
// filled. When an option is repeated, its last value holds. --help does not end the loop, so a bad
// option after it still fails.
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and advances `i`, so that the loop doesn't
        // read it again as an option or a song. Whatever follows is taken as it is: `--title
        // --author` sets the title to "--author".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--difficulty") {
            std::string d;
            if (!value(d)) return false;
            if (d == "easy") o.difficulty = charting::ChartDifficulty::Easy;
            else if (d == "medium") o.difficulty = charting::ChartDifficulty::Medium;
            else if (d == "hard") o.difficulty = charting::ChartDifficulty::Hard;
            else {
                error = "--difficulty is easy, medium or hard, not '" + d + "'";
                return false;
            }
        } else if (arg == "--title") {
            if (!value(o.title)) return false;
        } else if (arg == "--author") {
            if (!value(o.author)) return false;
        } else if (arg.starts_with("--")) {
            // Only a double dash marks an unknown option; a name such as "-x" falls through and is
            // taken as the song.
            error = "no option " + arg;
            return false;
        } else if (!o.song.empty()) {
            error = "one song at a time: '" + o.song + "' and '" + arg + "'";
            return false;
        } else {
            o.song = arg;
        }
    }
    // Checked after the loop, since the song may stand anywhere among the options; asking for help
    // lifts the need for one.
    if (!o.help && o.song.empty()) {
        error = "no song given";
        return false;
    }
    return true;
}

const char* Named(charting::ChartDifficulty d) {
    switch (d) {
    case charting::ChartDifficulty::Easy: return "easy";
    case charting::ChartDifficulty::Medium: return "medium";
    case charting::ChartDifficulty::Hard: return "hard";
    }
    // Reached only by a value outside the three enumerators, which the switch lets through.
    return "medium";
}

} // namespace

// A tool that can't go on aborts with the library's own message.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    Options o;
    std::string error;
    // Exit status 2 means the command line was unusable; 1 means the song could not be charted or
    // the level has a fatal problem.
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::fprintf(stderr, "Can't use the command line: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (o.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    // Starts below every tenth, so that the first report prints even at 0%.
    int lastTenth = -1;
    const auto made = charting::ChartSong(o.song, {[&](float p) {
                                                       // Progress is cut to whole tenths and printed only
                                                       // when the tenth changes: 0.37 and 0.39 both give 3,
                                                       // shown once as 30%. The carriage return rewrites
                                                       // the same line.
                                                       const int tenth = static_cast<int>(p * 10.0f);
                                                       if (tenth != lastTenth) std::fprintf(stderr, "\rcharting: %3d%%", tenth * 10);
                                                       lastTenth = tenth;
                                                   },
                                                   nullptr});
    // Ends the progress line, if one was begun, so that the next message starts on its own line.
    if (lastTenth >= 0) std::fprintf(stderr, "\n");
    if (const auto* failed = std::get_if<charting::ChartError>(&made)) {
        std::fprintf(stderr, "Can't chart '%s': %s (%s)\n", o.song.c_str(), failed->message.c_str(), failed->detail.c_str());
        return 1;
    }
    const charting::SongCharts& charts = std::get<charting::SongCharts>(made);
    // The difficulty's numeric value is the index, so the enumerators must keep the order of the
    // charts: easy, medium, hard, as the summary below also reads them.
    const charting::Chart& chart = charts.charts[static_cast<std::size_t>(o.difficulty)];

    demo::DemoLevel level;
    const std::filesystem::path song(o.song);
    level.name = !o.title.empty() ? o.title : !charts.title.empty() ? charts.title
                                                                    : song.stem().string();
    level.author = !o.author.empty() ? o.author : charts.author;
    // The source stays the file's name without folder and extension, whatever the title:
    // "music/Dawn.ogg" gives "Dawn".
    level.source = song.stem().string();
    level.complexity = chart.complexity;
    level.bpm = chart.bpm;
    level.notes = chart.notes;
    std::size_t bombs = 0;
    // Each comparison adds 0 or 1; a note with a velocity of 0.5 or less counts as a bomb. Bombs
    // are also part of the note totals printed next.
    for (const NoteData& n : chart.notes) bombs += n.velocity <= 0.5f;
    std::fprintf(stderr, "song: %.2f s; grid: %d bpm; %s: %zu notes, %zu bombs (easy %zu, medium %zu, hard %zu notes)\n", charts.seconds,
                 chart.bpm, Named(o.difficulty), chart.notes.size(), bombs, charts.charts[0].notes.size(), charts.charts[1].notes.size(),
                 charts.charts[2].notes.size());
    bool fatal = false;
    for (const ChartProblem& problem : CheckLevel(level, charts.seconds, 0.0)) {
        std::fprintf(stderr, problem.fatal ? "Can't play this level: %s\n" : "warning: %s\n", problem.what.c_str());
        fatal = fatal || problem.fatal;
    }
    // The entry is printed even after a fatal problem, so a script has to look at the exit status
    // before using the output.
    std::printf("%s\n", demo::LevelEntryJson(level).c_str());
    return fatal ? 1 : 0;
}
