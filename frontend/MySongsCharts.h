#pragma once
// The songs' charting results, kept in "<data folder>/GameData/MySongsCharts.json" with each
// file's size and modification time and written whole or not at all, so that a song is charted
// again only when its file changes or the charter is newer. Part of MySongs: main thread only,
// nothing read before Load.
#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <string>

#include "charting/SongChart.h"

namespace Frontend {

class MySongsCharts {
public:
    // One song's result: its charts, or the failure the card shows.
    struct Cached {
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        std::string title, author, message;
        bool failed = false;
        std::array<charting::Chart, 3> charts;
    };

    static std::string Path();
    // Why one of the song's charts can't be played as a level (charting::WhyUnplayable), empty
    // when all three can: the same check for charts just made and charts read back.
    static std::string WhyUnplayable(const std::array<charting::Chart, 3>& charts, double songSeconds);

    // Reads the file afresh; one of another version or that does not read is logged and set
    // aside, one by an older charter is left for the next write: either way the songs are
    // charted again.
    void Load();
    const Cached* Find(const std::string& fileName) const;
    // The song's result, written to the file at once with every other.
    void Keep(const std::string& fileName, Cached cached);
    // Drops the results of the songs `known` does not know, writing the file when any went.
    void KeepOnly(const std::function<bool(const std::string&)>& known);
    void Clear() { songs_.clear(); }

private:
    void Save() const;

    std::map<std::string, Cached> songs_;
};

} // namespace Frontend
