#pragma once
// The songs' numbers by file name, kept in "<data folder>/GameData/MySongsIndex.json" so that a
// number never changes nor serves two names. A name gone from the folder keeps its number (the
// song's progress waits for its return) for kForgetAfterDays, and at most kMostMissing names
// wait at once, those gone longest forgotten first. Part of MySongs: main thread only, nothing
// read before Load.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace Frontend {

class MySongsIndex {
public:
    static constexpr std::int64_t kForgetAfterDays = 90;
    static constexpr std::size_t kMostMissing = 10'000;

    static std::string Path();
    // Days since 1970 on the device's clock.
    static std::int64_t Today();

    // Reads the file afresh; one that does not read is logged and set aside, and the songs are
    // numbered again from their names. A number two names hold stays with the first; the other
    // name is numbered again.
    void Load();
    // The name's number; a new name takes its hash's, or the next free one when that is taken,
    // and the index is written at once.
    std::uint32_t NumberFor(const std::string& fileName);
    // The names in the folder now, on `today`: the others' days gone are counted, and those
    // gone too long, or past kMostMissing, are forgotten; how many were. Written when it changed.
    std::size_t Seen(const std::vector<std::string>& present, std::int64_t today);
    [[nodiscard]] bool Knows(const std::string& fileName) const;
    std::size_t size() const { return numbers_.size(); }
    void Clear();

private:
    void Forget(const std::string& fileName);
    void Save() const;

    std::map<std::string, std::uint32_t> numbers_;
    std::unordered_set<std::uint32_t> used_; // the numbers in numbers_
    std::map<std::string, std::int64_t> missing_; // the day each name was first seen gone
};

} // namespace Frontend
