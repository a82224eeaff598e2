// The LRU store and the object cache's put rules and event.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "caching/TextureCache.h"
#include "caching/Utils/LRUCache.h"

namespace {

using Caching::Utils::LRUCache;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// One row of the order table: `ops` run in turn on a fresh cache with room for three, and `order`
// is the keys that must remain, least recently used first.
struct Step {
    const char* name;
    std::vector<std::string> ops; // "+k" add, "?k" get, "c?k" contain, "-k" remove
    std::vector<std::string> order;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Step;
// without it a failure would print the row in a generic form instead of by its name.
void PrintTo(const Step& step, std::ostream* os) { *os << step.name; }

class LRUOrderTest : public testing::TestWithParam<Step> {};

TEST_P(LRUOrderTest, KeepsEntriesInOrderOfUse) {
    LRUCache<std::string, int> cache(3, false);
    int value = 0;
    // The key begins after the one-character prefix, or after two for "c?". Only an add raises
    // `value`, so each added entry gets its own number.
    for (const std::string& op : GetParam().ops) {
        if (op[0] == '+') cache.Add(op.substr(1), ++value);
        else if (op[0] == '?') (void)cache.Get(op.substr(1));
        else if (op[0] == 'c') (void)cache.Contain(op.substr(2));
        else if (op[0] == '-') cache.Remove(op.substr(1));
    }
    EXPECT_EQ(cache.KeysInOrderOfUse(), GetParam().order);
    EXPECT_EQ(cache.Count(), static_cast<int>(GetParam().order.size()));
}

// GetThenEvict, traced: three adds give a b c, the Get moves a to the end for b c a, and adding d
// to the full cache drops b, leaving c a d. The names become part of the test names, so they must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LRUOrderTest,
    testing::Values(Step{"GetThenEvict", {"+a", "+b", "+c", "?a", "+d"}, {"c", "a", "d"}},
                    Step{"MissLeavesOrder", {"+a", "+b", "+c", "?x", "+d"}, {"b", "c", "d"}},
                    Step{"ContainLeavesOrder", {"+a", "+b", "+c", "c?a", "+d"}, {"b", "c", "d"}},
                    Step{"RemoveMakesRoom", {"+a", "+b", "+c", "-b", "+d"}, {"a", "c", "d"}},
                    Step{"RemoveAbsentIsNothing", {"+a", "-zz"}, {"a"}},
                    Step{"AddExistingReplaces", {"+a", "+b", "+a"}, {"b", "a"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LRUCacheTest, GetGivesTheValueAndNothingOnAMiss) {
    LRUCache<std::string, int> cache(2, false);
    cache.Add("a", 7);
    EXPECT_EQ(cache.Get("a"), 7);
    EXPECT_FALSE(cache.Get("b").has_value());
}

TEST(LRUCacheTest, AutodestroyDestroysWhatLeavesAtOnceAndInOrderOfUse) {
    std::vector<int> destroyed;
    // The callback holds a reference to `destroyed`, which is declared first so that it outlives
    // the cache.
    LRUCache<std::string, int> cache(2, true, [&](int& v) { destroyed.push_back(v); });
    cache.Add("a", 1);
    cache.Add("b", 2);
    cache.Add("c", 3); // evicts a
    EXPECT_THAT(destroyed, ElementsAre(1));
    cache.Remove("c");
    EXPECT_THAT(destroyed, ElementsAre(1, 3));
    cache.Add("d", 4);
    (void)cache.Get("b");
    // The Get turned the order b, d into d, b, so Clear reports 4 before 2.
    cache.Clear(); // d is older than b now
    EXPECT_THAT(destroyed, ElementsAre(1, 3, 4, 2));
    EXPECT_EQ(cache.Count(), 0);
}

TEST(LRUCacheTest, WithoutAutodestroyAnEvictedValueLivesOnElsewhere) {
    auto held = std::make_shared<int>(5);
    LRUCache<std::string, std::shared_ptr<int>> cache(1, false);
    cache.Add("a", held);
    cache.Add("b", std::make_shared<int>(6));
    EXPECT_FALSE(cache.Contain("a"));
    // A count of one shows that the eviction dropped the cache's own reference and left only
    // `held`.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 5);
}

TEST(LRUCacheTest, GetItemsGivesEveryValueWithoutTouchingTheOrder) {
    LRUCache<std::string, int> cache(3, false);
    cache.Add("a", 1);
    cache.Add("b", 2);
    // Compared without regard to order, so the test ties GetItems to no sequence; the next check
    // covers the order of use.
    EXPECT_THAT(cache.GetItems(), UnorderedElementsAre(1, 2));
    EXPECT_THAT(cache.KeysInOrderOfUse(), ElementsAre("a", "b"));
}

Caching::TexturePtr Texture(const std::string& name) {
    auto texture = std::make_shared<TaskManager::Misc::Texture2D>();
    texture->name = name;
    return texture;
}

TEST(GameObjectCacheTest, KeyRunsThePartsTogether) {
    EXPECT_EQ(Caching::CompositeKey({std::string("http://h/a.png"), 225, 225}), "http://h/a.png225225");
    EXPECT_EQ(Caching::CompositeKey({std::string("u"), std::string("target"), 3}), "utarget3");
}

TEST(GameObjectCacheTest, PutOfNothingStoresNothingAndRaisesNothing) {
    Caching::TextureCache cache(3);
    int raised = 0;
    engine::Subscription watch = engine::Subscribe(cache.OnObjectAdded, [&](const void*, const auto&) { ++raised; });
    cache.Put(nullptr, "u", 1, 1);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(raised, 0);
}

TEST(GameObjectCacheTest, PutUnderAnExistingKeyReplacesAndRaisesAgain) {
    Caching::TextureCache cache(3);
    std::vector<std::string> seen;
    engine::Subscription watch = engine::Subscribe(
        cache.OnObjectAdded, [&](const void* sender, const Caching::TextureAddedEventArgs& args) {
            // The sender is compared by address: it must be this very cache.
            EXPECT_EQ(sender, &cache);
            // Height comes before width, and the unequal 225 and 360 would show a swap.
            seen.push_back(args.URL + ":" + std::to_string(args.H) + "x" + std::to_string(args.W) + ":" +
                           args.Texture->name);
        });
    auto first = Texture("first");
    cache.Put(first, "u", 225, 360);
    cache.Put(Texture("other"), "v", 225, 360);
    cache.Put(Texture("second"), "u", 225, 360);
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Get("u", 225, 360)->name, "second");
    EXPECT_EQ(first->name, "first"); // not destroyed
    EXPECT_THAT(seen, ElementsAre("u:225x360:first", "v:225x360:other", "u:225x360:second"));
    // The second Put under u225360 keeps the count at two but makes that key the newest, behind
    // v225360.
    EXPECT_THAT(cache.KeysInOrderOfUse(), ElementsAre("v225360", "u225360"));
}

TEST(GameObjectCacheTest, TheThirtyFirstTextureEvictsTheLeastRecentlyUsed) {
    Caching::TextureCache cache(30);
    auto shown = Texture("0");
    cache.Put(shown, "cover0", 225, 225);
    // With cover0 already in, covers 1 to 29 fill the cache to exactly 30 without an eviction.
    for (int i = 1; i < 30; ++i) cache.Put(Texture(std::to_string(i)), "cover" + std::to_string(i), 225, 225);
    ASSERT_NE(cache.Get("cover1", 225, 225), nullptr); // a use: cover0 stays the oldest
    cache.Put(Texture("30"), "cover30", 225, 225);
    EXPECT_EQ(cache.Count(), 30);
    EXPECT_EQ(cache.Get("cover0", 225, 225), nullptr);
    EXPECT_NE(cache.Get("cover1", 225, 225), nullptr);
    EXPECT_EQ(shown->name, "0"); // a card still showing it keeps it
}

TEST(GameObjectCacheTest, AHandlerThatLeavesDuringTheEventDoesNotStopTheOthers) {
    Caching::TextureCache cache(3);
    int first = 0, second = 0;
    // Declared ahead of the subscription because the handler needs its own id, which is known only
    // once SubscribeObjectAdded has returned.
    engine::SubscriptionId self = 0;
    self = cache.SubscribeObjectAdded([&](const void*, const auto&) {
        ++first;
        cache.UnsubscribeObjectAdded(self);
    });
    engine::Subscription other = engine::Subscribe(cache.OnObjectAdded, [&](const void*, const auto&) { ++second; });
    cache.Put(Texture("a"), "a", 1, 1);
    cache.Put(Texture("b"), "b", 1, 1);
    // The first Put reaches both handlers and the second only `other`, giving 1 and 2; had the
    // removal made the event skip `other`, `second` would be 1.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

} // namespace
