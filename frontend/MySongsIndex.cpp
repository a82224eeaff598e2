#include "frontend/MySongsIndex.h"

#include <algorithm>
#include <optional>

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
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

std::string MySongsIndex::Path() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/MySongsIndex.json"); }

void MySongsIndex::Load() {
    numbers_.clear();
    const std::string path = Path();
    std::string reason;
    const std::optional<std::string> text = MySongsFiles::ReadDocument(path, reason);
    if (!text) {
        if (!reason.empty()) Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}", path, reason));
        return;
    }
    const simdjson::padded_string json(*text);
    simdjson::dom::parser parser;
    simdjson::dom::object songs;
    if (const auto error = parser.parse(json)["songs"].get(songs)) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}; numbered again from the names",
                                               path, simdjson::error_message(error)));
        MySongsFiles::SetAside(path);
        return;
    }
    for (const auto field : songs) {
        std::uint64_t number = 0;
        if (field.value.get(number) || number >= MySongs::kNumbers) continue;
        numbers_[std::string(field.key)] = static_cast<std::uint32_t>(number);
    }
}

void MySongsIndex::Save() const {
    std::string text = "{\"songs\":{";
    bool first = true;
    for (const auto& [name, number] : numbers_) {
        if (!first) text += ',';
        first = false;
        text += MySongsFiles::Quoted(name) + ":" + std::to_string(number);
    }
    text += "}}\n";
    if (!platform::FileSystem::WriteAtomic(Path(), text))
        Log::Error(TAG, Extensions::FormatWith("Can't write the songs index '{0}'", Path()));
}

std::uint32_t MySongsIndex::NumberFor(const std::string& fileName) {
    if (const auto it = numbers_.find(fileName); it != numbers_.end()) return it->second;
    std::uint32_t number = NameHash(fileName) % MySongs::kNumbers;
    auto used = [this](std::uint32_t n) {
        return std::any_of(numbers_.begin(), numbers_.end(), [n](const auto& entry) { return entry.second == n; });
    };
    while (used(number)) number = (number + 1) % MySongs::kNumbers;
    numbers_[fileName] = number;
    Save();
    return number;
}

} // namespace Frontend
