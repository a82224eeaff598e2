/*
 * Chooses the camera to view through and converts between pixels, world points and GL matrices.
 * Everything is computed on each call from the transform, the field of view and the screen size,
 * so changes to them take effect at once. The two point conversions undo each other for points in
 * front of the camera and must be changed together.
 */
#include "engine/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/Screen.h"

namespace engine {

Camera* Camera::main() {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    // Fallback: the first active camera seen, used only if the loop finds no active one with the
    // tag.
    Camera* any = nullptr;
    for (Camera* camera : engine->FindObjectsOfType<Camera>()) {
        if (!camera->isActiveAndEnabled()) continue;
        if (camera->gameObject().CompareTag("MainCamera")) return camera;
        if (!any) any = camera;
    }
    return any;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    // Half the height of the visible area at distance z: 60 degrees and z = 10 give tan(30°) * 10,
    // about 5.77. Pixels are then mapped to -1..1, so x = 1440 on a width of 1920 becomes 0.5,
    // halfway from the centre to the right edge.
    const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * screen.z;
    const float ndcX = 2.0f * screen.x / static_cast<float>(Screen::width()) - 1.0f;
    const float ndcY = 2.0f * screen.y / static_cast<float>(Screen::height()) - 1.0f;
    const Transform& t = transform();
    return t.position() + t.right() * (ndcX * halfHeight * aspect()) + t.up() * (ndcY * halfHeight) +
           t.forward() * screen.z;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Transform& t = transform();
    const glm::vec3 d = world - t.position();
    const float depth = glm::dot(d, t.forward());
    const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * depth;
    // A point level with the camera has no projection and would divide by nearly zero. Points
    // behind it do pass, with mirrored x and y, and are recognised by their negative z.
    if (std::abs(halfHeight) < 1e-6f) return {0.0f, 0.0f, depth};
    const float ndcX = glm::dot(d, t.right()) / (halfHeight * aspect());
    const float ndcY = glm::dot(d, t.up()) / halfHeight;
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(Screen::width()),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(Screen::height()), depth};
}

glm::mat4 Camera::viewMatrix() const {
    // The game's axes have +Z forward; GL looks down -Z, so flip Z after the inverse placement.
    const Transform& t = transform();
    // Built from position and rotation only, so the scale of the object or its parents doesn't
    // distort the view. A point 5 units ahead ends up at z = -5.
    glm::mat4 placement = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(placement);
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

} // namespace engine
