/*
 * Gives song file names lasting numbers below MySongs::kNumbers and keeps the table in a JSON
 * file. Load rebuilds the maps from that file, NumberFor adds a name, and Seen ages the names that
 * are absent and drops the oldest; changes go back to disk through Save, which writes the whole
 * table. used_ mirrors the numbers in numbers_, and the names in missing_ are also in numbers_, so
 * the three must change together. Load has to come first: NumberFor on an empty table would
 * overwrite the file with just the new name.
 */
#include "frontend/MySongsIndex.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <utility>

#include <simdjson.h>

#include "content/ContentPaths.h"
#include "diagnostics/Log.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsFiles.h"
#include "widgets/Extensions.h"
#include "platform/FileSystem.h"

using Utils::Extensions;

namespace Frontend {
namespace {

constexpr const char* TAG = MySongs::TAG;

// Stable on every device and run: the same name always gives the same number.
std::uint32_t NameHash(const std::string& name) {
    // 32-bit FNV-1a. Changing it would give other numbers to names whose index was lost.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // The cast gives the same hash whether char is signed or not on the platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

std::string MySongsIndex::Path() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/MySongsIndex.json"); }

std::int64_t MySongsIndex::Today() {
    // Whole days in UTC, so the day changes at midnight UTC and not at local midnight.
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<std::int64_t>(now.time_since_epoch().count());
}

void MySongsIndex::Clear() {
    numbers_.clear();
    used_.clear();
    missing_.clear();
}

void MySongsIndex::Load() {
    Clear();
    const std::string path = Path();
    std::string reason;
    const std::optional<std::string> text = MySongsFiles::ReadDocument(path, reason);
    if (!text) {
        // No reason means no file yet, as on a first run, which is not worth an error.
        if (!reason.empty()) Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}", path, reason));
        return;
    }
    // simdjson reads a little past the end of its input, so the text is copied into a padded
    // buffer. The elements below point into `parser`, which must outlive them.
    const simdjson::padded_string json(*text);
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    simdjson::dom::object songs;
    auto error = parser.parse(json).get(document);
    // JSON that parses but has no "songs" object counts as broken too.
    if (!error) error = document["songs"].get(songs);
    if (error) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}; numbered again from the names", path,
                                               simdjson::error_message(error)));
        // Moved away before anything is saved, or the next Save would replace the broken copy.
        MySongsFiles::SetAside(path);
        return;
    }
    bool healed = false;
    used_.reserve(songs.size());
    for (const auto field : songs) {
        std::uint64_t number = 0;
        const std::optional<std::string> name = MySongsFiles::NameFromStored(field.key);
        // get returns an error code, so a true value means not an unsigned number. The range is
        // checked on 64 bits, before the casts below could cut a large value down to a valid one.
        if (!name || field.value.get(number) || number >= MySongs::kNumbers) continue;
        // A key can be repeated in the file, or its plain and its escaped form can give the same
        // name; the first one read wins.
        if (numbers_.contains(*name)) {
            healed = true;
            continue;
        }
        if (!used_.insert(static_cast<std::uint32_t>(number)).second) {
            // Two names on one number would share their levels' ids, and their progress.
            const auto holder = std::find_if(numbers_.begin(), numbers_.end(), [&](const auto& entry) { return entry.second == number; });
            Log::Error(TAG, Extensions::FormatWith("Can't keep number {0} of the songs index for '{1}': '{2}' has it; it is numbered again",
                                                   number, *name, holder->first));
            healed = true;
            continue;
        }
        // Save writes in map order, so a file it wrote comes back sorted and the hint at the end
        // makes each insertion cheap.
        numbers_.emplace_hint(numbers_.end(), *name, static_cast<std::uint32_t>(number));
    }
    simdjson::dom::object missing;
    // "missing" may be absent without harm. A name that got no number above loses its day here as
    // well, which keeps missing_ within numbers_.
    if (document["missing"].get(missing) == simdjson::SUCCESS) {
        for (const auto field : missing) {
            std::int64_t day = 0;
            const std::optional<std::string> name = MySongsFiles::NameFromStored(field.key);
            if (name && !field.value.get(day) && numbers_.contains(*name)) missing_[*name] = day;
        }
    }
    // Saved after the missing days are read; any earlier and they would be wiped from the file.
    if (healed) Save();
}

void MySongsIndex::Save() const {
    std::string text = "{\"songs\":{";
    bool first = true;
    for (const auto& [name, number] : numbers_) {
        if (!first) text += ',';
        first = false;
        text += MySongsFiles::Quoted(MySongsFiles::StoredName(name)) + ":" + std::to_string(number);
    }
    text += "},\"missing\":{";
    first = true;
    for (const auto& [name, day] : missing_) {
        if (!first) text += ',';
        first = false;
        text += MySongsFiles::Quoted(MySongsFiles::StoredName(name)) + ":" + std::to_string(day);
    }
    text += "}}\n";
    // A failed write is just logged: the table in memory stays, and the next Save writes all of it
    // again.
    if (!platform::FileSystem::WriteAtomic(Path(), text))
        Log::Error(TAG, Extensions::FormatWith("Can't write the songs index '{0}'", Path()));
}

std::uint32_t MySongsIndex::NumberFor(const std::string& fileName) {
    if (const auto it = numbers_.find(fileName); it != numbers_.end()) return it->second;
    // Linear probing: if the hash gives 41 and that is taken, 42 is tried, and after kNumbers - 1
    // comes 0. The result depends on which names came before, which is why it is stored and not
    // worked out again. The search needs at least one free number to end.
    std::uint32_t number = NameHash(fileName) % MySongs::kNumbers;
    while (used_.contains(number)) number = (number + 1) % MySongs::kNumbers;
    numbers_[fileName] = number;
    used_.insert(number);
    Save();
    return number;
}

std::size_t MySongsIndex::Seen(const std::vector<std::string>& present, std::int64_t today) {
    const std::set<std::string> here(present.begin(), present.end());
    // One pass over every name, and the kept ones copied: an index of a million gone names is
    // cut in about the time it takes to read.
    std::vector<std::pair<std::int64_t, const std::string*>> waiting;
    bool changed = false;
    for (const auto& [name, number] : numbers_) {
        if (here.contains(name)) {
            // A name that came back must lose its missing day, so the file has to be written.
            changed |= missing_.contains(name);
            continue;
        }
        const auto gone = missing_.find(name);
        changed |= gone == missing_.end();
        // A name first found gone today starts at age 0. The pointer is to the key inside
        // numbers_, valid as long as that entry lives.
        waiting.emplace_back(gone == missing_.end() ? today : gone->second, &name);
    }
    // Names that may wait move to the front, the rest behind them: 90 days gone still waits, 91 is
    // forgotten.
    const auto tooLong = std::partition(waiting.begin(), waiting.end(),
                                        [today](const auto& name) { return today - name.first <= kForgetAfterDays; });
    auto forgottenFrom = tooLong;
    if (static_cast<std::size_t>(tooLong - waiting.begin()) > kMostMissing) {
        // the longest gone go first; of one day, in name order
        const auto byAge = [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : *a.second > *b.second; };
        forgottenFrom = waiting.begin() + static_cast<std::ptrdiff_t>(kMostMissing);
        // Puts the kMostMissing most recently gone in front without sorting them fully. With
        // 10,003 waiting, the three gone longest land behind forgottenFrom and join those already
        // too old.
        std::nth_element(waiting.begin(), forgottenFrom, tooLong, byAge);
    }
    const auto forgotten = static_cast<std::size_t>(waiting.end() - forgottenFrom);
    // The usual case, the same names present and absent as last time, costs no write.
    if (forgotten == 0 && !changed) return 0;

    // Copies the names out of numbers_ while its keys still exist; the move further down frees
    // them. Names that returned are not in `waiting` and so drop out.
    std::map<std::string, std::int64_t> missing;
    for (auto it = waiting.begin(); it != forgottenFrom; ++it) missing.emplace(*it->second, it->first);
    if (forgotten > 0) {
        // Comparing addresses is enough, as the pointers came from these very map keys, and it
        // avoids hashing the names.
        std::unordered_set<const std::string*> drop;
        for (auto it = forgottenFrom; it != waiting.end(); ++it) drop.insert(it->second);
        std::map<std::string, std::uint32_t> kept;
        // Rebuilt along with `kept`, so that forgotten numbers become free for new names.
        used_.clear();
        for (const auto& [name, number] : numbers_) {
            if (drop.contains(&name)) continue;
            kept.emplace_hint(kept.end(), name, number);
            used_.insert(number);
        }
        numbers_ = std::move(kept);
    }
    missing_ = std::move(missing);
    Save();
    return forgotten;
}

bool MySongsIndex::Knows(const std::string& fileName) const { return numbers_.contains(fileName); }

} // namespace Frontend
