#pragma once
// The game's command line.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct PrefOverride {
    std::string key;
    char type = 'i'; // i int, f float, s text
    std::string value; // as typed
    int intValue = 0; // i: the value, checked by the parser
    float floatValue = 0.0f; // f: the value, finite and within a float's range
};

struct CommandLine {
    std::string contentDir;
    std::string dataDir;
    std::string songsDir; // the player's own songs; empty: <data folder>/MySongs
    std::string log; // "console" installs the console sink
    bool headless = false;
    bool smoke = false;
    bool autoplay = false;
    std::optional<int> level;
    float dt = 1.0f / 60.0f;
    int windowWidth = 540; // --size WxH: the window's size in pixels
    int windowHeight = 960;
    bool dtGiven = false; // --dt: frames step by dt, and the song follows them, not the sound device
    std::string inputFile;
    std::string traceFile;
    std::string recordFile; // writes the pointer input in the --input format
    std::string screenshot; // with atFrame: that frame's image as a PNG file, then exit
    long atFrame = 0;
    bool window = false; // open the window even without a display variable (e.g. offscreen)
    bool showFrameTime = false;
    bool unlimitedFrames = false; // --no-frame-limit: frames as fast as they come (measuring)
    long rewardAtFrame = 0; // asks for a rewarded ad at that frame (windowed runs)
    long frames = 0; // 0: until the level ends
    unsigned long long seed = 1;
    std::vector<PrefOverride> prefs;
    bool help = false;
};

// Parses argv; on a bad argument returns nothing and fills `error`.
[[nodiscard]] std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);
const char* Usage();

} // namespace app
