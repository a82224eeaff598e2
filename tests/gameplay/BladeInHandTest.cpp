// The equipped blade in the avatar's hand and its bonus on the level's gems.
#include "LevelFixture.h"

#include <filesystem>
#include <string>

#include "caching/CacheManager.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/ConfigManager.h"
#include "content/ContentPaths.h"
#include "shop/BundleInfoExt.h"

using namespace gameplaytest;
using engine::PlayerPrefs;

namespace {

namespace fs = std::filesystem;

constexpr int kBeat = 96;

// Two blades; the second has a bonus of 10.
constexpr const char* kBlades =
    R"({"info":[{"id":0,"name":"steel","target":"steel_model","version":1},)"
    R"({"id":5,"name":"ember","target":"ember_model","version":2,"bonus":10,"gems":200}]})";

// The blade list, the cached models and the equipped id all have to be in place before Load, since
// the tests look at the hand as soon as it returns.
class BladeInHandTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        fs::create_directories(folder / "package");
        testfiles::WriteFile(folder / "data" / "bundles.json", kBlades);
        ContentPaths::SetDataFolder((folder / "data").string());
        ContentPaths::SetContentFolder((folder / "package").string());
        // Reset once the folders point at this test's files, so that no blade list or model kept
        // from an earlier test is used.
        ConfigManager::ConfigManager::ResetForTests();
        Caching::CacheManager::ResetForTests();
    }
    // Both managers are shared by the whole process, so this test's blades and models are dropped
    // before the next test runs.
    void TearDown() override {
        ConfigManager::ConfigManager::ResetForTests();
        Caching::CacheManager::ResetForTests();
        LevelFixture::TearDown();
    }

    // Takes the position in the list, not the id: Blade(1) is the ember blade, whose id is 5.
    static BundleInfo Blade(int index) {
        return ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>().GetItem(index);
    }
    // Stores a one-triangle model under the blade's own url, target and version, so a changed
    // version would make a different entry.
    static void CacheModelOf(const BundleInfo& blade) {
        auto model = std::make_shared<TaskManager::Misc::ModelTemplate>();
        model->name = blade.target;
        TaskManager::Misc::ModelMesh mesh;
        mesh.positions = {0, 0, 0, 0.1f, 0, 0, 0, 1, 0};
        mesh.indices = {0, 1, 2};
        model->meshes.push_back(mesh);
        Caching::CacheManager::BundleCache().Put(model, BundleInfoExt::url(blade), blade.target, blade.version);
    }
    // Lists every direct child of the holder, so comparing with a single name also proves that no
    // second blade is left in the hand.
    static std::vector<std::string> InHand(GameManager& gm) {
        std::vector<std::string> names;
        for (engine::Transform* child : gm.WeaponHolder->children()) names.push_back(child->gameObject().name());
        return names;
    }

    // GoogleTest builds a new fixture for each test and destroys it after TearDown, so the files
    // outlast the resets there.
    TestFolder folder;
};

TEST_F(BladeInHandTest, TheEquippedBladesModelReplacesTheSceneBladeAndItsBonusRaisesTheGems) {
    PlayerPrefs::SetInt(Prefs::BLADE_ID_I, 5);
    // With both models cached, only the equipped id can decide which one appears.
    CacheModelOf(Blade(0));
    CacheModelOf(Blade(1));
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    // An assert, because the next line dereferences the weapon.
    ASSERT_TRUE(gm._currentWeapon);
    EXPECT_EQ(gm._currentWeapon->id, 5);
    EXPECT_EQ(InHand(gm), std::vector<std::string>{"ember_model"});
    EXPECT_EQ(gm.EquippedBladeBonus(), 10);
    EXPECT_EQ(GameManager::GemsFor(0.575f, gm.EquippedBladeBonus()), 62);
}

// The bonus comes from the blade's entry in the list, so it needs no model.
TEST_F(BladeInHandTest, WithoutTheModelInTheCacheTheHandKeepsTheSceneBladeButTheBonusCounts) {
    PlayerPrefs::SetInt(Prefs::BLADE_ID_I, 5);
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    EXPECT_EQ(InHand(gm), std::vector<std::string>{"Katana"}) << "the level loads no model itself";
    EXPECT_EQ(gm.EquippedBladeBonus(), 10);
}

TEST_F(BladeInHandTest, NoEquippedBladeGivesNoBonus) {
    // Neither entry has id 42. The steel model is cached all the same, so falling back to the
    // first blade would show up in the hand.
    PlayerPrefs::SetInt(Prefs::BLADE_ID_I, 42);
    CacheModelOf(Blade(0));
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    EXPECT_FALSE(gm._currentWeapon);
    EXPECT_EQ(InHand(gm), std::vector<std::string>{"Katana"});
    EXPECT_EQ(gm.EquippedBladeBonus(), 0);
}

} // namespace
