#pragma once
// The in-memory view every preference store reads from, plus the changes made since the last
// Save. Reads never leave memory (the game reads its preferences at every level start); Save
// hands the pending changes to Write(), which a lasting store overrides.
#include "engine/PlayerPrefs.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace engine {

// The type travels with the value so that a read with another type gives the caller's default.
using PrefValue = std::variant<int, float, std::string>;

struct PrefKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// Transparent hash and equality let a string_view key be looked up without building a string.
using PrefMap = std::unordered_map<std::string, PrefValue, PrefKeyHash, std::equal_to<>>;
using PrefKeySet = std::unordered_set<std::string, PrefKeyHash, std::equal_to<>>;

class MemoryPrefStore : public IPrefStore {
public:
    MemoryPrefStore() = default;
    // Starts from values already saved somewhere, with nothing pending.
    explicit MemoryPrefStore(PrefMap saved);

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    [[nodiscard]] bool Save() override;
    bool HasPendingChanges() const override;

protected:
    // Makes the pending changes last: when `cleared`, everything saved before goes first; then
    // each key of `changedKeys` takes its current value (Find), or is removed when it has none.
    // Returning false keeps the changes pending for the next Save.
    [[nodiscard]] virtual bool Write(bool cleared, const PrefKeySet& changedKeys);

    const PrefValue* Find(std::string_view key) const;

private:
    void Put(std::string_view key, PrefValue value);
    void MarkChanged(std::string_view key);

    PrefMap values_;
    PrefKeySet changedKeys_;
    bool cleared_ = false;
};

} // namespace engine
