#include <gtest/gtest.h>

#include "app/Services.h"
#include "common/TestFolder.h"
#include "content/ContentPaths.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/MemoryPrefStore.h"
#include "engine/PlayerPrefs.h"
#include "platform/device/Device.h"

namespace {

// Each start of the game counts one more session, kept in the preference store across starts.
TEST(Services, EveryStartCountsOneMoreSessionAndStoresIt) {
    const TestFolder scratch;
    ContentPaths::SetDataFolder((scratch / "services_data").string());
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    engine::PlayerPrefs::SetInt(Prefs::SESSION_COUNT_I, 41);
    for (const int expected : {42, 43}) {
        engine::Engine engine; // a new process, the same store
        app::StartServices();
        EXPECT_EQ(platform::Device::SessionCount(), expected);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::SESSION_COUNT_I, 0), expected);
    }
    platform::Device::SetSessionCount(0);
}

} // namespace
