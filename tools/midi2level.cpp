// Turns one track of a Standard MIDI File into a level's notes.
//   midi2level <file.mid> [--track N] [--level ID NAME SOURCE COVER]
// Prints the note list, or with --level a whole level entry for a catalogue.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/demo/Midi2Level.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.mid> [--track N] [--level ID NAME SOURCE COVER]\n", argv[0]);
        return 2;
    }
    int track = 0;
    bool level = false;
    demo::DemoLevel entry;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--track" && i + 1 < argc) {
            track = std::atoi(argv[++i]);
        } else if (arg == "--level" && i + 4 < argc) {
            level = true;
            entry.id = std::atoi(argv[++i]);
            entry.name = argv[++i];
            entry.source = argv[++i];
            entry.cover = argv[++i];
        } else {
            std::fprintf(stderr, "Can't use argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    // read with stdio: a stream's iterator throws on a directory or a read error
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "Can't read '%s': %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "Can't read '%s': %s\n", argv[1], std::strerror(readErrno));
        return 1;
    }
    std::string error;
    const auto song = demo::ReadMidiTrack(bytes, track, &error);
    if (!song) {
        std::fprintf(stderr, "Can't read '%s': %s\n", argv[1], error.c_str());
        return 1;
    }
    if (level) {
        entry.bpm = song->bpm;
        entry.orderBy = entry.id;
        entry.notes = song->notes;
        std::printf("%s\n", demo::LevelEntryJson(entry).c_str());
    } else {
        std::printf("%s\n", demo::NotesJson(song->notes).c_str());
    }
    return 0;
}
