// The blade catalogue and the secondary level list: device copy first, packaged copy after.
#include <string>
#include <vector>

#include "content/ConfigManager.h"
#include "content/ContentIO.h"
#include "content/ContentPaths.h"
#include "ContentTestSupport.h"

namespace {

using contenttest::WriteFile;

// The two lists share no id, so the ids a test reads back tell which copy was used: 0 and 1 for
// the package, 7 for the device.
const std::string kPackaged = R"({"info":[{"id":0,"name":"katana","target":"target","version":1},{"id":1,"name":"axe"}]})";
const std::string kCached = R"({"info":[{"id":7,"name":"cached","offset_y":2.5}]})";

class ConfigManagerTest : public contenttest::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The manager is one instance for the process. It is reset once the base class has pointed
        // the folders at this test's scratch folder, and again in TearDown so that no list carries
        // over to another test.
        ConfigManager::ConfigManager::ResetForTests();
    }
    void TearDown() override {
        ConfigManager::ConfigManager::ResetForTests();
        ContentTest::TearDown();
    }
    std::vector<int> BladeIds() {
        std::vector<int> ids;
        for (const BundleInfo& blade : ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>())
            ids.push_back(blade.id);
        return ids;
    }
};

TEST_F(ConfigManagerTest, TheDeviceCopyWinsOverThePackagedOne) {
    WriteFile(package / "bundles.json", kPackaged);
    WriteFile(data / "bundles.json", kCached);
    EXPECT_EQ(BladeIds(), std::vector<int>{7});
    // GetItem takes a position, not an id: the blade with id 7 sits at position 0.
    EXPECT_FLOAT_EQ(ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>().GetItem(0).offset_y, 2.5f);
}

TEST_F(ConfigManagerTest, ACorruptDeviceCopyFallsBackToThePackagedOne) {
    WriteFile(package / "bundles.json", kPackaged);
    // Cut off in the middle of a record, so the text is not valid JSON.
    WriteFile(data / "bundles.json", R"({"info":[{"id":7,)");
    EXPECT_EQ(BladeIds(), (std::vector<int>{0, 1}));
    const auto& blades = ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>();
    EXPECT_EQ(blades.Count(), 2);
    EXPECT_EQ(blades.GetItem(0).name, "katana");
    // Two blades fill positions 0 and 1, so 2 is the first position out of range. The cast to void
    // discards the result on purpose.
    EXPECT_THROW((void)blades.GetItem(2), std::out_of_range);
}

TEST_F(ConfigManagerTest, AnEmptyDeviceListWinsAndNoCopyLeavesItEmpty) {
    WriteFile(package / "bundles.json", kPackaged);
    // Unlike a broken file, a valid list with no entries counts as a copy, so the two packaged
    // blades must not appear.
    WriteFile(data / "bundles.json", R"({"info":[]})");
    EXPECT_TRUE(BladeIds().empty());
    EXPECT_EQ(ConfigManager::ConfigManager::GetInstance().GetConfig<LevelData>().Count(), 0); // no levels.json
}

TEST_F(ConfigManagerTest, TheLevelListIsReadToo) {
    WriteFile(package / "levels.json", R"({"levels":[{"id":3,"name":"Three"}]})");
    const auto& levels = ConfigManager::ConfigManager::GetInstance().GetConfig<LevelData>();
    ASSERT_EQ(levels.Count(), 1);
    EXPECT_EQ(levels.GetItem(0).name, "Three");
}

TEST_F(ConfigManagerTest, OnAndroidThePackagedCopyIsFetchedWithOrWithoutItsByteOrderMark) {
    ContentPaths::SetAndroid(true);
    ContentPaths::SetContentFolder("jar:file:///app.apk!/assets");
    for (const std::string& body : {"\xEF\xBB\xBF" + kPackaged, kPackaged}) {
        // Without this reset the second round could be answered from the list loaded in the first,
        // and the body without the mark would go untested.
        ConfigManager::ConfigManager::ResetForTests();
        server.replies["jar:file:///app.apk!/assets/bundles.json"] = contenttest::Reply{200, body};
        EXPECT_EQ(BladeIds(), (std::vector<int>{0, 1}));
    }
    // The address is asked for in its jar form, exactly as the content folder was set.
    EXPECT_EQ(server.Urls().front(), "jar:file:///app.apk!/assets/bundles.json");
}

} // namespace
