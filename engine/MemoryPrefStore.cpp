/*
 * Keeps typed values in a map and, beside it, the keys changed since the last successful Save.
 * Setters go through Put and typed getters through Find, so a missing key and a value of another
 * type both give the caller's default. Save passes the pending changes to Write and forgets them
 * only on success.
 */
#include "engine/MemoryPrefStore.h"

#include <utility>

namespace engine {

MemoryPrefStore::MemoryPrefStore(PrefMap saved) : values_(std::move(saved)) {}

void MemoryPrefStore::SetInt(std::string_view key, int value) { Put(key, PrefValue(value)); }

void MemoryPrefStore::SetFloat(std::string_view key, float value) { Put(key, PrefValue(value)); }

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
    // A string_view doesn't convert to std::string implicitly, so the alternative is named.
    Put(key, PrefValue(std::in_place_type<std::string>, value));
}

int MemoryPrefStore::GetInt(std::string_view key, int defaultValue) const {
    const PrefValue* value = Find(key);
    const int* stored = value ? std::get_if<int>(value) : nullptr;
    return stored ? *stored : defaultValue;
}

float MemoryPrefStore::GetFloat(std::string_view key, float defaultValue) const {
    const PrefValue* value = Find(key);
    const float* stored = value ? std::get_if<float>(value) : nullptr;
    return stored ? *stored : defaultValue;
}

std::string MemoryPrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const PrefValue* value = Find(key);
    const std::string* stored = value ? std::get_if<std::string>(value) : nullptr;
    return stored ? *stored : std::string(defaultValue);
}

bool MemoryPrefStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void MemoryPrefStore::DeleteKey(std::string_view key) {
    auto found = values_.find(key);
    // Deleting an absent key leaves nothing to save.
    if (found == values_.end()) {
        return;
    }
    values_.erase(found);
    MarkChanged(key);
}

void MemoryPrefStore::DeleteAll() {
    values_.clear();
    // cleared_ covers all earlier changes: SetInt("a", 1), DeleteAll, SetInt("b", 2) leaves
    // cleared_ true and only "b" in changedKeys_.
    changedKeys_.clear();
    cleared_ = true;
}

bool MemoryPrefStore::Save() {
    if (!HasPendingChanges()) {
        return true;
    }
    if (!Write(cleared_, changedKeys_)) {
        // Both fields stay as they are, so the next Save tries the same changes again.
        return false;
    }
    cleared_ = false;
    changedKeys_.clear();
    return true;
}

bool MemoryPrefStore::HasPendingChanges() const { return cleared_ || !changedKeys_.empty(); }

// Memory is the whole store here, so Save has nothing to write and succeeds.
bool MemoryPrefStore::Write(bool, const PrefKeySet&) { return true; }

const PrefValue* MemoryPrefStore::Find(std::string_view key) const {
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

void MemoryPrefStore::Put(std::string_view key, PrefValue value) {
    // Looked up first so that overwriting builds no key string; the new value may have another
    // type.
    auto found = values_.find(key);
    if (found != values_.end()) {
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    MarkChanged(key);
}

void MemoryPrefStore::MarkChanged(std::string_view key) {
    if (changedKeys_.find(key) == changedKeys_.end()) {
        changedKeys_.emplace(key);
    }
}

} // namespace engine
