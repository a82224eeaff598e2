// The preference store opened on any bytes as its file, in a folder of its own: it never
// crashes, the store it gives always takes a save, and the next opening reads that save back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "engine/PlayerPrefs.h"
#include "engine/SqlitePrefStore.h"

namespace {

namespace fs = std::filesystem;

using fuzzing::Expect;
using fuzzing::FuzzFolder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzFolder folder("prefs");
    const std::string path = (folder.path / "prefs.db").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    {
        std::unique_ptr<engine::IPrefStore> store = engine::OpenSqlitePrefStore(path);
        // Only a busy, full or forbidden disk may leave the game without its file; none is here.
        Expect(dynamic_cast<engine::SqlitePrefStore*>(store.get()) != nullptr);
        (void)store->GetInt("GEMS_COUNT", 0);
        (void)store->GetString("CONFIG_ETAG_V1", "");
        store->SetInt("GEMS_COUNT", 250);
        store->SetFloat("BLOCK_SCALE", 1.3f);
        store->SetString("FREE_GEMS_TOKEN", "2024067");
        store->DeleteKey("LEVEL_ID");
        Expect(store->Save());
        Expect(store->GetInt("GEMS_COUNT", 0) == 250);
    }
    std::unique_ptr<engine::IPrefStore> reopened = engine::OpenSqlitePrefStore(path);
    Expect(dynamic_cast<engine::SqlitePrefStore*>(reopened.get()) != nullptr);
    Expect(reopened->GetInt("GEMS_COUNT", 0) == 250);
    Expect(reopened->GetFloat("BLOCK_SCALE", 0.0f) == 1.3f);
    Expect(reopened->GetString("FREE_GEMS_TOKEN", "") == "2024067");
    Expect(!reopened->HasKey("LEVEL_ID"));
    reopened->SetInt("GEMS_COUNT", 300);
    Expect(reopened->Save());
    return 0;
}
