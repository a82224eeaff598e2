// Turns a Standard MIDI File into a level's notes, or with --level a whole level entry for a
// catalogue; `midi2level --help` lists the options. The level goes to the standard output,
// what was done and what is wrong with it to the standard error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content/Tools.h"
#include "platform/audio/AudioClip.h"
#include "tools/demo/Midi2Level.h"

namespace {

// Read with stdio: a stream's iterator throws on a directory or a read error.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    // Bytes are appended, so the caller passes an empty vector. An empty file counts as success,
    // and the reason is written only on failure.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    // A zero count from fread means either the end of the file or an error; only ferror tells them
    // apart. A directory that opens is caught here, when reading it fails.
    const bool failed = std::ferror(in) != 0;
    // Kept before fclose, which may overwrite errno and so lose the cause of the read error.
    const int readErrno = errno;
    std::fclose(in);
    if (failed) reason = std::strerror(readErrno);
    return !failed;
}

// The song's length, or why the game could not play it.
bool SongSeconds(const std::string& path, double& seconds, std::string& reason) {
    // The bytes are read only to find out whether the file opens and holds anything. The loader
    // gives no reason when it fails, so missing, unreadable and empty files are told apart here
    // first.
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, reason)) return false;
    if (bytes.empty()) {
        reason = "the file is empty";
        return false;
    }
    const auto clip = platform::LoadAudioClip(path);
    if (!clip || clip->samples() == 0) {
        reason = "not an Ogg Vorbis song the game can decode (damaged, cut short or another format)";
        return false;
    }
    seconds = clip->lengthAsDouble();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = demo::ParseMidi2LevelArgs(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "Can't use the command line: %s\n%s", error.c_str(), demo::Midi2LevelUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", demo::Midi2LevelUsage().c_str());
        return 0;
    }
    const std::string& path = options->midiPath;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, error)) {
        std::fprintf(stderr, "Can't read '%s': %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const auto file = demo::ReadMidiFile(bytes, &error);
    if (!file) {
        std::fprintf(stderr, "Can't read '%s': %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // Listing comes before a level is made, so the tracks can be seen even when the chosen options
    // would yield no level.
    if (options->list) {
        std::printf("%s", demo::ListTracks(*file).c_str());
        return 0;
    }
    const auto made = demo::MakeLevel(*file, *options, &error);
    if (!made) {
        std::fprintf(stderr, "Can't make a level from '%s': %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // Reports go to the standard error so that the standard output holds nothing but the JSON and
    // can be redirected to a file.
    for (const std::string& line : made->report) std::fprintf(stderr, "%s\n", line.c_str());

    // From here on a problem is recorded instead of ending the run, so one run reports the song's
    // and the chart's problems together.
    bool fatal = false;
    // Stays empty when no song was named or its length could not be read; CheckLevel then gets no
    // length.
    std::optional<double> songSeconds;
    if (options->checkSong) {
        double seconds = 0.0;
        if (!SongSeconds(*options->checkSong, seconds, error)) {
            std::fprintf(stderr, "Can't check against the song '%s': %s\n", options->checkSong->c_str(), error.c_str());
            fatal = true;
        } else {
            songSeconds = seconds;
            // Needs at least one note, and gives the chart's true span only if the notes are in
            // tick order.
            std::fprintf(stderr, "song: %.2f s; chart: %.2f s to %.2f s\n", seconds,
                         demo::NoteSeconds(made->level.notes.front().ticks, made->level.bpm),
                         demo::NoteSeconds(made->level.notes.back().ticks, made->level.bpm));
        }
        std::string reason;
        if (options->entry && !Tools::IsSafeFileName(options->entry->source, &reason)) {
            std::fprintf(stderr, "Can't use '%s' as the level's song: %s\n", options->entry->source.c_str(), reason.c_str());
            // Only the file name is compared, not its folder: source 'demo' matches
            // 'songs/demo.ogg', while 'songs/demo2.ogg' brings a warning. That isn't fatal, since
            // the song may have been checked under another name.
            fatal = true;
        } else if (options->entry && options->entry->source + ".ogg" != std::filesystem::path(*options->checkSong).filename()) {
            std::fprintf(stderr, "warning: the level plays '%s.ogg', not '%s'\n", options->entry->source.c_str(),
                         std::filesystem::path(*options->checkSong).filename().c_str());
        }
    }
    for (const demo::ChartProblem& problem : demo::CheckLevel(made->level, songSeconds, options->renderDepth)) {
        std::fprintf(stderr, problem.fatal ? "Can't play this level: %s\n" : "warning: %s\n", problem.what.c_str());
        fatal = fatal || problem.fatal;
    }
    // The JSON is printed even after a fatal problem, so a script must look at the exit code: 1
    // for a failure or an unplayable level, 2 for a bad command line.
    if (options->entry) std::printf("%s\n", demo::LevelEntryJson(made->level).c_str());
    else std::printf("%s\n", demo::NotesJson(made->level.notes).c_str());
    return fatal ? 1 : 0;
}
