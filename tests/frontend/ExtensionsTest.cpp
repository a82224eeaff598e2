/*
 * Checks the helpers that fill numbered placeholders in a string and those that empty a transform
 * or an event. Clearing a transform works in two stages, detaching the children at once and
 * destroying them when the frame ends, so that test needs a running engine.
 */
#include "widgets/Extensions.h"

#include <gtest/gtest.h>

namespace {

TEST(Extensions, FormatWithBuildsKeysAndFileNames) {
    EXPECT_EQ(Utils::Extensions::FormatWith("LEVEL_UNLOCKED_{0}", 7), "LEVEL_UNLOCKED_7");
    EXPECT_EQ(Utils::Extensions::FormatWith("presets_v{0}.json", 1), "presets_v1.json");
    // Values are joined without separator or padding: 2024 and 67 give 202467.
    EXPECT_EQ(Utils::Extensions::FormatWith("{0}{1}", 2024, 67), "202467");
    EXPECT_EQ(Utils::Extensions::FormatWith("FR_{0}_{1}_{2}", 2024, 3, 7), "FR_2024_3_7");
    // The float must print as 5.3, without the extra digits that widening it to double would bring
    // out.
    EXPECT_EQ(Utils::Extensions::FormatWith("LEVEL_SPEED: {0}", 5.3f), "LEVEL_SPEED: 5.3");
}

} // namespace

#include "engine/Engine.h"

namespace {

TEST(Extensions, ClearEmptiesATransformAtOnceAndDestroysAtTheEndOfTheFrame) {
    engine::Engine engine;
    auto& list = engine::GameObject::Create("Content");
    // A Ref turns false once its object is destroyed, so it can still be tested after the frame,
    // unlike a plain pointer.
    engine::Ref<engine::GameObject> cards[3];
    for (auto& card : cards) card = &engine::GameObject::Create("LevelItem", &list.transform());
    Utils::Extensions::Clear(list.transform());
    EXPECT_EQ(list.transform().childCount(), 0);
    EXPECT_TRUE(cards[0]) << "still there until the frame ends";
    // Added between the clearing and the destruction: it must survive the end of the frame, which
    // shows that just the detached children are destroyed.
    engine::GameObject::Create("NewItem", &list.transform());
    EXPECT_EQ(list.transform().childCount(), 1);
    engine.Step(1.0f / 60.0f);
    for (auto& card : cards) EXPECT_FALSE(card);
    EXPECT_EQ(list.transform().childCount(), 1);
}

TEST(Extensions, ClearEmptiesAnEvent) {
    engine::Event<int> changed;
    int calls = 0;
    changed.Subscribe([&](int) { ++calls; });
    // Two subscribers, so clearing has to drop more than one.
    changed.Subscribe([&](int) { ++calls; });
    Utils::Extensions::Clear(changed);
    changed.Raise(1);
    EXPECT_EQ(calls, 0);
}

} // namespace
