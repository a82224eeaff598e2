/*
 * Holds the one process-wide preference store that the facade's reads and writes reach through
 * Store().
 */
#include "engine/PlayerPrefs.h"

#include "engine/MemoryPrefStore.h"
#include "engine/SqlitePrefStore.h"

#include <utility>

namespace engine {

namespace {

std::unique_ptr<IPrefStore>& InstalledStore() {
    static std::unique_ptr<IPrefStore> store;
    return store;
}

} // namespace

std::unique_ptr<IPrefStore> MakeMemoryPrefStore() { return std::make_unique<MemoryPrefStore>(); }

std::unique_ptr<IPrefStore> OpenSqlitePrefStore(const std::string& path) { return SqlitePrefStore::Open(path); }

// Destroys the previous store, so a reference taken earlier from Store() dangles; its unsaved
// changes are not carried over.
void PlayerPrefs::Install(std::unique_ptr<IPrefStore> store) { InstalledStore() = std::move(store); }

IPrefStore& PlayerPrefs::Store() {
    std::unique_ptr<IPrefStore>& store = InstalledStore();
    // Also true after Install(nullptr), which therefore falls back to a fresh memory store.
    if (!store) {
        store = MakeMemoryPrefStore();
    }
    return *store;
}

} // namespace engine
