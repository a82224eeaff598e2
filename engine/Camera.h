#pragma once
// A perspective camera. Screen points are pixels from the bottom-left corner; a screen point's
// z is the distance in front of the camera along its forward axis.
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine {

class Camera : public Cloneable<Camera> {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.1f, 0.1f, 0.15f, 1.0f};

    // The first active camera on an object tagged "MainCamera", else the first active camera.
    static Camera* main();

    float aspect() const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
};

} // namespace engine
