#pragma once
// The songs' numbers by file name, kept in "<data folder>/GameData/MySongsIndex.json" so that a
// number never changes nor serves two names. Part of MySongs: main thread only, nothing read
// before Load.
#include <cstdint>
#include <map>
#include <string>

namespace Frontend {

class MySongsIndex {
public:
    static std::string Path();

    // Reads the file afresh; one that does not read is logged and set aside, and the songs are
    // numbered again from their names.
    void Load();
    // The name's number; a new name takes its hash's, or the next free one when that is taken,
    // and the index is written at once.
    std::uint32_t NumberFor(const std::string& fileName);
    void Clear() { numbers_.clear(); }

private:
    void Save() const;

    std::map<std::string, std::uint32_t> numbers_;
};

} // namespace Frontend
