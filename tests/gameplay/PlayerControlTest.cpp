/*
 * Drives the level's touch control with simulated presses and pointer moves, then reads back what
 * the game holds: the start view, the camera blend, the avatar's place and its animator states. A
 * press in the right area only begins the blend; steering and the track's motion wait until
 * tutorialEnd turns true, so tests of either step frames past that point first. Press takes
 * fractions of the screen, while PointerMove takes pixels of a 1080 by 1920 one.
 */
#include "LevelFixture.h"

using namespace gameplaytest;

namespace {

class PlayerControlTest : public LevelFixture {};

TEST_F(PlayerControlTest, OnlyAPressInTheLowerSixtyPercentLeavesTheStartView) {
    GameManager& gm = Load({Note(96 * 20, 2)});
    // The limit itself lies outside the active area: 0.6 keeps the start view up, 0.59 takes it
    // down. The release in between makes the second touch a new press.
    Press(0.5f, 0.6f);
    EXPECT_TRUE(gm.tutorialMode);
    EXPECT_TRUE(gm.tutorialPanel->activeSelf());
    Release();
    Press(0.5f, 0.59f);
    EXPECT_FALSE(gm.tutorialMode);
    EXPECT_FALSE(gm.tutorialPanel->activeSelf());
    EXPECT_FALSE(gm.BladeShopButton->gameObject().activeSelf());
}

TEST_F(PlayerControlTest, TheCameraBlendsForASecondBeforeTheTrackRuns) {
    GameManager& gm = Load({Note(96 * 20, 2)});
    const float startZ = gm.trackZ();
    Press(0.5f, 0.3f);
    // Just under half of the one-second blend at 60 steps a second, so the camera's distance from
    // the origin should be near the mean of its two end distances.
    Steps(29);
    const glm::vec3 mid = gm.MainCamera->transform().position();
    EXPECT_FALSE(gm.tutorialEnd);
    EXPECT_FLOAT_EQ(gm.trackZ(), startZ) << "the track waits for the camera";
    const float halfLength = (glm::length(gm.cameraTutorialMode) + glm::length(gm.cameraGameMode)) / 2.0f;
    EXPECT_NEAR(glm::length(mid), halfLength, 0.3f) << "length changes linearly along the arc";
    // Together with the first 29 this passes the blend's end and leaves the track some frames to
    // run, towards smaller z.
    Steps(40);
    EXPECT_TRUE(gm.tutorialEnd);
    EXPECT_LT(glm::distance(gm.MainCamera->transform().position(), gm.cameraGameMode), 0.1f + 1e-3f);
    EXPECT_LT(gm.trackZ(), startZ);
}

TEST_F(PlayerControlTest, DraggingSteersOnlyAfterTheBlendAndStaysWithinReach) {
    GameManager& gm = Load({Note(96 * 40, 2)});
    Press(0.5f, 0.3f);
    engine::Input::PointerMove({0.9f * 1080, 0.3f * 1920});
    Steps(1);
    EXPECT_FLOAT_EQ(gm.player->transform().position().x, 0.0f) << "no steering during the blend";
    // The cap of 120 steps makes a blend that never ends fail at the steering check below instead
    // of hanging the test.
    for (int i = 0; i < 120 && !gm.tutorialEnd; ++i) Steps(1);
    engine::Input::PointerMove({0.95f * 1080, 0.3f * 1920});
    Steps(1);
    const float x = gm.player->transform().position().x;
    EXPECT_GT(x, 0.0f);
    for (int i = 0; i < 10; ++i) {
        // Ten moves take the pointer from 0.95 of the width down to 0.14, a sweep to the left that
        // must still end within reach.
        engine::Input::PointerMove({(0.95f - 0.09f * static_cast<float>(i)) * 1080, 0.3f * 1920});
        Steps(1);
    }
    EXPECT_GE(gm.player->transform().position().x, -1.8f);
    gm.MovePlayer(-100.0f);
    EXPECT_FLOAT_EQ(gm.player->transform().position().x, -1.8f);
    gm.MovePlayer(100.0f);
    EXPECT_FLOAT_EQ(gm.player->transform().position().x, 1.8f);
}

TEST_F(PlayerControlTest, SmallDragsAccumulateUntilTheyMoveTheAvatar) {
    GameManager& gm = Load({Note(96 * 40, 2)});
    StartRun(gm);
    const glm::vec3 start = gm.touchPoint;
    // Half a pixel is too little to move the avatar. The reference point has to stay behind as
    // well, or a slow drag made of such moves would never add up to a visible one.
    engine::Input::PointerMove({start.x + 0.5f, start.y});
    Steps(1);
    EXPECT_FLOAT_EQ(gm.player->transform().position().x, 0.0f);
    EXPECT_EQ(gm.touchPoint.x, start.x) << "the touch point waits too";
    engine::Input::PointerMove({start.x + 20.0f, start.y});
    Steps(1);
    EXPECT_GT(gm.player->transform().position().x, 0.01f);
}

TEST_F(PlayerControlTest, SwingsAlternateAndRunningDoesNotRestart) {
    GameManager& gm = Load({Note(96 * 40, 2)});
    engine::Animator* anim = gm.Ninja->GetComponentInChildren<engine::Animator>();
    ASSERT_NE(anim, nullptr);
    gm.Ninja->SwitchToState(PlayerState::ATTACK);
    EXPECT_EQ(anim->CurrentState(1), "Attack");
    gm.Ninja->SwitchToState(PlayerState::ATTACK);
    EXPECT_EQ(anim->CurrentState(1), "AttackInverse");
    int changes = 0;
    // Subscribed after the two swings, so the count covers the five run requests alone.
    anim->changed.Subscribe([&](const std::string&, int) { ++changes; });
    for (int i = 0; i < 5; ++i) gm.Ninja->SwitchToState(PlayerState::RUN);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(anim->GetBool("PlayerRun"));
}

} // namespace
