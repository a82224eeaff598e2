#include "gameplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/UiLookup.h"
#include "gameplay/GameManager.h"

namespace {
constexpr float kTouchHeight = 0.3f; // fraction of the screen height, inside the steering zone
constexpr float kMaxLateralSpeed = 30.0f; // world units per second the bot moves the avatar
constexpr float kCubeBlock = 1.3f; // a target's width at the default block scale
constexpr float kBombMargin = 0.2f;
constexpr float kRowSpread = 0.05f; // cubes closer than this along the track form one row
} // namespace

float AutoPlayer::DesiredX(const GameManager& manager, float avatarX, float avatarZ) const {
    const auto& targets = manager.targets();
    const float reach = (manager.playerPhxScale + kCubeBlock) / 2.0f;
    for (std::size_t i = static_cast<std::size_t>(std::max(manager._head, 0)); i < targets.size(); ++i) {
        const auto& target = targets[i];
        if (target.cacthed || target.type != GameManager::TAGS::Cube) continue;
        const float z = target.position.z + manager.trackZ();
        if (z < avatarZ - reach) continue;
        // The row: every cube at this z. Aim at the middle when all of it is within reach.
        float lo = target.position.x;
        float hi = target.position.x;
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const auto& other = targets[j];
            if (std::abs(other.position.z - target.position.z) > kRowSpread) break;
            if (other.cacthed || other.type != GameManager::TAGS::Cube) continue;
            lo = std::min(lo, other.position.x);
            hi = std::max(hi, other.position.x);
        }
        if (hi - lo < 2.0f * reach * 0.9f) return std::clamp((lo + hi) / 2.0f, -1.8f, 1.8f);
        const float nearest = std::abs(lo - avatarX) < std::abs(hi - avatarX) ? lo : hi;
        return std::clamp(nearest, -1.8f, 1.8f);
    }
    return avatarX;
}

float AutoPlayer::AvoidBombs(const GameManager& manager, float avatarX, float avatarZ, float desired) const {
    const auto& targets = manager.targets();
    const float clearance = (manager.armPhxScale + kCubeBlock) / 2.0f + kBombMargin;
    const float lookAhead = std::max(3.0f, manager.gameSpeed * 0.2f);
    float result = desired;
    for (std::size_t i = static_cast<std::size_t>(std::max(manager._head, 0)); i < targets.size(); ++i) {
        const auto& target = targets[i];
        const float z = target.position.z + manager.trackZ();
        if (z > avatarZ + lookAhead) break;
        if (target.cacthed || target.type != GameManager::TAGS::Bomb || z < avatarZ - clearance) continue;
        const float lo = target.position.x - clearance;
        const float hi = target.position.x + clearance;
        if (avatarX > lo && avatarX < hi) {
            // Already in a bomb's lane: leave it by the nearer side, toward the goal if a tie.
            result = (avatarX - lo < hi - avatarX) ? lo : hi;
            if (result < -1.8f) result = hi;
            if (result > 1.8f) result = lo;
            return result;
        }
        // Don't cross a bomb that is about to arrive.
        if (avatarX <= lo && result > lo) result = lo;
        if (avatarX >= hi && result < hi) result = hi;
    }
    return result;
}

void AutoPlayer::Feed(const GameManager& manager) {
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    const glm::vec2 home(width * 0.5f, height * kTouchHeight);

    if (manager.songLoading() || manager.refused()) return;
    if (declining_ || manager.reviveOffered()) {
        if (held_) {
            engine::Input::PointerUp(pointer_);
            held_ = false;
        } else {
            Decline();
        }
        return;
    }
    if (held_ && manager.tutorialMode) {
        // The touch went unheard (the level was still waiting for its song): touch again.
        engine::Input::PointerUp(pointer_);
        held_ = false;
        return;
    }
    if (!held_) {
        if (manager.gameEnd) return;
        pointer_ = home;
        engine::Input::PointerDown(pointer_);
        held_ = true;
        reGrip_ = false;
        return;
    }
    if (reGrip_ || manager.gameEnd) {
        engine::Input::PointerUp(pointer_);
        held_ = false;
        return;
    }
    if (!manager.tutorialEnd || !manager.player || !manager.MainCamera) return;

    const glm::vec3 avatar = manager.player->transform().position();
    float goal = AvoidBombs(manager, avatar.x, avatar.z, DesiredX(manager, avatar.x, avatar.z));
    const float maxStep = kMaxLateralSpeed * std::max(engine::Time::deltaTime(), 1e-4f);
    const float dx = std::clamp(goal - avatar.x, -maxStep, maxStep);
    if (std::abs(dx) < 0.02f) return;

    // The steering projects the drag at the avatar's distance times the sensitivity.
    const engine::Camera& camera = *manager.MainCamera;
    const float depth =
        glm::distance(avatar, camera.transform().position()) * manager.moveVelocity;
    const float halfWidth = std::tan(glm::radians(camera.fieldOfView) * 0.5f) * depth * camera.aspect();
    const float pixels = dx * width / (2.0f * halfWidth);
    const float next = pointer_.x + pixels;
    if (next < 0.0f || next > width) {
        reGrip_ = true;
        return;
    }
    pointer_.x = next;
    engine::Input::PointerMove(pointer_);
}

bool AutoPlayer::Decline() {
    if (declining_) {
        engine::Input::PointerUp(pointer_);
        declining_ = false;
        return true;
    }
    const engine::ui::ControlLookup found = engine::ui::FindControl("NoThxBtn");
    if (!found.control) return false; // still counting down
    pointer_ = found.centre();
    engine::Input::PointerDown(pointer_);
    declining_ = true;
    return true;
}
