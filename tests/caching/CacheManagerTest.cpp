// Covers and blade models requested the way screens do: get, else subscribe and load, over
// real HTTP from a server inside the test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "caching/CacheManager.h"
#include "caching/Tasks/LRULoadAssetBundleTask.h"
#include "caching/Tasks/LRULoadTextureTask.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "tasks/TaskManager.h"
#include "tasks/TaskTestSupport.h"
#include "tools/demo/BladeModel.h"
#include "tools/demo/CoverArt.h"

namespace {

using Caching::CacheManager;
using taskstest::ReadFile;
using taskstest::TaskTest;
using taskstest::WriteFile;

// The fixture serves one cover and one blade model from a local server that counts requests, so a
// test can tell a download from a hit in memory or on disk. The caches are static and are reset
// before and after each test.
class CacheManagerTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        CacheManager::ResetForTests();
        const auto png = root / "cover.png";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(demo::WriteCoverPng(png.string(), 1));
        // Kept as bytes, both to serve and to compare with the files the cache writes.
        cover = ReadFile(png);
        const std::vector<std::uint8_t> glb = demo::BladeGlb(0);
        blade.assign(glb.begin(), glb.end());
        // The handler reads the member when a request arrives, not when it is registered, so a
        // test can replace the cover after SetUp. Note adds the request to the counts.
        http.server().Get("/covers/level1.png", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content(cover, "image/png");
        });
        http.server().Get("/weapons/katana", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content(blade, "model/gltf-binary");
        });
        http.Start();
    }
    void TearDown() override {
        CacheManager::ResetForTests();
        TaskTest::TearDown();
    }

    // A card: remembers its cover, takes it from the cache or waits for it.
    struct Card {
        std::string url;
        Caching::TexturePtr shown;
        engine::Subscription waiting;
        void Request(const std::string& address) {
            url = address;
            auto& cache = CacheManager::TextureCache();
            // The size is part of the question: the same address at another size is a miss.
            if ((shown = cache.Get(url, 225, 225))) return;
            // Subscribing comes before Load, so the cover can't arrive unheard. The handler holds
            // this card's address, so a card must stay where it is while it waits.
            waiting = engine::Subscribe(cache.OnObjectAdded, [this](const void*, const Caching::TextureAddedEventArgs& a) {
                // The event tells of every cover added to the cache, so a card has to pick out its
                // own.
                if (a.URL != url) return;
                shown = a.Texture;
                // Ends the subscription from inside its own handler, so a card takes one cover and
                // ignores later ones.
                waiting.Reset();
            });
            cache.Load(url, 225, 225);
        }
    };

    std::string cover;
    std::string blade;
    LocalHttpServer http;
};

TEST_F(CacheManagerTest, TwoCardsAskingForOneCoverMakeOneLoadAndBothGetIt) {
    const std::string url = http.Url("/covers/level1.png");
    Manager().Pause(); // the queue is busy, as at start-up: both requests wait
    Card first, second;
    first.Request(url);
    second.Request(url);
    // Two loads of the same address and size become one waiting task, which later serves both
    // cards through the event.
    EXPECT_EQ(Manager().WaitingCount(), 1u);
    Manager().Resume();
    ASSERT_TRUE(StepUntil([&] { return first.shown && second.shown; }));
    // Compares pointers: both cards share one texture, not two equal copies.
    EXPECT_EQ(first.shown, second.shown);
    EXPECT_EQ(first.shown->width, 225);
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);
    EXPECT_FALSE(first.waiting.Active());
    // The file on disk is named after the last part of the address.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(JsonHandler::cacheCoverPath()) / "level1.png"));
    EXPECT_EQ(CacheManager::TextureCache().Count(), 1);
}

TEST_F(CacheManagerTest, OneCoverAtTwoSizesIsTwoEntriesFromOneDownload) {
    const std::string url = http.Url("/covers/level1.png");
    Card card;
    card.Request(url);
    ASSERT_TRUE(StepUntil([&] { return card.shown != nullptr; }));
    auto& cache = CacheManager::TextureCache();
    cache.Load(url, 360, 360); // the file is in the cover cache now
    ASSERT_TRUE(StepUntil([&] { return cache.Get(url, 360, 360) != nullptr; }));
    // Entries in memory are kept by address and size, the file on disk by name alone. The second
    // size is therefore a new entry but no new request.
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Get(url, 360, 360)->width, 360);
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);
}

// A headless run keeps covers as loaded; the window scales them. Either way the cover
// arrives through the same event, under the size it was asked at.
TEST_F(CacheManagerTest, ACoverIsScaledOnlyWhenTheCacheResizes) {
    const std::string url = http.Url("/covers/level1.png");
    for (const bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "window" : "headless");
        // Empties the memory cache for the second pass, while the cover's file stays on disk. That
        // is why the two passes together make one request.
        CacheManager::ResetForTests();
        auto& cache = CacheManager::TextureCache();
        cache.SetResizeOnLoad(resize);
        std::vector<Caching::TextureAddedEventArgs> heard;
        engine::Subscription added = engine::Subscribe(
            cache.OnObjectAdded, [&](const void*, const Caching::TextureAddedEventArgs& a) { heard.push_back(a); });
        // The height comes before the width. The two differ here so that swapping them would show.
        cache.Load(url, 225, 200);
        ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }));
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].URL, url);
        EXPECT_EQ(heard[0].H, 225);
        EXPECT_EQ(heard[0].W, 200);
        ASSERT_NE(heard[0].Texture, nullptr);
        EXPECT_EQ(heard[0].Texture->height, resize ? 225 : demo::kCoverSize);
        EXPECT_EQ(heard[0].Texture->width, resize ? 200 : demo::kCoverSize);
        EXPECT_EQ(cache.Get(url, 225, 200), heard[0].Texture);
    }
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);
}

TEST_F(CacheManagerTest, APackagedCoverLoadsWithoutTheNetwork) {
    WriteFile(package / "Cover" / "level1.png", cover);
    // The query is not part of the file name: level1.png?size=big is looked up as level1.png in
    // the package.
    const std::string url = http.Url("/covers/level1.png?size=big");
    EXPECT_EQ(Caching::TextureCache::LocalPath(url), (package / "Cover" / "level1.png").string());
    Card card;
    card.Request(url);
    ASSERT_TRUE(StepUntil([&] { return card.shown != nullptr; }));
    EXPECT_EQ(http.Count("/covers/level1.png"), 0);
}

TEST_F(CacheManagerTest, ACachedCoverThatFailsToOpenIsSetAsideAndFetchedAgainOnce) {
    const std::string url = http.Url("/covers/level1.png");
    const std::filesystem::path cached = std::filesystem::path(JsonHandler::cacheCoverPath()) / "level1.png";
    // Puts a file that is no picture where the cache expects the cover, so the first attempt to
    // open it fails.
    WriteFile(cached, "damaged on the device");
    Card card;
    card.Request(url);
    ASSERT_TRUE(StepUntil([&] { return card.shown != nullptr; }));
    // The fresh download takes the old name, and the damaged file is kept beside it with .bad
    // added.
    EXPECT_EQ(ReadFile(cached), cover);
    EXPECT_EQ(ReadFile(cached.string() + ".bad"), "damaged on the device");
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);

    // Damaged again in the same run: set aside over the older copy, not fetched again.
    WriteFile(cached, "damaged once more");
    // The 225 x 225 cover is still in memory, so another size is asked for to make the cache open
    // the file again.
    CacheManager::TextureCache().Load(url, 100, 100);
    EXPECT_TRUE(StepUntil([&] { return ReadFile(cached.string() + ".bad") == "damaged once more"; }));
    // Gives a second request time to show up before the count is checked.
    Seconds(1.0f);
    EXPECT_FALSE(std::filesystem::exists(cached));
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);
}

// A cover bigger than the cover limit is refused like a damaged one: set aside, fetched once
// more, refused again; nothing reaches the card.
TEST_F(CacheManagerTest, ACoverOverThePixelLimitIsRefusedLikeADamagedOne) {
    // One row more than 4096 x 4096, 16781312 pixels in all. The server sends this same picture,
    // so the copy fetched again is refused like the first.
    cover = taskstest::BlackPng(4096, 4097);
    const std::string url = http.Url("/covers/level1.png");
    const std::filesystem::path cached = std::filesystem::path(JsonHandler::cacheCoverPath()) / "level1.png";
    WriteFile(cached, cover);
    Card card;
    card.Request(url);
    // Both conditions are needed: the file also disappears when the first copy is set aside,
    // before the download has been made and refused.
    ASSERT_TRUE(StepUntil([&] { return http.Count("/covers/level1.png") == 1 && !std::filesystem::exists(cached); }));
    Seconds(1.0f);
    EXPECT_EQ(card.shown, nullptr);
    // No event was raised for this address, so the card is still subscribed and would take a cover
    // that came later.
    EXPECT_TRUE(card.waiting.Active());
    EXPECT_EQ(CacheManager::TextureCache().Count(), 0);
    EXPECT_EQ(ReadFile(cached.string() + ".bad"), cover);
    EXPECT_FALSE(std::filesystem::exists(cached));
    EXPECT_EQ(http.Count("/covers/level1.png"), 1);
}

TEST_F(CacheManagerTest, AMissingCoverPutsNothingAndTheCardKeepsWaiting) {
    Card card;
    // The server has no route for this address, so the request fails and there is no file to load.
    card.Request(http.Url("/covers/none.png"));
    Seconds(1.0f);
    EXPECT_EQ(card.shown, nullptr);
    EXPECT_TRUE(card.waiting.Active());
    EXPECT_EQ(CacheManager::TextureCache().Count(), 0);
}

TEST_F(CacheManagerTest, BladeModelsAreCachedByVersion) {
    const std::string url = http.Url("/weapons/katana");
    auto& cache = CacheManager::BundleCache();
    std::vector<std::string> targets;
    engine::Subscription watch = engine::Subscribe(
        cache.OnObjectAdded, [&](const void*, const Caching::ObjectAddedEventArgs& a) { targets.push_back(a.Target); });

    cache.Load(url, "target", 1);
    ASSERT_TRUE(StepUntil([&] { return cache.Get(url, "target", 1) != nullptr; }));
    EXPECT_FALSE(cache.Get(url, "target", 1)->meshes.empty());
    // Another version is a miss: the cache doesn't fall back on the one it has.
    EXPECT_EQ(cache.Get(url, "target", 2), nullptr);
    EXPECT_EQ(http.Count("/weapons/katana"), 1);

    cache.Load(url, "target", 2); // a new version downloads the package again
    ASSERT_TRUE(StepUntil([&] { return cache.Get(url, "target", 2) != nullptr; }));
    EXPECT_EQ(http.Count("/weapons/katana"), 2);
    EXPECT_EQ(cache.Count(), 2);
    // The event names the target but not the version, so the two loads look alike to a listener.
    EXPECT_EQ(targets, (std::vector<std::string>{"target", "target"}));

    // already cached: no task at all
    Manager().Pause();
    EXPECT_NE(cache.Get(url, "target", 1), nullptr);
    EXPECT_EQ(Manager().WaitingCount(), 0u);
    Manager().Resume();
}

TEST_F(CacheManagerTest, AModelThePackageLacksIsNeverPut) {
    auto& cache = CacheManager::BundleCache();
    // The download succeeds, but the package holds no model of this name, so there is nothing to
    // put in the cache.
    cache.Load(http.Url("/weapons/katana"), "no_such_blade", 1);
    ASSERT_TRUE(StepUntil([&] { return http.Count("/weapons/katana") == 1 && Manager().WaitingCount() == 0; }));
    // Frames beyond the end of the download, so that an entry added late would still be caught.
    Frames(30);
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(CacheManagerTest, LoadTaskKeysBeginWithLRU) {
    Caching::Tasks::LRULoadTextureTask texture("u", "/p/a.png", 225, 225);
    TaskManager::Tasks::LoadTextureTask plain("/p/a.png", 225, 225);
    // The key is the plain task's key with LRU in front, which keeps the two kinds of task apart
    // in the queue. GetKey returns an optional, hence value_or.
    EXPECT_EQ(texture.GetKey(), "LRU" + plain.GetKey().value_or(""));
    Caching::Tasks::LRULoadTextureTask asLoaded("u", "/p/a.png", 225, 225, false);
    EXPECT_EQ(asLoaded.GetKey(), texture.GetKey()) << "the key keeps the size asked";
    Caching::Tasks::LRULoadAssetBundleTask model("u", "target", 1);
    // The model's key is made from the address alone; neither the target nor the version appears
    // in it.
    EXPECT_EQ(model.GetKey(), "LRUTaskManager.DownloadAssetBundleTask:u");
}

} // namespace
