#pragma once
// The game's persistent key-value store: typed int, float and text values.
//
// Contract:
// - Writes (Set*, DeleteKey, DeleteAll) change the in-memory view at once and stay pending
//   until Save(); Save() writes every pending change in one transaction.
// - A kill at any moment leaves the state of the previous Save or that of the new one.
// - A value read with another type than it was written with gives the caller's default.
// - Main thread only, like the rest of the engine's scene services.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// What the player is to be told about the store, if anything.
struct PrefStoreNotice {
    // The last save failed for want of space; its changes stay pending until one works.
    bool storageFull = false;
    // Saved progress was found damaged at the start and no good copy could bring it back.
    bool notRestored = false;
};

class IPrefStore {
public:
    virtual ~IPrefStore() = default;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Returns false (and logs a "Can't ..." line) when the write failed; pending changes are kept.
    [[nodiscard]] virtual bool Save() = 0;
    virtual bool HasPendingChanges() const = 0;
    virtual PrefStoreNotice Notice() const { return {}; }
};

// A store kept only in memory: what tests and runs without a data folder use.
std::unique_ptr<IPrefStore> MakeMemoryPrefStore();

// The SQLite store at `path` (parent folders are created). A file that can't be opened or is
// corrupt is moved aside next to it, reported through the log and replaced by its last good
// copy, or by an empty store when there is none.
std::unique_ptr<IPrefStore> OpenSqlitePrefStore(const std::string& path);

// Static facade the game calls, e.g. PlayerPrefs::GetInt("LEVEL_ID", 0).
// Until a store is installed, a memory store is used.
class PlayerPrefs {
public:
    static void Install(std::unique_ptr<IPrefStore> store);
    static IPrefStore& Store();

    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) { return Store().GetFloat(key, defaultValue); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }
    static PrefStoreNotice Notice() { return Store().Notice(); }
};

} // namespace engine
