#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                         << "," << b.z << ")";
}

class TransformTest : public EngineTest {};

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
    auto& track = GameObject::Create("track");
    track.transform().SetLocalPosition({0, 0, 10});
    track.transform().SetLocalScale(glm::vec3(2.0f));
    track.transform().SetLocalEulerAngles({0, 90, 0});
    auto& cube = GameObject::Create("cube", &track.transform());
    cube.transform().SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(cube.transform().position(), {2, 0, 10})) << "+Z turned 90 degrees about Y points to +X";
    EXPECT_TRUE(Near(cube.transform().forward(), {1, 0, 0}));
    cube.transform().SetPosition({0, 0, 10});
    EXPECT_TRUE(Near(cube.transform().localPosition(), {0, 0, 0}));
    EXPECT_TRUE(Near(track.transform().InverseTransformPoint({2, 0, 10}), {0, 0, 1}));
}

TEST_F(TransformTest, ReparentingKeepsOrResetsTheWorldPlacement) {
    auto& a = GameObject::Create("a");
    a.transform().SetLocalPosition({5, 0, 0});
    a.transform().SetLocalEulerAngles({0, 0, 90});
    auto& b = GameObject::Create("b");
    b.transform().SetLocalPosition({1, 2, 3});

    b.transform().SetParent(&a.transform(), true);
    EXPECT_TRUE(Near(b.transform().position(), {1, 2, 3}));
    EXPECT_EQ(a.transform().childCount(), 1);

    auto& c = GameObject::Create("c");
    c.transform().SetLocalPosition({1, 0, 0});
    c.transform().SetParent(&a.transform(), false);
    EXPECT_TRUE(Near(c.transform().localPosition(), {1, 0, 0}));
    EXPECT_TRUE(Near(c.transform().position(), {5, 1, 0}));

    a.transform().DetachChildren();
    EXPECT_EQ(a.transform().childCount(), 0);
    EXPECT_TRUE(Near(c.transform().position(), {5, 1, 0}));
}

TEST_F(TransformTest, ParentingUnderADescendantIsRefused) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b", &a.transform());
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 45}, {80, 100, 200}};
    for (const auto& e : cases) {
        const glm::quat q = EulerToQuat(e);
        EXPECT_TRUE(Near(glm::vec3(glm::mat4_cast(EulerToQuat(QuatToEuler(q))) * glm::vec4(1, 2, 3, 0)),
                         glm::vec3(glm::mat4_cast(q) * glm::vec4(1, 2, 3, 0))));
    }
    EXPECT_TRUE(Near(QuatToEuler(EulerToQuat({10, 20, 30})), {10, 20, 30}));
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDisablesTheChild) {
    auto& hidden = GameObject::Create("hidden");
    hidden.SetActive(false);
    auto& item = GameObject::Create("item");
    item.transform().SetParent(&hidden.transform());
    EXPECT_FALSE(item.activeInHierarchy());
    item.transform().SetParent(nullptr);
    EXPECT_TRUE(item.activeInHierarchy());
}

TEST_F(TransformTest, FindByNameAndPath) {
    auto& root = GameObject::Create("Canvas");
    auto& panel = GameObject::Create("Panel", &root.transform());
    auto& label = GameObject::Create("Label", &panel.transform());
    EXPECT_EQ(root.transform().Find("Panel"), &panel.transform());
    EXPECT_EQ(root.transform().Find("Panel/Label"), &label.transform());
    EXPECT_EQ(root.transform().Find("Label"), nullptr);
}

} // namespace
