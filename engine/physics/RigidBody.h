#pragma once
// A body that falls and tumbles: what the slice fragments fly on. No collisions; the body
// moves its object's world placement each fixed step (0.02 s of game time by default).
//
// AddForce and AddTorque are impulses: they change the velocity and angular velocity at once
// by impulse / mass (the body's inertia is that of a unit sphere of its mass).
#include <glm/glm.hpp>

#include "engine/Component.h"

namespace engine::physics {

class RigidBody : public Cloneable<RigidBody> {
public:
    static constexpr glm::vec3 kGravity{0.0f, -9.81f, 0.0f};

    glm::vec3 velocity{0.0f}; // world units per second
    glm::vec3 angularVelocity{0.0f}; // radians per second about the world axes
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false; // true: the body does not move its object

    void AddForce(const glm::vec3& impulse);
    void AddTorque(const glm::vec3& impulse);
    void FixedUpdate() override;
    // Advances the body by `seconds`, as one fixed step does.
    void Integrate(float seconds);
};

} // namespace engine::physics
