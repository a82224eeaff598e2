#pragma once
// A particle effect's look and simulation, next to the engine::ParticleSystem that the game
// plays, stops and clears. Particles are simulated on the CPU in LateUpdate with the game's
// frame time (so they freeze while the game is paused) and drawn as camera-facing quads.
//
// Lifecycle: OnEnable lists the emitter for drawing; OnDisable takes it off and drops its
// particles. Each Play of the ParticleSystem fires `burst` particles; while it plays, `rate`
// more per second. Stop lets the living ones die out; Clear removes them at once.
// All emitters together keep at most the quality preset's particle budget alive.
// The emitter has a random generator of its own, so it never disturbs the game's.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace engine::render {

enum class EmitShape {
    Point,
    Sphere,
    Box,
    Ring
};

class ParticleEmitter : public Cloneable<ParticleEmitter> {
public:
    struct Particle {
        glm::vec3 position{0.0f}; // world, or the emitter's local frame when not worldSpace
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f; // start size of this particle
        float rotation = 0.0f;
        float spin = 0.0f;
    };

    int maxParticles = 64;
    int burst = 12; // fired at every Play
    float rate = 0.0f; // per second while playing
    bool playWithoutSystem = false; // no ParticleSystem next to it: emit at `rate` while enabled
    float lifetime = 0.8f;
    float lifetimeJitter = 0.25f; // fraction of the lifetime taken off at random
    float speed = 3.0f;
    float speedJitter = 0.5f; // fraction of the speed taken off at random
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; // in the emitter's local frame
    float spreadDegrees = 35.0f; // cone around `direction`; 180 goes every way
    EmitShape shape = EmitShape::Point;
    glm::vec3 shapeSize{0.5f}; // sphere radius in x; box half extents; ring radius in x
    glm::vec3 gravity{0.0f, -3.0f, 0.0f}; // world units per second squared
    float drag = 0.0f; // fraction of the speed lost per second
    float startSize = 0.25f;
    float endSize = 0.0f;
    float sizeJitter = 0.3f;
    float spinDegrees = 90.0f; // random spin up to this per second, either way
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool worldSpace = true;
    bool postProcessing = true;
    MaterialHandle material; // none: additive soft dots
    std::uint32_t seed = 0x9e3779b9u;

    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter& other);
    ~ParticleEmitter() override;

    const std::vector<Particle>& particles() const { return particles_; }
    int aliveCount() const { return static_cast<int>(particles_.size()); }
    glm::vec4 ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;

    // Advances the simulation by `dt` seconds (LateUpdate does it with the frame time).
    void Simulate(float dt);
    void Emit(int count);
    void ClearParticles();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Particles alive in all emitters.
    static int totalAlive();

    ListSlot slot;

private:
    float Random01();
    void Spawn();

    std::vector<Particle> particles_;
    Ref<ParticleSystem> system_;
    bool systemLooked_ = false;
    int seenPlayCount_ = 0;
    float seenTime_ = 0.0f;
    bool seenPlaying_ = false;
    float emitDebt_ = 0.0f;
    std::uint32_t rng_ = 0;
};

} // namespace engine::render
