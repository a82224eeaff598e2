/*
 * Moves a body's object by its velocities once per fixed step, through the transform's world
 * position and rotation.
 */
#include "engine/physics/RigidBody.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine::physics {

namespace {
// A mass of 1e-6 or less yields 0, so impulses leave such a body's velocities unchanged.
float InverseMass(float mass) { return mass > 1e-6f ? 1.0f / mass : 0.0f; }
} // namespace

void RigidBody::AddForce(const glm::vec3& impulse) { velocity += impulse * InverseMass(mass); }

void RigidBody::AddTorque(const glm::vec3& impulse) { angularVelocity += impulse * InverseMass(mass); }

void RigidBody::FixedUpdate() { Integrate(Time::fixedDeltaTime()); }

void RigidBody::Integrate(float seconds) {
    if (isKinematic || seconds <= 0.0f) return;
    // Velocity changes before position: from rest, a 0.02 s step gives -0.1962 and moves the body
    // by -0.003924.
    if (useGravity) velocity += kGravity * seconds;
    Transform& t = transform();
    t.SetPosition(t.position() + velocity * seconds);
    const float speed = glm::length(angularVelocity);
    // The threshold avoids dividing by a zero length when finding the axis.
    if (speed > 1e-6f) t.SetRotation(glm::angleAxis(speed * seconds, angularVelocity / speed) * t.rotation());
}

} // namespace engine::physics
