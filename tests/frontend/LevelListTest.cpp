// The level list and its cards as the game builds them ("MainScene"), driven by the buttons
// a player presses.
#include <memory>
#include <string>
#include <vector>

#include "FrontendTestSupport.h"
#include "ads/SessionSettings.h"
#include "caching/CacheManager.h"
#include "common/LogCapture.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "content/LevelDataExt.h"
#include "widgets/CardArrivals.h"
#include "widgets/CounterAnimator.h"
#include "frontend/LevelViewManager.h"
#include "frontend/MenuManager.h"
#include "widgets/Extensions.h"
#include "gameplay/WinScreenManager.h"
#include "platform/audio/AudioListener.h"
#include "scenes/MainScene.h"
#include "scenes/UiArt.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/Screen.h"
#include "platform/text/GlyphAtlas.h"
#include "shop/Gems.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace frontendtest {
namespace {

using engine::PlayerPrefs;
using Utils::Extensions;

// Builds the real main scene over a catalogue made by the test, presses its buttons and checks the
// cards, the stored preferences and the level scene that opens. Open puts the catalogue in place,
// loads the scene and lets it settle, and Card then finds a level's card by id. Preferences, gems
// and the advertising switch that the cards depend on are set before Open, or changed later to
// provoke a rebuild. A rebuild replaces the cards, so a card has to be looked up again after it.
// The later tests follow what old and new cards wait for while covers and songs arrive.
class LevelListTest : public FrontendTest {
protected:
    // The gem cache, the advertising switch, the volume and the gems won are global, so each test
    // starts them from known values.
    void SetUp() override {
        FrontendTest::SetUp();
        UI::Gems::ResetCache();
        SessionSettings::SetAdsDisabled(false);
        platform::AudioListener::SetVolume(1.0f);
        WinScreenManager::GEMS = 0;
        engine::SceneManager::Register(scenes::kMainScene, scenes::BuildMainScene);
        // The level scene only says that it opened.
        engine::SceneManager::Register(MenuManager::kGameScene, [this](engine::Scene&) { ++levelsOpened; });
    }
    void TearDown() override {
        SessionSettings::SetAdsDisabled(false);
        platform::AudioListener::SetVolume(1.0f);
        FrontendTest::TearDown();
    }

    // The list of `levels`, built and shown.
    MenuManager& Open(Levels levels) {
        // The catalogue has to be in use before the scene loads, since the menu builds its cards
        // from it. The two frames let the scene come up before the menu is looked for.
        UseCatalogue(std::move(levels));
        engine::SceneManager::LoadScene(scenes::kMainScene);
        Frames(2);
        MenuManager* menu = engine::FindObjectOfType<MenuManager>();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    // Goes by level id, not by position. The reference is good only until the list is rebuilt.
    LevelViewManager& Card(MenuManager& menu, int id) {
        for (const auto& card : menu.cards())
            if (card && card->LevelId() == id) return *card.Get();
        // The function has to return a reference, so it records the failure and hands back the
        // first card. That needs a list with at least one card.
        ADD_FAILURE() << "no card for level " << id;
        return *menu.cards().front().Get();
    }
    // Looks at the whole chain of parents, so a button that is switched on inside a hidden section
    // counts as not shown. A null pointer counts as not shown too.
    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

    int levelsOpened = 0;
};

// The pairs follow the level ids from 1, so Priced({{0, 0}, {150, 0}}) leaves level 1 free and
// asks 150 gems for level 2.
Levels Priced(std::vector<std::pair<int, int>> gemsAndAds) {
    Levels levels = NumberedLevels(static_cast<int>(gemsAndAds.size()));
    for (std::size_t i = 0; i < gemsAndAds.size(); ++i) {
        levels.levels[i].gems = gemsAndAds[i].first;
        levels.levels[i].ads = gemsAndAds[i].second;
    }
    return levels;
}

TEST_F(LevelListTest, EachCardShowsPlayOrTheWaysToUnlockItsLevel) {
    // Level 2 needs a video, but with ads off for the session it counts as open.
    SessionSettings::SetAdsDisabled(true);
    // With ads off, level 2 (video only) opens, level 3 (gems or video) is left with its gem
    // button, and level 4 never had another way.
    MenuManager& menu = Open(Priced({{0, 0}, {0, 3}, {150, 2}, {300, 0}}));
    ASSERT_EQ(menu.cards().size(), 4u);
    struct Expected {
        int id;
        bool play, gems, ad;
    };
    for (const Expected& e : {Expected{1, true, false, false}, Expected{2, true, false, false},
                              Expected{3, false, true, false}, Expected{4, false, true, false}}) {
        LevelViewManager& card = Card(menu, e.id);
        EXPECT_EQ(Shown(card.Play.Get()), e.play) << e.id;
        EXPECT_EQ(Shown(card.ProgressSection.Get()), e.play) << e.id;
        // The unlock section and its icon are the opposite of Play: a card shows one side or the
        // other, never both.
        EXPECT_EQ(Shown(card.UnlockSection.Get()), !e.play) << e.id;
        EXPECT_EQ(Shown(card.UnlockIcon.Get()), !e.play) << e.id;
        EXPECT_EQ(Shown(card.GemBtn.Get()), e.gems) << e.id;
        EXPECT_EQ(Shown(card.Unlock.Get()), e.ad) << e.id;
    }
    EXPECT_EQ(Card(menu, 3).GemsLabel->text, "150");

    // Ads back on: the list is rebuilt, and level 3 offers both ways.
    const int rebuilds = menu.rebuildCount();
    SessionSettings::SetAdsDisabled(false);
    Frames(2);
    // One switch must give exactly one rebuild over the two frames. The cards below are looked up
    // again because the earlier ones belong to the old list.
    EXPECT_EQ(menu.rebuildCount(), rebuilds + 1);
    EXPECT_TRUE(Shown(Card(menu, 3).GemBtn.Get()));
    EXPECT_TRUE(Shown(Card(menu, 3).Unlock.Get()));
    // Level 2 only counted as open while ads were off. Nothing was stored for it, so it is locked
    // again.
    EXPECT_FALSE(Shown(Card(menu, 2).Play.Get()));
}

TEST_F(LevelListTest, DifficultyWordsAndStarsFollowTheLevel) {
    Levels levels = NumberedLevels(6);
    // Values outside 0 to 2, here 3 and -1, have to read as EASY.
    const int complexity[] = {0, 1, 2, 3, -1, 1};
    const float progress[] = {0.2f, 0.21f, 0.6f, 0.97f, 0.98f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        levels.levels[static_cast<std::size_t>(i)].complexity = complexity[i];
        // The preference key carries the level id, which is one more than the index. It is written
        // before Open because the cards take their stars from it when they are built.
        PlayerPrefs::SetFloat(Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, i + 1), progress[i]);
    }
    MenuManager& menu = Open(levels);
    const char* words[] = {"EASY", "MEDIUM", "HARD", "EASY", "EASY", "MEDIUM"};
    // The progress values sit at the edges: 0.2 gives no star and 0.21 the first, 0.97 still gives
    // two and 0.98 the third.
    const int stars[] = {0, 1, 2, 2, 3, 3};
    for (int i = 0; i < 6; ++i) {
        LevelViewManager& card = Card(menu, i + 1);
        EXPECT_EQ(card.Difficulty->text, words[i]) << i;
        const engine::ui::Image* images[] = {card.Star1.Get(), card.Star2.Get(), card.Star3.Get()};
        int lit = 0;
        // A star counts as lit when it carries the card's own highlighted sprite, so the test
        // needs no name of a picture.
        for (const auto* image : images) lit += image->sprite == card.HighlightedStar ? 1 : 0;
        EXPECT_EQ(lit, stars[i]) << "progress " << progress[i];
    }
    EXPECT_EQ(Card(menu, 2).Difficulty->color, glm::vec4(255 / 255.0f, 230 / 255.0f, 5 / 255.0f, 1.0f));
}

// 200 gems less the price of 150 leave 50. The same click also stores the unlock, makes level 2
// the selected level and opens the level scene, so no second press on Play is needed.
TEST_F(LevelListTest, ALockedLevelBoughtWithGemsIsPaidUnlockedAndStarted) {
    UI::Gems::Add(200);
    MenuManager& menu = Open(Priced({{0, 0}, {150, 0}}));
    Card(menu, 2).GemBtn->Click();
    Frames(2);
    EXPECT_EQ(UI::Gems::Count(), 50);
    EXPECT_EQ(PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_UNLOCKED_XI_I, 2), 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0), 2);
    EXPECT_EQ(levelsOpened, 1);
}

TEST_F(LevelListTest, WithTooFewGemsNothingIsTakenAndTheLevelStaysLocked) {
    UI::Gems::Add(100);
    MenuManager& menu = Open(Priced({{0, 0}, {150, 0}}));
    LogCapture::Take();
    // The balance of 100 is short of the price of 150. The checks after this cover the gems, the
    // stored unlock, the level scene and the card, none of which may change.
    Card(menu, 2).GemBtn->Click();
    Frames(2);
    EXPECT_EQ(UI::Gems::Count(), 100);
    EXPECT_EQ(PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_UNLOCKED_XI_I, 2), 0), 0);
    EXPECT_EQ(levelsOpened, 0);
    EXPECT_FALSE(Shown(Card(menu, 2).Play.Get()));
}

TEST_F(LevelListTest, StartingAnOpenLevelStoresItAndShowsTheLoadingOverlayOnce) {
    MenuManager& menu = Open(NumberedLevels(3));
    Card(menu, 3).Play->Click();
    Card(menu, 3).Play->Click(); // a second tap while the level loads starts nothing more
    // Checked before any frame has run: the overlay and the stored level id come with the tap
    // itself, while the level scene opens in the frames after it.
    EXPECT_TRUE(Shown(menu.LoadingScreen.Get()));
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0), 3);
    Frames(2);
    EXPECT_EQ(levelsOpened, 1);
}

// Both levels can be opened by video only. At most one card may wait for a reward, so that a
// finished video can't unlock a level the player has turned away from.
TEST_F(LevelListTest, AnAdUnlockStartedOnAnotherCardDropsThePendingOne) {
    MenuManager& menu = Open(Priced({{0, 2}, {0, 2}}));
    LevelViewManager& a = Card(menu, 1);
    LevelViewManager& b = Card(menu, 2);
    a.Unlock->Click();
    EXPECT_TRUE(a.rewardPending());
    b.Unlock->Click();
    EXPECT_FALSE(a.rewardPending());
    EXPECT_TRUE(b.rewardPending());
}

TEST_F(LevelListTest, TheLastPlayedLevelIsBroughtIntoViewFromTheSixthCardOn) {
    for (const int selected : {5, 6, 30}) {
        // Stored before Open, because the menu reads the selected level when it comes up. Every
        // pass loads the scene anew.
        PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, selected);
        MenuManager& menu = Open(NumberedLevels(40));
        Frames(3);
        const auto viewport = menu.Scroll->viewport->screenRect();
        const auto card = Card(menu, selected).GetComponent<engine::ui::RectTransform>()->screenRect();
        // Both edges are tested, so a card that is only partly visible fails.
        const bool inView = card.y >= viewport.y && card.yMax() <= viewport.yMax();
        EXPECT_TRUE(inView) << "level " << selected;
        // Before the sixth card the list stays at its top.
        const bool atTop = menu.Scroll->verticalNormalizedPosition() > 0.999f;
        // A position of 1 is the top of the list. Level 5 is in view without scrolling, so the
        // list must not move for it, while 6 and 30 must have moved it.
        EXPECT_EQ(atTop, selected < 6) << "level " << selected;
    }
}

TEST_F(LevelListTest, AnEmptyCatalogueGivesAnEmptyListAndNoPreview) {
    MenuManager& menu = Open(Levels{});
    EXPECT_TRUE(menu.cards().empty());
    EXPECT_THAT(LoggedWith(LogCapture::Take(), "Starting autopreview"), ::testing::IsEmpty());
}

// The blade shop opens first and closes last. Closing the gem shop alone must leave the volume at
// 0.5, so one shop's closing can't undo what the other still needs.
TEST_F(LevelListTest, TheMusicStaysLowUntilBothShopsAreClosed) {
    MenuManager& menu = Open(NumberedLevels(2));
    menu.OnBladeShopShown();
    menu.OnGemsShopShown();
    EXPECT_FALSE(Shown(menu.UI.Get()));
    menu.OnGemsShopHidden();
    EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 0.5f);
    menu.OnBladeShopHidden();
    EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 1.0f);
    EXPECT_TRUE(Shown(menu.UI.Get()));
}

// The balance already includes the 30 gems won. 130 means 100 were there before, so the label
// counts up; 30 means there were none, and it does not.
TEST_F(LevelListTest, GemsEarnedInTheLevelCountUpOnlyWhenTheBalanceHeldSomeBefore) {
    for (const int balance : {130, 30}) {
        // Without this the second pass would still see the balance of the first and not the
        // preference written on the next line.
        UI::Gems::ResetCache();
        PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, balance);
        WinScreenManager::GEMS = 30;
        MenuManager& menu = Open(NumberedLevels(1));
        auto* counter = menu.GemsLabel->GetComponent<CounterAnimator>();
        EXPECT_EQ(engine->IsRoutineRunning(*counter, "CountUp"), balance == 130) << balance;
        // The gems won are used up in both cases, so coming back to the list later doesn't count
        // them again.
        EXPECT_EQ(WinScreenManager::GEMS, 0);
    }
}

TEST_F(LevelListTest, AnAdvertisingSwitchMovesTheListsLowerEdgeForTheBanner) {
    MenuManager& menu = Open(NumberedLevels(2));
    auto* rect = menu.Scroll->GetComponent<engine::ui::RectTransform>();
    // SetUp left ads on, so the list starts 100 above the lower edge to make room. Switching them
    // off brings it down to 60.
    EXPECT_FLOAT_EQ(rect->offsetMin().y, 100.0f);
    SessionSettings::SetAdsDisabled(true);
    Frames(1);
    EXPECT_FLOAT_EQ(rect->offsetMin().y, 60.0f);
}

// Names from a catalogue nobody checked: far too long, in letters the font lacks, or broken.
TEST_F(LevelListTest, LongAndStrangeNamesStayInsideTheirPlaceBesideTheButtons) {
    platform::text::GlyphAtlas fonts;
    ASSERT_TRUE(fonts.LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    ASSERT_TRUE(fonts.LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont));
    engine::ui::Fonts::Install(&fonts);
    // A fixed screen size gives the cards a fixed width, which the comparisons of text and button
    // edges depend on.
    engine::Screen::SetSize(1080, 1920);
    Levels levels = Priced({{0, 0}, {150, 2}, {0, 0}});
    std::string endless;
    for (int i = 0; i < 200; ++i) endless += "Overclock ";
    // Ten characters two hundred times make a name of 2000, far wider than any card.
    levels.levels[0].name = endless;
    levels.levels[1].name = "\u6f22\u5b57\u306e\u6b4c \U0001f3b5 \u6f22\u5b57\u306e\u6b4c \u6f22\u5b57\u306e\u6b4c \u6f22\u5b57";
    levels.levels[1].author = std::string(300, 'W');
    // The bytes FF and FE never occur in UTF-8, and C3 at the end lacks the byte that has to
    // follow it.
    levels.levels[2].name = "\xff\xfe broken \xc3";
    levels.levels[2].source = "../../outside"; // no file name a song may have
    levels.levels[0].author = levels.levels[2].author = "Plexa Studio";
    MenuManager& menu = Open(levels);
    engine::ui::DrawList drawn;
    engine::ui::BuildDrawList(drawn);
    for (int id = 1; id <= 3; ++id) {
        LevelViewManager& card = Card(menu, id);
        for (engine::ui::Text* label : {card.levelName.Get(), card.Author.Get()}) {
            const auto rect = label->GetComponent<engine::ui::RectTransform>()->screenRect();
            // Every label has to draw something, however odd its text. An empty one would also let
            // the loop below pass without checking a glyph.
            ASSERT_FALSE(label->glyphQuads().empty()) << "level " << id;
            // Quad positions are relative to the label's rectangle, so its x is added before the
            // right edges are compared. Half a pixel is allowed for rounding.
            for (const auto& quad : label->glyphQuads())
                EXPECT_LE(rect.x + quad.position.x + quad.size.x, rect.xMax() + 0.5f) << "level " << id << ": " << label->text;
            EXPECT_EQ(label->lineCount(), 1) << id;
            // The buttons begin to the right of the text's place.
            engine::GameObject& buttons = Shown(card.Play.Get()) ? card.Play->gameObject() : *card.UnlockSection.Get();
            EXPECT_LT(rect.xMax(), buttons.GetComponent<engine::ui::RectTransform>()->screenRect().x) << id;
        }
    }
    // A song that can't have a file is not waited for: no spinner turns for ever.
    EXPECT_FALSE(Shown(Card(menu, 3).SongSpinner.Get()));
    EXPECT_FALSE(Card(menu, 3).subscribedToTasks());
    // The atlas is a local of this test, so the global pointer to it is taken back before it is
    // destroyed.
    engine::ui::Fonts::Install(nullptr);
}

// A rebuild destroys every card; what the old cards were waiting for must find nobody.
TEST_F(LevelListTest, ACardRebuiltAwayWhileItsCoverAndSongDownloadIsNeverTouchedByThem) {
    MenuManager& menu = Open(NumberedLevels(3)); // no cover cached, no song packaged
    auto& covers = Caching::CacheManager::TextureCache();
    auto& tasks = TaskManager::TaskManager::GetInstance();
    // Three levels with neither cover nor song make one wait of each kind per card. The same
    // counts after the rebuild show that the old waits were dropped; had they stayed, there would
    // be six.
    EXPECT_EQ(Frontend::CardArrivals::CoverWaits(), 3u);
    EXPECT_EQ(Frontend::CardArrivals::SongWaits(), 3u);
    // The Ref doesn't keep the card alive. It turns false once the card is destroyed, where a
    // plain reference would dangle.
    engine::Ref<LevelViewManager> old(&Card(menu, 1));
    EXPECT_EQ(old->Cover->texture, scenes::art::CoverPlaceholder()); // no cover yet: the placeholder
    EXPECT_TRUE(old->subscribedToCovers());
    EXPECT_TRUE(old->subscribedToTasks());

    menu.LoadLevels();
    Frames(1);
    EXPECT_FALSE(old); // the old card is gone...
    // ...and so are its waits: only the new cards wait.
    EXPECT_EQ(Frontend::CardArrivals::CoverWaits(), 3u);
    EXPECT_EQ(Frontend::CardArrivals::SongWaits(), 3u);

    // The cover arrives: the new card shows it.
    auto image = std::make_shared<TaskManager::Misc::Texture2D>();
    image->name = "cover1";
    image->width = image->height = 2;
    // Two by two pixels of four bytes each make the 16 bytes.
    image->pixels.assign(16, 200);
    // The address and the size of 225 both have to match what the card asked for. No frame is
    // stepped before the checks, so the card must take the cover while Put runs.
    covers.Put(image, "https://cdn.example/covers/1.png", 225, 225);
    LevelViewManager& fresh = Card(menu, 1);
    EXPECT_FALSE(fresh.subscribedToCovers());
    ASSERT_NE(fresh.Cover->texture, nullptr);
    EXPECT_NE(fresh.Cover->texture, scenes::art::CoverPlaceholder());
    // The song arrives: the new card offers its preview.
    PackageSong(fresh.Level());
    const std::string songPath = LevelDataExt::GetSoundCachePath(fresh.Level()).value();
    // This task is never run. It only carries the path of the finished song to the listeners, as a
    // real download would, and the song is put in place before the event is raised.
    auto download = std::make_shared<TaskManager::Tasks::DownloadFileTask>("https://cdn.example/song1.ogg", songPath);
    tasks.OnTaskCompleted.Raise(&tasks, TaskManager::TaskCompleteEventArgs{download});
    EXPECT_TRUE(Shown(fresh.PreviewIcon.Get()));
    EXPECT_TRUE(fresh.Preview->interactable);
    EXPECT_FALSE(Shown(fresh.SongSpinner.Get()));
}

// A long list's old cards are let go at once and destroyed over the next frames.
TEST_F(LevelListTest, ALongListsOldCardsGoAtOnceFromTheListAndTheirWaitsAndAreDestroyedOverFrames) {
    // Three frames' worth of cards, so neither building nor clearing the list fits into one frame.
    MenuManager& menu = Open(NumberedLevels(3 * MenuManager::kCardsPerFrame));
    while (!menu.listComplete()) Frames(1);
    engine::Ref<LevelViewManager> old(&Card(menu, 1));
    menu.LoadLevels();
    EXPECT_TRUE(old); // not destroyed yet...
    EXPECT_NE(old->transform().parent(), menu.LevelList.Get()); // ...but out of the list
    EXPECT_FALSE(old->subscribedToCovers());
    // One batch of new cards is already built and waiting when LoadLevels returns. A higher count
    // would mean that old cards had kept their waits.
    EXPECT_EQ(Frontend::CardArrivals::CoverWaits(), static_cast<std::size_t>(MenuManager::kCardsPerFrame));
    // Gives the old card up to four frames and stops as soon as it is gone, since the cards are
    // destroyed in batches and the order is not fixed here.
    for (int i = 0; i < 4 && old; ++i) Frames(1);
    while (!menu.listComplete()) Frames(1);
    Frames(3);
    EXPECT_FALSE(old);
    // Counts the children themselves, so an old card left under the list would show even if the
    // menu had forgotten it.
    EXPECT_EQ(menu.LevelList->childCount(), 3 * MenuManager::kCardsPerFrame + 1); // and the own songs' heading
}

} // namespace
} // namespace frontendtest
