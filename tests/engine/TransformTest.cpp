/*
 * Checks world placement through parent chains, reparenting, Euler conversion and lookup by name,
 * and that kept world values are neither stale nor computed needlessly. Several tests change one
 * link of a chain and then read the links below it. MatchesWalk rebuilds the world values from the
 * local ones up to the root and compares them with what the transform returns, so an outdated
 * value shows as a difference. Reads between changes matter, since they fill the kept values that
 * the next change has to outdate.
 */
#include <functional>

#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    // Each component must differ by less than eps. A NaN compares false and therefore counts as a
    // failure.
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
    // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by (0,
    // 0, 10). The scale has to come before the turn and the move.
    EXPECT_TRUE(Near(cube.transform().position(), {2, 0, 10})) << "+Z turned 90 degrees about Y points to +X";
    // A direction stays at unit length even though the parent is scaled by 2.
    EXPECT_TRUE(Near(cube.transform().forward(), {1, 0, 0}));
    // This is the track's own origin in world space, so the local position derived from it must be
    // zero.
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

    // Passing true keeps the world placement, so the local one is derived anew. It becomes (2, 4,
    // 3), which turned 90 degrees about Z is (-4, 2, 3), and adding (5, 0, 0) gives (1, 2, 3).
    b.transform().SetParent(&a.transform(), true);
    EXPECT_TRUE(Near(b.transform().position(), {1, 2, 3}));
    EXPECT_EQ(a.transform().childCount(), 1);

    auto& c = GameObject::Create("c");
    c.transform().SetLocalPosition({1, 0, 0});
    // Passing false keeps the local values, so the child moves in the world: (1, 0, 0) turned
    // about Z is (0, 1, 0), and the parent's offset makes it (5, 1, 0).
    c.transform().SetParent(&a.transform(), false);
    EXPECT_TRUE(Near(c.transform().localPosition(), {1, 0, 0}));
    EXPECT_TRUE(Near(c.transform().position(), {5, 1, 0}));

    // Detaching keeps the world placement; with the local values kept instead, c would jump back
    // to (1, 0, 0).
    a.transform().DetachChildren();
    EXPECT_EQ(a.transform().childCount(), 0);
    EXPECT_TRUE(Near(c.transform().position(), {5, 1, 0}));
}

TEST_F(TransformTest, ParentingUnderADescendantIsRefused) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b", &a.transform());
    // Accepting this would close a loop of parents, and any walk up the chain would never end. The
    // refusal leaves both links as they were.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 45}, {80, 100, 200}};
    for (const auto& e : cases) {
        const glm::quat q = EulerToQuat(e);
        // Different angle triples can describe the same rotation, so the effect on a vector is
        // compared rather than the angles. The components 1, 2 and 3 are all different, so swapped
        // axes would show.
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
    // The item's own active flag was never cleared, so leaving the hidden parent is enough to make
    // it active again.
    item.transform().SetParent(nullptr);
    EXPECT_TRUE(item.activeInHierarchy());
}

// The world placement walked up the chain from the local values, as the kept one must equal.
glm::mat4 WalkedMatrix(const Transform& t) {
    // The parent's matrix stands on the left, so a point passes through the local matrix first.
    // The recursion ends at the root, whose world matrix is its local one.
    return t.parent() ? WalkedMatrix(*t.parent()) * t.localMatrix() : t.localMatrix();
}
glm::quat WalkedRotation(const Transform& t) {
    return t.parent() ? WalkedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

::testing::AssertionResult MatchesWalk(const Transform& t) {
    const glm::mat4 walked = WalkedMatrix(t);
    const glm::vec3 position = t.parent() ? glm::vec3(WalkedMatrix(*t.parent()) * glm::vec4(t.localPosition(), 1.0f))
                                          : t.localPosition();
    const glm::mat4 kept = t.localToWorldMatrix();
    for (int c = 0; c < 4; ++c) {
        // Compared exactly, without a tolerance. The walk must therefore multiply in the same
        // order as the transform does, or rounding alone could fail it.
        if (kept[c] != walked[c]) return ::testing::AssertionFailure() << "world matrix column " << c << " differs";
    }
    if (t.position() != position) return ::testing::AssertionFailure() << "position " << Near(t.position(), position).message();
    if (t.rotation() != WalkedRotation(t)) return ::testing::AssertionFailure() << "rotation differs";
    // Going to world space and back gathers rounding from both matrices, hence the wider tolerance
    // of 1e-3.
    if (!Near(t.InverseTransformPoint(t.TransformPoint({1, 2, 3})), {1, 2, 3}, 1e-3f))
        return ::testing::AssertionFailure() << "world-to-local is not the inverse of the world matrix";
    return ::testing::AssertionSuccess();
}

// A track, a lane under it, a slot under that and a cube in the slot; each change of the table
// is made to one link, then every link is read and must equal a walk up the chain.
TEST_F(TransformTest, EveryChangeAlongTheChainReachesTheDeepestChild) {
    auto& track = GameObject::Create("track");
    auto& lane = GameObject::Create("lane", &track.transform());
    auto& slot = GameObject::Create("slot", &lane.transform());
    auto& cube = GameObject::Create("cube", &slot.transform());
    Transform* chain[] = {&track.transform(), &lane.transform(), &slot.transform(), &cube.transform()};
    lane.transform().SetLocalPosition({1, 0, 0});
    slot.transform().SetLocalPosition({0, 0, 2});
    cube.transform().SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(Near(cube.transform().position(), {1, 1, 2}));

    struct Change {
        const char* what;
        // Index into chain, from 0 for the track to 3 for the cube.
        int link;
        std::function<void(Transform&)> make;
    };
    // The changes add up: each row starts from the placement the rows before it left. They mix
    // local and world setters because both must outdate everything below the changed link.
    const Change changes[] = {
        {"track moved", 0, [](Transform& t) { t.SetLocalPosition({0, 0, 10}); }},
        {"lane turned", 1, [](Transform& t) { t.SetLocalEulerAngles({0, 90, 0}); }},
        {"slot scaled", 2, [](Transform& t) { t.SetLocalScale({2, 2, 2}); }},
        {"lane turned by a quaternion", 1, [](Transform& t) { t.SetLocalRotation(EulerToQuat({30, 0, 0})); }},
        {"slot placed in the world", 2, [](Transform& t) { t.SetPosition({4, 5, 6}); }},
        {"slot turned in the world", 2, [](Transform& t) { t.SetRotation(EulerToQuat({0, 0, 45})); }},
        {"lane translated", 1, [](Transform& t) { t.Translate({0, 0, 1}); }},
        {"track rotated in the world", 0, [](Transform& t) { t.Rotate({0, 10, 0}, Space::World); }},
        {"slot rotated in itself", 2, [](Transform& t) { t.Rotate({5, 0, 0}); }},
        {"cube given world angles", 3, [](Transform& t) { t.SetEulerAngles({0, 180, 0}); }},
        {"track moved again", 0, [](Transform& t) { t.SetLocalPosition({0, -3, 0}); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const glm::vec3 cubeBefore = cube.transform().position();
        change.make(*chain[change.link]);
        // Reading every link also refills its kept values, so the next change meets a chain that
        // is fully up to date.
        for (Transform* link : chain) EXPECT_TRUE(MatchesWalk(*link)) << link->gameObject().name();
        // Turning the cube itself leaves its position alone, so link 3 is left out. For the slot,
        // the cube's offset of (0, 1, 0) is what makes a turn visible as movement.
        if (change.link < 3) {
            EXPECT_FALSE(Near(cube.transform().position(), cubeBefore)) << "the cube did not follow";
        }
    }
}

TEST_F(TransformTest, ReparentingMovesOrKeepsTheWholeSubtree) {
    auto& left = GameObject::Create("left");
    left.transform().SetLocalPosition({-5, 0, 0});
    auto& right = GameObject::Create("right");
    right.transform().SetLocalPosition({5, 0, 0});
    right.transform().SetLocalEulerAngles({0, 90, 0});
    auto& blade = GameObject::Create("blade", &left.transform());
    auto& tip = GameObject::Create("tip", &blade.transform());
    tip.transform().SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(tip.transform().position(), {-5, 0, 1}));

    blade.transform().SetParent(&right.transform(), true);
    // Only the blade was reparented. The tip must stay in place through its unchanged local offset
    // from the blade.
    EXPECT_TRUE(Near(tip.transform().position(), {-5, 0, 1})) << "kept in place";
    EXPECT_TRUE(MatchesWalk(tip.transform()));

    blade.transform().SetParent(&left.transform(), true); // back where it started, its local values zero again
    blade.transform().SetParent(&right.transform(), false);
    // The tip's offset (0, 0, 1) turned 90 degrees about Y is (1, 0, 0), and the right object's
    // (5, 0, 0) brings it to (6, 0, 0).
    EXPECT_TRUE(Near(tip.transform().position(), {6, 0, 0})) << "carried by the turned parent";
    EXPECT_TRUE(MatchesWalk(tip.transform()));

    right.transform().SetLocalPosition({0, 0, 0});
    EXPECT_TRUE(Near(tip.transform().position(), {1, 0, 0}));
    blade.transform().SetParent(nullptr, false);
    EXPECT_TRUE(Near(tip.transform().position(), {0, 0, 1})) << "at the root, the local values are the world ones";
    EXPECT_TRUE(MatchesWalk(tip.transform()));
}

TEST_F(TransformTest, UnchangedPlacementsAreComputedOnceAndOnlyTheMovedSubtreeAgain) {
    auto& track = GameObject::Create("track");
    auto& lane = GameObject::Create("lane", &track.transform());
    auto& cube = GameObject::Create("cube", &lane.transform());
    auto& gem = GameObject::Create("gem", &track.transform());
    cube.transform().SetLocalPosition({0, 1, 0});
    (void)gem.transform().position();
    auto readCube = [&] {
        (void)cube.transform().position();
        (void)cube.transform().rotation();
        (void)cube.transform().lossyScale();
        (void)cube.transform().localToWorldMatrix();
        (void)cube.transform().worldToLocalMatrix();
    };
    // The first read does the computing, so it has to happen before the counter is sampled.
    readCube();

    // The counter is static and keeps counting across objects, so only differences from a sampled
    // start are meaningful.
    long before = Transform::WorldRecomputes();
    for (int i = 0; i < 100; ++i) {
        readCube();
        (void)gem.transform().position();
    }
    EXPECT_EQ(Transform::WorldRecomputes() - before, 0);

    before = Transform::WorldRecomputes();
    // Setting a local value computes nothing; the work is left to the next read of something under
    // the lane.
    lane.transform().SetLocalPosition({0, 0, 3});
    (void)gem.transform().position();
    EXPECT_EQ(Transform::WorldRecomputes() - before, 0) << "the gem is not under the lane";
    // The first of the ten reads does both computations and the other nine reuse the result. The
    // track did not move, so its matrix is not computed again.
    for (int i = 0; i < 10; ++i) (void)cube.transform().position();
    EXPECT_EQ(Transform::WorldRecomputes() - before, 2) << "the lane's matrix and the cube's position, once each";
    EXPECT_TRUE(Near(cube.transform().position(), {0, 1, 3}));
}

// Only one world value read between two turns of the root: each read must see the latest turn.
TEST_F(TransformTest, ASingleWorldValueReadFollowsEveryTurnOfTheRoot) {
    auto& track = GameObject::Create("track");
    auto& hull = GameObject::Create("hull", &track.transform());
    hull.transform().SetLocalPosition({0, 0, 1});
    // Each pass refreshes just the value it reads, and the hull's other kept values may stay
    // stale. If a change stopped at a child because something there was already stale, the second
    // pass would return the old direction, which is why one turn is not enough.
    for (const float yaw : {90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(yaw);
        track.transform().SetLocalEulerAngles({0, yaw, 0});
        EXPECT_TRUE(Near(hull.transform().forward(), glm::vec3(EulerToQuat({0, yaw, 0}) * glm::vec3(0, 0, 1))));
    }
    for (const float size : {2.0f, 3.0f}) {
        track.transform().SetLocalScale(glm::vec3(size));
        EXPECT_TRUE(Near(hull.transform().lossyScale(), glm::vec3(size)));
    }
    for (const float z : {5.0f, 7.0f}) {
        track.transform().SetLocalPosition({0, 0, z});
        // The turn of 270 degrees and the scale of 3 from the loops above still apply. For z = 5
        // the point (0, 0, 1) becomes (-3, 0, 0) and then (-3, 0, 5).
        EXPECT_TRUE(Near(hull.transform().position(), track.transform().TransformPoint({0, 0, 1})));
    }
}

TEST_F(TransformTest, FindByNameAndPath) {
    auto& root = GameObject::Create("Canvas");
    auto& panel = GameObject::Create("Panel", &root.transform());
    auto& label = GameObject::Create("Label", &panel.transform());
    EXPECT_EQ(root.transform().Find("Panel"), &panel.transform());
    EXPECT_EQ(root.transform().Find("Panel/Label"), &label.transform());
    // A bare name matches direct children only; a deeper object needs its path with slashes.
    EXPECT_EQ(root.transform().Find("Label"), nullptr);
}

} // namespace
