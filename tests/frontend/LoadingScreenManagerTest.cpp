/*
 * Steps a loading overlay through fixed frames and reads the spinner's angle back, which shows a
 * turn of 200 degrees a second: 0.3 s gives 60, and 0.25 s more gives 110.
 */
#include "frontend/LoadingScreenManager.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace {

// The spinner's turn about the screen's z axis, in degrees within (-180, 180].
float SpinnerAngle(const engine::Transform& spinner) {
    // Turning the x axis and measuring where it points gives the angle without reading the
    // quaternion's parts.
    const glm::vec3 right = spinner.rotation() * glm::vec3(1, 0, 0);
    return glm::degrees(std::atan2(right.y, right.x));
}

TEST(LoadingScreenManager, TheSpinnerTurnsOnUnscaledTimeWhileTheOverlayIsOn) {
    engine::Engine engine;
    auto& overlay = engine.CreateObject("LoadingScreen");
    auto& spinner = engine.CreateObject("Progress", &overlay.transform());
    auto& loading = overlay.AddComponent<LoadingScreenManager>();
    loading.Progress = &spinner.transform();
    engine::Time::SetTimeScale(0.0f); // the game is paused: the spinner still turns
    for (int frame = 0; frame < 3; ++frame) engine.Step(0.1f);
    EXPECT_NEAR(SpinnerAngle(spinner.transform()), 60.0f, 0.01f);

    // The 0.1 s spent switched off must not be made up later, or the last angle would be 130.
    overlay.SetActive(false);
    engine.Step(0.1f);
    EXPECT_NEAR(SpinnerAngle(spinner.transform()), 60.0f, 0.01f);
    overlay.SetActive(true);
    engine.Step(0.25f);
    EXPECT_NEAR(SpinnerAngle(spinner.transform()), 110.0f, 0.01f);
}

} // namespace
