// The blade shop as the game builds it ("BladeShop"), over a small blade catalogue, driven by
// the buttons and cards a player presses.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/RewardHelper.h"
#include "caching/CacheManager.h"
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/ConfigManager.h"
#include "content/ContentPaths.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "scenes/BladeShopScene.h"
#include "shop/BladeShopManager.h"
#include "shop/BladeViewManager.h"
#include "shop/BundleInfoExt.h"
#include "shop/Gems.h"
#include "tasks/TaskManager.h"

namespace {

using engine::PlayerPrefs;
// Every step the tests take lasts this long, so a span in seconds becomes a count of frames at
// sixty to the second.
constexpr float kFrame = 1.0f / 60.0f;

// id, name, target, label, bonus, scale, ads, gems, enabled: two blades share the model "t1".
const char* kCatalogue = R"({"info": [
  {"id": 1, "name": "free_one", "target": "t1", "label": "Caption", "version": 1, "enabled": true, "icon": "https://cdn.example/icons/1.png", "bonus": 10, "scale": 0.5, "ads": 0, "gems": 0, "offset_y": 1.8},
  {"id": 2, "name": "ads_three", "target": "t2", "label": "Caption", "version": 1, "enabled": true, "icon": "https://cdn.example/icons/2.png", "bonus": 0, "scale": 0.6, "ads": 3, "gems": 0, "offset_y": 0},
  {"id": 3, "name": "both", "target": "t3", "label": "", "version": 2, "enabled": true, "icon": "https://cdn.example/icons/3.png", "bonus": 15, "scale": 1.2, "ads": 2, "gems": 100, "offset_y": 1.7},
  {"id": 4, "name": "twin", "target": "t1", "label": "", "version": 1, "enabled": true, "icon": "https://cdn.example/icons/4.png", "bonus": 0, "scale": 1.0, "ads": 0, "gems": 0, "offset_y": 1.8},
  {"id": 5, "name": "soon", "target": "t5", "label": "", "version": 1, "enabled": false, "icon": "https://cdn.example/icons/5.png", "bonus": 0, "scale": 1.0, "ads": 0, "gems": 50, "offset_y": 1.8}
]})";

// Runs the real shop scene over the small catalogue in a temporary folder. The settings, caches,
// events and flags it touches are reached through statics and outlive each test's engine, so they
// are put back to a known state around every test.
class BladeShopTest : public ::testing::Test {
protected:
    // The catalogue has to be on disk and both folders set before a test loads the scene, since
    // the shop's cards come from it.
    void SetUp() override {
        std::filesystem::create_directories(root / "package");
        testfiles::WriteFile(root / "data" / "bundles.json", kCatalogue);
        ContentPaths::SetContentFolder((root / "package").string());
        ContentPaths::SetDataFolder((root / "data").string());
        ConfigManager::ConfigManager::ResetForTests();
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        UI::Gems::ResetCache();
        Caching::CacheManager::ResetForTests();
        engine::MainThreadDispatcher::Instance().Clear();
        // TearDown leaves these two flags alone, so they are cleared here. A test that ends with
        // the shop open over another scene would otherwise hand "already open" to the next one.
        BladeShopManager::_additive = false;
        BladeShopManager::loading = false;
        // Subscribers in these tests capture local counters by reference. A handler left behind
        // would write to a dead variable, which is why both SetUp and TearDown empty the lists.
        BladeShopManager::OnSceneShown().Clear();
        BladeShopManager::OnSceneHide().Clear();
        engine::SceneManager::Register(scenes::kBladeShopScene, scenes::BuildBladeShopScene);
        // The level itself is replaced by an empty scene that only counts how often it was built,
        // so going back to it can be checked without running it.
        engine::SceneManager::Register(BladeShopManager::kGameScene, [this](engine::Scene&) { ++gameScenes; });
        LogCapture::Take();
    }
    // The engine goes first, taking the scene's components with it, before the events, caches and
    // configuration those components use are emptied.
    void TearDown() override {
        engine.reset();
        BladeShopManager::OnSceneShown().Clear();
        BladeShopManager::OnSceneHide().Clear();
        Caching::CacheManager::ResetForTests();
        ConfigManager::ConfigManager::ResetForTests();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kFrame);
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 0.4 s is 24 frames and 0.6 s is 36.
    // Plain truncation could lose a frame when the float division lands just under a whole number.
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    // Loads the shop in place of the current scene and steps two frames so that it is built and
    // has chosen its blade. The reference belongs to the scene, so it must not be used after the
    // shop is unloaded.
    BladeShopManager& Open() {
        engine::SceneManager::LoadScene(scenes::kBladeShopScene);
        Frames(2);
        BladeShopManager* shop = engine::FindObjectOfType<BladeShopManager>();
        EXPECT_NE(shop, nullptr);
        return *shop;
    }
    // Cards are found by the blade's catalogue name, which is also their object's name. For an
    // unknown name the test is marked failed and the first card is returned, so the caller still
    // holds a valid reference.
    static BladeViewManager& Card(BladeShopManager& shop, const std::string& name) {
        for (engine::Transform* child : shop.ArmorList->children())
            if (child->gameObject().name() == name) return *child->gameObject().GetComponent<BladeViewManager>();
        ADD_FAILURE() << "no card " << name;
        return *shop.ArmorList->children().front()->gameObject().GetComponent<BladeViewManager>();
    }
    static void Select(BladeShopManager& shop, const std::string& name) { Card(shop, name).Parent->Click(); }
    // A null object counts as not shown, and an object that is active itself still counts as
    // hidden when one of its parents is inactive.
    static bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }
    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    // A card shows its selection only by its background, the second picture being the lit one, so
    // the sprite is what gets compared.
    static bool Selected(BladeViewManager& card) {
        return card.Parent->GetComponent<engine::ui::Image>()->sprite == card.Backgrounds[1];
    }
    // What the ad network would report for the video asked for last.
    static void VideoWatched(BladeShopManager& shop) {
        ASSERT_NE(shop.rewardRequest(), nullptr);
        // Raising the event does not count the video yet. The count is made on the main thread at
        // the next step, so callers run a frame before they read it.
        shop.rewardRequest()->OnRewardEarn.Raise(nullptr, AdsEventArgs{});
    }
    // The count is stored per blade id, for example under WEAPON_ADS_WATCH_2, and a missing entry
    // reads as 0 videos.
    static int Watched(int id) { return PlayerPrefs::GetInt("WEAPON_ADS_WATCH_" + std::to_string(id), 0); }
    // No blade in the catalogue has id 0, so 0 means that nothing has been equipped yet.
    static int EquippedId() { return PlayerPrefs::GetInt(Prefs::BLADE_ID_I, 0); }

    // The order matters: root is initialised from folder, and the engine, declared last, is
    // destroyed before the folder under it goes away.
    TestFolder folder;
    std::filesystem::path root = folder.Path();
    int gameScenes = 0;
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
};

TEST_F(BladeShopTest, AnUnknownEquippedBladeMakesTheFirstOneSelectedAndEquipped) {
    // The catalogue's ids run from 1 to 5, so 99 matches none and the shop has to fall back to the
    // first blade and store its id.
    PlayerPrefs::SetInt(Prefs::BLADE_ID_I, 99);
    BladeShopManager& shop = Open();
    EXPECT_EQ(shop.current().id, 1);
    EXPECT_EQ(EquippedId(), 1);
    // The equipped mark, the free section and the paid section exclude one another, so one is
    // expected to show and the other two to be hidden.
    EXPECT_TRUE(Shown(shop.Equipped.Get()));
    EXPECT_FALSE(Shown(shop.FreeSection.Get()));
    EXPECT_FALSE(Shown(shop.PaidSection.Get()));
    // The blade that is not enabled gets a card too.
    EXPECT_EQ(shop.ArmorList->childCount(), 5u);
}

// No blade is stored here, so the shop equips blade 1 on opening. Cards compare the model name
// rather than the id, which is why "twin", id 4 with model "t1", lights up as well.
TEST_F(BladeShopTest, CardsFollowTheSelectedAndTheEquippedModel) {
    BladeShopManager& shop = Open();
    // The blade "twin" shares its model with the first: both are lit and marked.
    for (const char* name : {"free_one", "twin"}) {
        EXPECT_TRUE(Selected(Card(shop, name))) << name;
        EXPECT_TRUE(Shown(Card(shop, name).Equipped.Get())) << name;
    }
    EXPECT_FALSE(Selected(Card(shop, "both")));
    EXPECT_FALSE(Shown(Card(shop, "both").Equipped.Get()));

    // A blade not offered yet can't be pressed and says so.
    BladeViewManager& soon = Card(shop, "soon");
    EXPECT_FALSE(soon.Parent->interactable);
    EXPECT_TRUE(Shown(soon.CommingSoon.Get()));
    EXPECT_FALSE(Shown(Card(shop, "both").CommingSoon.Get()));
    // Pressing a button that is not interactable does nothing, so blade 1 stays selected.
    soon.Parent->Click();
    EXPECT_EQ(shop.current().id, 1);

    Select(shop, "both");
    EXPECT_EQ(shop.current().id, 3);
    EXPECT_TRUE(Selected(Card(shop, "both")));
    EXPECT_FALSE(Selected(Card(shop, "free_one"))) << "the previous card goes back to the normal picture";
    EXPECT_TRUE(Shown(Card(shop, "free_one").Equipped.Get())) << "selecting is not equipping";
}

TEST_F(BladeShopTest, TheStandAndTheBonusFollowTheSelectedBlade) {
    BladeShopManager& shop = Open();
    struct Case {
        const char* card;
        float scale, y;
        const char* bonus; // null: hidden
    };
    // A bonus wins over the label: "free_one" has both and shows its 10%. With a bonus of 0 the
    // label is shown, as for "ads_three", and with neither the line is hidden, as for "twin". The
    // stand takes the catalogue's scale as it is for 0.6, 1.0 and 1.2, while the 0.5 of "free_one"
    // comes out as 4.
    for (const Case& c : {Case{"free_one", 4.0f, 1.8f, "+10% crystals per level"}, Case{"ads_three", 0.6f, 0.0f, "Caption"},
                          Case{"both", 1.2f, 1.7f, "+15% crystals per level"}, Case{"twin", 1.0f, 1.8f, nullptr}}) {
        Select(shop, c.card);
        const engine::Transform& stand = shop.Preview->transform();
        EXPECT_FLOAT_EQ(stand.localScale().x, c.scale) << c.card;
        EXPECT_FLOAT_EQ(stand.localScale().z, c.scale) << c.card;
        EXPECT_FLOAT_EQ(stand.localPosition().y, c.y) << c.card;
        EXPECT_FLOAT_EQ(stand.localPosition().x, 0.0f) << c.card;
        EXPECT_EQ(Shown(shop.BonusLabel.Get()), c.bonus != nullptr) << c.card;
        // A null bonus has no text to compare, and what a hidden label still holds does not
        // matter.
        if (c.bonus) {
            EXPECT_EQ(shop.BonusLabel->text, c.bonus) << c.card;
        }
    }
}

TEST_F(BladeShopTest, ThreeVideosOpenABladeOneAtATime) {
    BladeShopManager& shop = Open();
    Select(shop, "ads_three");
    EXPECT_TRUE(Shown(shop.PaidSection.Get()));
    EXPECT_TRUE(Shown(shop.AdsBuyBtn.Get()));
    // The blade costs 3 videos and 0 gems, and a price of 0 removes that way to pay.
    EXPECT_FALSE(Shown(shop.GemsBuyBtn.Get()));
    EXPECT_EQ(shop.AdsLabel->text, "Watch 3 videos to open");
    EXPECT_EQ(shop.AdsCounter->text, "0/3");

    shop.AdsBuyBtn->Click();
    VideoWatched(shop);
    EXPECT_EQ(Watched(2), 0) << "counted on the main thread, at the next frame";
    Frames(1);
    EXPECT_EQ(shop.AdsCounter->text, "1/3");
    EXPECT_FLOAT_EQ(shop.AdsSlider->value(), 1.0f);
    EXPECT_FLOAT_EQ(shop.AdsSlider->maxValue, 3.0f);
    EXPECT_TRUE(Shown(shop.PaidSection.Get()));
    EXPECT_EQ(EquippedId(), 1);

    // Each pass runs its own frame, so one video is counted before the next is asked for: 1/3
    // becomes 2/3 and then 3/3.
    for (int video = 2; video <= 3; ++video) {
        shop.AdsBuyBtn->Click();
        VideoWatched(shop);
        Frames(1);
    }
    // The last video both opens and equips the blade, because it is still the selected one when
    // the count is made.
    EXPECT_TRUE(BundleInfoExt::IsUnlocked(shop.current()));
    EXPECT_EQ(EquippedId(), 2);
    EXPECT_FALSE(Shown(shop.PaidSection.Get()));
    EXPECT_TRUE(Shown(shop.Equipped.Get()));
    EXPECT_TRUE(Shown(Card(shop, "ads_three").Equipped.Get()));
    EXPECT_FALSE(Shown(Card(shop, "free_one").Equipped.Get()));
}

TEST_F(BladeShopTest, GemsOpenABladeWhateverVideosWereWatched) {
    BladeShopManager& shop = Open();
    Select(shop, "both");
    EXPECT_TRUE(Shown(shop.GemsBuyBtn.Get()));
    EXPECT_TRUE(Shown(shop.AdsBuyBtn.Get()));
    EXPECT_EQ(shop.GemsLabel->text, "100");

    // Too few gems: nothing is bought.
    UI::Gems::Add(60);
    // The price is 100 and the player has 60, so the press must leave both the gems and the lock
    // as they were.
    shop.GemsBuyBtn->Click();
    EXPECT_FALSE(BundleInfoExt::IsUnlocked(shop.current()));
    EXPECT_EQ(UI::Gems::Count(), 60);
    EXPECT_TRUE(Shown(shop.PaidSection.Get()));

    Seconds(0.6f); // the gems button held the video button
    shop.AdsBuyBtn->Click();
    VideoWatched(shop);
    Frames(1);
    EXPECT_EQ(shop.AdsCounter->text, "1/2");

    // 60 + 90 makes 150 gems, and the price of 100 leaves the 50 checked below. The blade opens
    // with only one of its two videos watched.
    UI::Gems::Add(90);
    Seconds(0.6f);
    shop.GemsBuyBtn->Click();
    EXPECT_TRUE(BundleInfoExt::IsUnlocked(shop.current()));
    EXPECT_EQ(UI::Gems::Count(), 50);
    EXPECT_EQ(EquippedId(), 3);
    EXPECT_FALSE(Shown(shop.PaidSection.Get()));
    EXPECT_TRUE(Shown(shop.Equipped.Get()));
    EXPECT_EQ(shop.rewardRequest(), nullptr) << "the video asked for before no longer counts";
}

TEST_F(BladeShopTest, AFreeBladeOffersEquip) {
    BladeShopManager& shop = Open();
    Select(shop, "twin");
    EXPECT_TRUE(Shown(shop.FreeSection.Get()));
    EXPECT_FALSE(Shown(shop.PaidSection.Get()));
    // The shop's own mark goes by id, unlike the cards' marks: "twin" shares its model with the
    // equipped blade 1, yet it still has to be equipped itself.
    EXPECT_FALSE(Shown(shop.Equipped.Get()));
    shop.Equip->Click();
    EXPECT_EQ(EquippedId(), 4);
    EXPECT_TRUE(Shown(shop.Equipped.Get()));
    EXPECT_FALSE(Shown(shop.FreeSection.Get()));
}

TEST_F(BladeShopTest, EachWayToPayHoldsTheOtherForHalfASecond) {
    BladeShopManager& shop = Open();
    Select(shop, "both");
    // Pointers to members let one loop check both directions, with each button taking a turn as
    // the one pressed and the one held.
    struct Case {
        engine::Ref<engine::ui::Button> BladeShopManager::*pressed;
        engine::Ref<engine::ui::Button> BladeShopManager::*held;
    };
    for (const Case& c : {Case{&BladeShopManager::GemsBuyBtn, &BladeShopManager::AdsBuyBtn},
                          Case{&BladeShopManager::AdsBuyBtn, &BladeShopManager::GemsBuyBtn}}) {
        (shop.*c.pressed)->Click();
        EXPECT_FALSE((shop.*c.held)->interactable);
        Seconds(0.4f);
        EXPECT_FALSE((shop.*c.held)->interactable);
        // 24 frames and 12 more make 0.6 s, just past the half second, so the second case starts
        // with both buttons free.
        Seconds(0.2f);
        EXPECT_TRUE((shop.*c.held)->interactable);
    }
}

TEST_F(BladeShopTest, ALateVideoCountsForTheBladeItWasAskedFor) {
    BladeShopManager& shop = Open();
    // Another blade is selected between the reward and its count.
    Select(shop, "ads_three");
    shop.AdsBuyBtn->Click();
    VideoWatched(shop);
    Select(shop, "both");
    Frames(1);
    // The count goes to blade 2, which the video was asked for, while the counter on screen
    // already belongs to blade 3 and stays at 0/2.
    EXPECT_EQ(Watched(2), 1);
    EXPECT_EQ(Watched(3), 0);
    EXPECT_EQ(shop.AdsCounter->text, "0/2");

    // The last video of a blade, counted after the player moved on: open, but not equipped behind their back.
    PlayerPrefs::SetInt("WEAPON_ADS_WATCH_2", 2);
    // With 2 of 3 videos already stored, the one watched next is the last.
    Select(shop, "ads_three");
    shop.AdsBuyBtn->Click();
    VideoWatched(shop);
    Select(shop, "both");
    Frames(1);
    EXPECT_EQ(Watched(2), 3);
    EXPECT_EQ(Watched(3), 0);
    EXPECT_EQ(EquippedId(), 1);
    Select(shop, "ads_three");
    // Open but not equipped, the blade is now offered like a free one, with the equip button.
    EXPECT_TRUE(Shown(shop.FreeSection.Get()));
}

TEST_F(BladeShopTest, AVideoThatEndsAfterTheShopClosedCountsForItsBladeOnly) {
    BladeShopManager& shop = Open();
    Select(shop, "ads_three");
    shop.AdsBuyBtn->Click();
    VideoWatched(shop);
    // The reward has been raised but not yet counted when the shop is unloaded, so the count must
    // work without the shop and still know its blade's id.
    engine::SceneManager::UnloadScene(scenes::kBladeShopScene);
    Frames(2);
    EXPECT_EQ(Watched(2), 1);
    for (int id : {1, 3, 4, 5}) EXPECT_EQ(Watched(id), 0) << id;
}

TEST_F(BladeShopTest, AFailedVideoShowsTheMessageInsteadOfTheBlade) {
    BladeShopManager& shop = Open();
    Select(shop, "ads_three");
    shop.AdsBuyBtn->Click();
    // A failure is handled within the event itself, unlike a reward, so no frame is needed before
    // the message shows.
    shop.rewardRequest()->OnRewardFailed.Raise(nullptr, AdsEventArgs{});
    EXPECT_TRUE(Shown(shop.NoAdsScreen.Get()));
    EXPECT_FALSE(Shown(shop.Preview.Get()));
    shop.NoAdsButton->Click();
    EXPECT_FALSE(Shown(shop.NoAdsScreen.Get()));
    EXPECT_TRUE(Shown(shop.Preview.Get()));
    EXPECT_EQ(Watched(2), 0);
}

// Keeps the routines of the list's button.
class Caller : public engine::Component {};

TEST_F(BladeShopTest, OpeningOverTheListTwiceLoadsOneShopAndClosingUnloadsIt) {
    int shown = 0, hidden = 0;
    BladeShopManager::OnSceneShown().Subscribe([&shown] { ++shown; });
    BladeShopManager::OnSceneHide().Subscribe([&hidden] { ++hidden; });
    Caller& caller = engine::GameObject::Create("List").AddComponent<Caller>();
    caller.StartCoroutine(BladeShopManager::ShowAdditive());
    // The second request starts before any frame has passed, so it meets the first one still under
    // way and must neither load a second shop nor raise the shown event again.
    caller.StartCoroutine(BladeShopManager::ShowAdditive());
    Frames(3);
    EXPECT_EQ(engine::FindObjectsOfType<BladeShopManager>().size(), 1u);
    EXPECT_TRUE(BladeShopManager::_additive);
    EXPECT_FALSE(BladeShopManager::loading);
    EXPECT_EQ(shown, 1);
    caller.StartCoroutine(BladeShopManager::ShowAdditive());
    Frames(2);
    EXPECT_EQ(engine::FindObjectsOfType<BladeShopManager>().size(), 1u) << "already open";

    engine::FindObjectOfType<BladeShopManager>()->CloseBtn->Click();
    // The event and the flag change within the click, while the scene itself needs the following
    // frames to unload.
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(BladeShopManager::_additive);
    Frames(2);
    EXPECT_FALSE(engine::SceneManager::IsLoaded(scenes::kBladeShopScene));
    EXPECT_TRUE(caller.IsAlive()) << "the list stays";
    // A shop opened over another scene only removes itself, so the level is not loaded.
    EXPECT_EQ(gameScenes, 0);
}

TEST_F(BladeShopTest, OpenedAloneItGoesBackToTheLevelBehindTheOverlay) {
    int hidden = 0;
    BladeShopManager::OnSceneHide().Subscribe([&hidden] { ++hidden; });
    BladeShopManager::Show();
    Frames(2);
    BladeShopManager& shop = *engine::FindObjectOfType<BladeShopManager>();
    EXPECT_FALSE(TaskManager::TaskManager::GetInstance().isPaused());
    shop.CloseBtn->Click();
    EXPECT_EQ(hidden, 1);
    // The click puts up the overlay and pauses the tasks at once. The level replaces the shop in
    // the frames after that.
    EXPECT_TRUE(Shown(shop.LoadingScreen.Get()));
    EXPECT_FALSE(Shown(shop.Preview.Get()));
    EXPECT_TRUE(TaskManager::TaskManager::GetInstance().isPaused());
    Frames(2);
    EXPECT_EQ(gameScenes, 1);
    EXPECT_FALSE(engine::SceneManager::IsLoaded(scenes::kBladeShopScene));
}

std::shared_ptr<TaskManager::Misc::Texture2D> Picture(const std::string& name) {
    auto texture = std::make_shared<TaskManager::Misc::Texture2D>();
    texture->name = name;
    texture->width = texture->height = 2;
    // Four bytes for each of the 2 x 2 pixels make 16.
    texture->pixels.assign(16, 200);
    return texture;
}

TEST_F(BladeShopTest, ACardTakesOnlyItsOwnIcon) {
    BladeShopManager& shop = Open();
    BladeViewManager& card = Card(shop, "both");
    // Holding the placeholder keeps it alive, so a new texture can't reuse its address and pass
    // for it in the comparisons below.
    const std::shared_ptr<void> placeholder = card.Icon->texture;
    EXPECT_TRUE(card.waitingForIcon());
    // No card has icon 9. The size is the same in both calls, so the address alone decides whether
    // the card takes the picture.
    Caching::CacheManager::TextureCache().Put(Picture("other"), "https://cdn.example/icons/9.png", 360, 360);
    EXPECT_EQ(card.Icon->texture, placeholder);
    EXPECT_TRUE(card.waitingForIcon());
    Caching::CacheManager::TextureCache().Put(Picture("mine"), "https://cdn.example/icons/3.png", 360, 360);
    EXPECT_NE(card.Icon->texture, placeholder);
    EXPECT_FALSE(card.waitingForIcon());
}

// The name is all these models need, since the object placed on the stand carries it and shows
// which model was taken.
std::shared_ptr<TaskManager::Misc::ModelTemplate> Model(const std::string& name) {
    auto model = std::make_shared<TaskManager::Misc::ModelTemplate>();
    model->name = name;
    return model;
}

TEST_F(BladeShopTest, TheStandTakesOnlyTheSelectedBladesModel) {
    BladeShopManager& shop = Open();
    Select(shop, "ads_three");
    ASSERT_TRUE(shop.waitingForModel());
    auto& models = Caching::CacheManager::BundleCache();
    const BundleInfo& blade = shop.current();
    // Address, model name and version are those of "both", so the stand ignores this model now but
    // it is cached for when that blade is selected.
    models.Put(Model("other blade"), BundleInfoExt::url(Card(shop, "both").Armor()), "t3", 2);
    // The same model name in another blade's package is not this blade's model either.
    models.Put(Model("same name, other package"), BundleInfoExt::url(Card(shop, "both").Armor()), "t2", 2);
    EXPECT_EQ(shop.Preview->transform().childCount(), 0u);
    EXPECT_TRUE(shop.waitingForModel());
    // Here the address, the model name and the version all belong to the selected blade, so the
    // stand takes it within the call.
    models.Put(Model("mine"), BundleInfoExt::url(blade), blade.target, blade.version);
    ASSERT_EQ(shop.Preview->transform().childCount(), 1u);
    EXPECT_EQ(shop.Preview->transform().children().front()->gameObject().name(), "mine");
    EXPECT_FALSE(shop.waitingForModel());

    // Both are cached now: each blade's own comes back at once.
    for (const char* name : {"both", "ads_three"}) {
        Select(shop, name);
        // Exactly one child means the previous blade's model was removed before the next one was
        // placed. No frame is run, so the model comes straight from the cache.
        ASSERT_EQ(shop.Preview->transform().childCount(), 1u) << name;
    }
    Select(shop, "both");
    // The two models stored under this blade's address are told apart by model name: "t3" gives
    // "other blade", not the one stored as "t2".
    EXPECT_EQ(shop.Preview->transform().children().front()->gameObject().name(), "other blade");
}

} // namespace
