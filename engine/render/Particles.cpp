/*
 * Spawns, moves and ages particles on the CPU, one emitter at a time. Simulate compares the
 * neighbouring ParticleSystem's play count, clock and playing flag with what it saw last, and from
 * the differences decides when to clear, burst or keep emitting. New particles pass through Emit,
 * which checks the limits, and then Spawn, which draws their random start values. One count of
 * living particles is shared by all emitters, and each change to an emitter's particle list must
 * be matched in it.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/RenderSettings.h"

namespace engine::render {
namespace {
// Spawn adds to it; Simulate and ClearParticles subtract. A plain int without a lock, so emitters
// have to be simulated on one thread.
int g_alive = 0;

// Expects a unit vector. X replaces Y when `v` is nearly vertical, because the cross product of
// parallel vectors is zero and can't be normalized.
glm::vec3 AnyPerpendicular(const glm::vec3& v) {
    const glm::vec3 axis = std::abs(v.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(v, axis));
}
} // namespace

int ParticleEmitter::totalAlive() { return g_alive; }

// Copies the settings only; particles, generator state and the system lookup start afresh. A new
// setting must be added to this list or copies will lose it. The shifted seed gives the copy
// another random sequence than its source.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : Cloneable<ParticleEmitter>(other), maxParticles(other.maxParticles), burst(other.burst), rate(other.rate),
      playWithoutSystem(other.playWithoutSystem), lifetime(other.lifetime), lifetimeJitter(other.lifetimeJitter),
      speed(other.speed), speedJitter(other.speedJitter), direction(other.direction),
      spreadDegrees(other.spreadDegrees), shape(other.shape), shapeSize(other.shapeSize), gravity(other.gravity),
      drag(other.drag), startSize(other.startSize), endSize(other.endSize), sizeJitter(other.sizeJitter),
      spinDegrees(other.spinDegrees), startColor(other.startColor), endColor(other.endColor),
      worldSpace(other.worldSpace), postProcessing(other.postProcessing), material(other.material),
      seed(other.seed + 0x632be5abu) {}

// Hands back this emitter's share of the common count if it dies with particles alive.
ParticleEmitter::~ParticleEmitter() { OnDisable(); }

void ParticleEmitter::OnEnable() {
    ListAdd(Lists().particles, this);
    // Xorshift never leaves zero, so a zero seed becomes 1. Enabling again carries on with the old
    // sequence.
    if (rng_ == 0) rng_ = seed ? seed : 1u;
    particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
    // Looked up once; a ParticleSystem added after the first enable goes unnoticed.
    if (!systemLooked_) {
        system_ = GetComponent<ParticleSystem>();
        systemLooked_ = true;
    }
    // Takes the present state as the baseline, so plays from before the enable don't fire a burst.
    if (ParticleSystem* system = system_.Get()) {
        seenPlayCount_ = system->playCount();
        seenTime_ = system->time();
        seenPlaying_ = system->isPlaying();
    }
}

void ParticleEmitter::OnDisable() {
    ListRemove(Lists().particles, this);
    ClearParticles();
}

void ParticleEmitter::ClearParticles() {
    g_alive -= static_cast<int>(particles_.size());
    particles_.clear();
    emitDebt_ = 0.0f;
}

float ParticleEmitter::Random01() {
    // xorshift32: small, fast and ours alone.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, which keeps the result below 1: 0x80000000 gives
    // 8388608 / 16777216 = 0.5.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Checks no limit itself; Emit does that before each call.
void ParticleEmitter::Spawn() {
    Particle p;
    glm::vec3 local(0.0f);
    switch (shape) {
    case EmitShape::Point: break;
    case EmitShape::Sphere: {
        const glm::vec3 d(Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1);
        local = d * shapeSize.x;
        break;
    }
    case EmitShape::Box:
        local = glm::vec3(Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1) * shapeSize;
        break;
    case EmitShape::Ring: {
        const float a = Random01() * glm::two_pi<float>();
        local = glm::vec3(std::cos(a), std::sin(a), 0.0f) * shapeSize.x;
        break;
    }
    }
    const float length = glm::length(direction);
    const glm::vec3 axis = length > 1e-6f ? direction / length : glm::vec3(0, 1, 0);
    const glm::vec3 u = AnyPerpendicular(axis);
    const glm::vec3 v = glm::cross(axis, u);
    const float cosMax = std::cos(glm::radians(std::clamp(spreadDegrees, 0.0f, 180.0f)));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap.
    // With a spread of 90 degrees cosMax is 0, and a draw of 0.5 gives a cosine of 0.5, or 60
    // degrees off the axis.
    const float cosT = 1.0f - Random01() * (1.0f - cosMax);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = Random01() * glm::two_pi<float>();
    glm::vec3 dir = axis * cosT + (u * std::cos(phi) + v * std::sin(phi)) * sinT;
    const float s = speed * (1.0f - speedJitter * Random01());

    if (worldSpace) {
        const Transform& t = transform();
        p.position = t.TransformPoint(local);
        dir = t.TransformDirection(dir);
    } else {
        p.position = local;
    }
    p.velocity = dir * s;
    // The floor keeps ColorAt and SizeAt from dividing by zero.
    p.lifetime = std::max(0.01f, lifetime * (1.0f - lifetimeJitter * Random01()));
    p.size = startSize * (1.0f - sizeJitter * Random01());
    p.rotation = Random01() * glm::two_pi<float>();
    p.spin = glm::radians(spinDegrees) * (Random01() * 2.0f - 1.0f);
    particles_.push_back(p);
    ++g_alive;
}

// Particles over either limit are dropped, not held back for later.
void ParticleEmitter::Emit(int count) {
    const int budget = QualitySettings::current().particleBudget;
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(particles_.size()) >= maxParticles || g_alive >= budget) return;
        Spawn();
    }
}

void ParticleEmitter::Simulate(float dt) {
    ParticleSystem* system = system_.Get();
    bool emitting = playWithoutSystem && !system;
    if (system) {
        // Counting plays also catches a Stop and Play between two steps; several plays in one step
        // fire one burst.
        const bool played = system->playCount() != seenPlayCount_;
        // The clock goes back on Clear, and on a Play after a Stop; only the first drops particles.
        const bool clockBack = system->time() + 1e-5f < seenTime_;
        // A clock that went back without a new play means Clear, and so does a replay while it was
        // still playing. A play after a seen stop lets the old particles live on.
        if (clockBack && (!played || seenPlaying_)) ClearParticles();
        if (played) Emit(burst);
        seenPlayCount_ = system->playCount();
        seenTime_ = system->time();
        seenPlaying_ = system->isPlaying();
        emitting = seenPlaying_;
    }

    if (dt > 0.0f) {
        // Drag 2 over 0.1 s keeps 0.8 of the velocity; the clamp stops a long frame from reversing
        // it.
        const float keep = std::max(0.0f, 1.0f - drag * dt);
        // The zero w leaves out the translation, since gravity is a direction.
        const glm::vec3 fall = worldSpace ? gravity : transform().worldToLocalMatrix() * glm::vec4(gravity, 0.0f);
        // Survivors are moved forward over the dead ones in one pass, keeping their order.
        std::size_t write = 0;
        for (std::size_t i = 0; i < particles_.size(); ++i) {
            Particle p = particles_[i];
            p.age += dt;
            if (p.age >= p.lifetime) continue;
            p.velocity = p.velocity * keep + fall * dt;
            p.position += p.velocity * dt;
            p.rotation += p.spin * dt;
            particles_[write++] = p;
        }
        g_alive -= static_cast<int>(particles_.size() - write);
        particles_.resize(write);

        if (emitting && rate > 0.0f) {
            // Carries fractions between frames: rate 10 at 0.016 s adds 0.16, so the seventh frame
            // reaches 1.12, emits one and keeps 0.12.
            emitDebt_ += rate * dt;
            const int count = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(count);
            Emit(count);
        }
    }
}

void ParticleEmitter::LateUpdate() { Simulate(Time::deltaTime()); }

glm::vec4 ParticleEmitter::ColorAt(const Particle& p) const {
    return glm::mix(startColor, endColor, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

float ParticleEmitter::SizeAt(const Particle& p) const {
    const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    // The ratio carries the particle's own jitter through: start 0.25, end 0.5 and an own size of
    // 0.2 finish at 0.4.
    return p.size * glm::mix(1.0f, startSize > 0.0f ? endSize / startSize : 0.0f, f);
}

} // namespace engine::render
