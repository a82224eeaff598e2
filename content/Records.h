#pragma once
// The catalogue records, read from the JSON documents and never changed afterwards.
// An absent text field reads as empty.
#include <string>
#include <vector>

// One note of a song's transcription: a target in the level.
struct NoteData {
    std::string name;
    int ticks = 0;
    int durationTicks = 0;
    float velocity = 0.0f; // above 0.5 a cube, otherwise a bomb
    int midi = 0; // lane = midi - 2
};

// One level.
struct LevelData {
    int id = 0;
    std::string name;
    std::string source; // base name of the song file
    std::string cover; // address of the cover image
    std::string author;
    int ads = 0;
    int gems = 0;
    int complexity = 0;
    int bpm = 0;
    int orderBy = 0;
    std::string genre;
    std::vector<NoteData> notes;
};

// One blade.
struct BundleInfo {
    int id = 0;
    std::string name; // model package file name on the content server
    std::string target; // model inside the package
    std::string label;
    int version = 0;
    bool enabled = false;
    std::string icon;
    int bonus = 0;
    float scale = 0.0f;
    int ads = 0;
    int gems = 0;
    float offset_y = 1.8f;
};

// Document wrappers: { "levels": [...] } and { "info": [...] }.
struct Levels {
    std::vector<LevelData> levels;
};

struct Bundles {
    std::vector<BundleInfo> info;
};
