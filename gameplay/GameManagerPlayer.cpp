// The avatar's steering by touch and the camera's blend from the start view to the play view.
#include "gameplay/GameManager.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/Log.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"

namespace {
// Turns touches into sideways steps of the avatar and blends the camera from the start view to the
// play view. PutCameraInStartView places the camera and stores that pose as the start of the
// blend; the first accepted press in UpdatePlayer ends the wait and sets the blend going.
// MoveCamera advances cameraCurrentLerpTime by one frame per call, so it has to be called again
// until it returns false. Dragging steers only once tutorialEnd is set.
constexpr float kStartViewPitch = 6.1f;

// Direction turns along the arc, length changes linearly.
glm::vec3 SlerpVector(const glm::vec3& a, const glm::vec3& b, float f) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    // A vector of almost no length has no direction to turn, and dividing by its length would blow
    // up.
    if (la < 1e-6f || lb < 1e-6f) return glm::mix(a, b, f);
    const glm::vec3 da = a / la;
    const glm::vec3 db = b / lb;
    // Rounding can push the dot product just past 1, where acos returns NaN.
    const float cosAngle = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    glm::vec3 dir;
    // For nearly equal directions sin(angle) is close to 0 and can't be divided by, so a plain mix
    // is used.
    if (angle < 1e-5f) {
        dir = glm::normalize(glm::mix(da, db, f));
    } else {
        const float s = std::sin(angle);
        // At 90 degrees and f = 0.5 both weights are about 0.707, which keeps the direction at
        // length 1.
        dir = da * (std::sin((1.0f - f) * angle) / s) + db * (std::sin(f * angle) / s);
    }
    return dir * glm::mix(la, lb, f);
}
} // namespace

void GameManager::PutCameraInStartView() {
    if (MainCamera) {
        engine::Transform& cam = MainCamera->transform();
        cam.SetPosition(cameraTutorialMode);
        cam.SetRotation(engine::EulerToQuat({kStartViewPitch, 0.0f, 0.0f}));
    }
    if (tutorialPanel) tutorialPanel->SetActive(true);
    if (MainCamera) {
        // Stored after the camera has been placed; taken earlier, the blend would start from the
        // old pose.
        initialCameraPosition = MainCamera->transform().position();
        initialCameraRotation = MainCamera->transform().rotation();
    }
}

void GameManager::UpdatePlayer() {
    // A pause blocks input unless the level is waiting for its first press.
    if (gamePaused && !tutorialMode) return;
    const glm::vec3 pointer = engine::Input::mousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        // A press on a button or slider belongs to that control, not to the avatar.
        if (pointer.y < 0.6f * static_cast<float>(engine::Screen::height()) &&
            !engine::ui::EventSystem::IsPointerTaken()) {
            Log::Debug(TAG, "Moving mouse to pos: {0}", pointer.x);
            // Set only by an accepted press. On a screen 1000 high, one at y = 700 is ignored, and
            // holding it doesn't steer either.
            isMoving = true;
            touchPoint = pointer;
            if (tutorialMode) {
                if (tutorialPanel) tutorialPanel->SetActive(false);
                if (BladeShopButton) BladeShopButton->gameObject().SetActive(false);
                gamePaused = false;
                tutorialMode = false;
                cameraCurrentLerpTime = 0.0f;
                MoveCamera(cameraGameMode.x, cameraGameMode.y, cameraGameMode.z, cameraGameAngle);
            }
        }
    } else if (engine::Input::GetMouseButton(0)) {
        if (isMoving && tutorialEnd && MainCamera && player) {
            // Under a perspective view the same drag spans more world distance at a greater depth,
            // so a larger moveVelocity makes the avatar move further.
            const float depth =
                glm::distance(player->transform().position(), MainCamera->transform().position()) * moveVelocity;
            const float a = MainCamera->ScreenToWorldPoint({pointer.x, pointer.y, depth}).x;
            const float b = MainCamera->ScreenToWorldPoint({touchPoint.x, touchPoint.y, depth}).x;
            // touchPoint stays put below the threshold, so slow drags add up: two frames of 0.006
            // give 0.012 and move the avatar on the second.
            if (std::abs(a - b) > 0.01f) {
                MovePlayer(a - b);
                touchPoint = {pointer.x, pointer.y, depth};
            }
        }
    } else if (engine::Input::GetMouseButtonUp(0)) {
        isMoving = false;
    }
}

void GameManager::MovePlayer(float diff) {
    if (!player) return;
    engine::Transform& t = player->transform();
    glm::vec3 p = t.position();
    // Keeps the avatar on the track: from 1.5, a step of 0.6 ends at 1.8.
    p.x = std::clamp(p.x + diff, -1.8f, 1.8f);
    t.SetPosition(p);
}

bool GameManager::MoveCamera(float x, float y, float z, float angle) {
    if (!MainCamera) return false;
    engine::Transform& cam = MainCamera->transform();
    cameraCurrentLerpTime = std::clamp(cameraCurrentLerpTime + engine::Time::deltaTime(), 0.0f, cameraLerpTime);
    // With cameraLerpTime at 2, half a second gives f = 0.25. A time of 0 jumps straight to the
    // end.
    const float f = cameraLerpTime > 0.0f ? cameraCurrentLerpTime / cameraLerpTime : 1.0f;
    bool moving = false;
    const glm::vec3 goal(x, y, z);
    if (glm::distance(cam.position(), goal) > 0.1f) {
        cam.SetPosition(SlerpVector(initialCameraPosition, cameraGameMode, f));
        moving = true;
    }
    const glm::quat q = engine::EulerToQuat({angle, 0.0f, 0.0f});
    // The goal turns about x alone, so comparing that one component is enough to tell whether the
    // pitch has arrived.
    if (std::abs(cam.rotation().x - q.x) > 0.001f) {
        cam.SetRotation(glm::slerp(initialCameraRotation, q, f));
        return true;
    }
    return moving;
}
