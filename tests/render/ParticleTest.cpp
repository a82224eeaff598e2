// Particle effects as the game plays them: bursts on Play, Stop lets them die out, Clear
// removes them, children follow, one budget over all effects.
#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "render/RenderFixture.h"

namespace {
using engine::GameObject;
using engine::ParticleSystem;
using engine::render::ParticleEmitter;
using engine::render::QualitySettings;

// Sixty steps make one second, which is how the step counts below turn into ages.
constexpr float kFrame = 1.0f / 60.0f;

// ParticleSystem takes Play, Stop and Clear, while the ParticleEmitter on the same object holds
// the particles. A command shows its effect at the next engine step, so the tests run Steps before
// counting.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QualitySettings::Reset();
        rendertest::LoadScene("Stage", [this] {
            effect = &GameObject::Create("Effect");
            system = &effect->AddComponent<ParticleSystem>();
            system->duration = 0.5f;
            emitter = &effect->AddComponent<ParticleEmitter>();
            emitter->burst = 10;
            emitter->lifetime = 1.0f;
            // Without jitter the whole burst has the same lifetime, so the frame it is gone by can
            // be worked out.
            emitter->lifetimeJitter = 0.0f;
        });
    }
    void TearDown() override { QualitySettings::Reset(); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }

    engine::Engine engine;
    GameObject* effect = nullptr;
    ParticleSystem* system = nullptr;
    ParticleEmitter* emitter = nullptr;
};

TEST_F(ParticleTest, PlayBurstsAndTheParticlesDieAfterTheirLifetime) {
    Steps(1);
    EXPECT_EQ(emitter->aliveCount(), 0) << "nothing before Play";
    system->Play();
    Steps(1);
    EXPECT_EQ(emitter->aliveCount(), 10);
    const glm::vec3 start = emitter->particles()[0].position;
    Steps(20);
    EXPECT_NE(emitter->particles()[0].position, start) << "particles move";
    // With the steps before it this makes 66 frames since Play, or 1.1 seconds, just past the
    // lifetime of 1.0.
    Steps(45);
    EXPECT_EQ(emitter->aliveCount(), 0);
    system->Play();
    system->Play(); // a swing right after another fires again
    Steps(1);
    EXPECT_EQ(emitter->aliveCount(), 10) << "one frame's two plays, one burst each, capped by max";
}

TEST_F(ParticleTest, StopEndsEmissionButLetsTheLivingFinishAndClearRemovesThem) {
    // No burst, so the count comes from the rate alone: 60 a second living 0.3 seconds gives about
    // 18 alive at once.
    emitter->burst = 0;
    emitter->rate = 60.0f;
    emitter->lifetime = 0.3f;
    // The run of one second is longer than the duration of 0.5, so emission has to loop to last
    // through it.
    system->loop = true;
    system->Play();
    Steps(60);
    const int running = emitter->aliveCount();
    EXPECT_NEAR(running, 18, 2) << "a second past the lifetime, births and deaths balance";
    system->Stop();
    // About 0.17 seconds, less than the lifetime of 0.3: the older particles are gone and the
    // youngest still live.
    Steps(10);
    EXPECT_LT(emitter->aliveCount(), running);
    EXPECT_GT(emitter->aliveCount(), 0);
    system->Clear();
    Steps(1);
    EXPECT_EQ(emitter->aliveCount(), 0);
}

TEST_F(ParticleTest, ChildrenPlayWithTheirParentAndDeactivationDropsParticles) {
    GameObject& child = GameObject::Create("Sparks", &effect->transform());
    child.AddComponent<ParticleSystem>();
    auto& childEmitter = child.AddComponent<ParticleEmitter>();
    childEmitter.burst = 4;
    Steps(1);
    // The flag passes the call on to the systems below this one in the hierarchy.
    system->Play(true);
    Steps(1);
    EXPECT_EQ(emitter->aliveCount(), 10);
    EXPECT_EQ(childEmitter.aliveCount(), 4);
    effect->SetActive(false);
    // Checked without a step in between: deactivation drops the particles at once. The total below
    // covers the child as well.
    EXPECT_EQ(emitter->aliveCount(), 0);
    EXPECT_EQ(ParticleEmitter::totalAlive(), 0);
}

TEST_F(ParticleTest, AllEffectsShareThePresetsBudget) {
    QualitySettings::SetQualityLevel(0);
    // Read after the level is set, since the budget belongs to the preset.
    const int budget = QualitySettings::current().particleBudget;
    // Each emitter may fill the whole budget by itself, so its own limit is not what stops it.
    // Together they ask for twice the budget, and just the sum is checked, not how it is shared
    // out.
    emitter->maxParticles = budget;
    emitter->burst = budget;
    GameObject& other = GameObject::Create("Other");
    other.AddComponent<ParticleSystem>();
    auto& second = other.AddComponent<ParticleEmitter>();
    second.maxParticles = budget;
    second.burst = budget;
    Steps(1);
    system->Play();
    other.GetComponent<ParticleSystem>()->Play();
    Steps(1);
    EXPECT_EQ(emitter->aliveCount() + second.aliveCount(), budget);
    EXPECT_EQ(ParticleEmitter::totalAlive(), budget);
}

TEST_F(ParticleTest, ParticlesFreezeWhileTheGameIsPausedAndLeaveTheGamesRandomNumbersAlone) {
    engine::Random::InitState(7);
    const float expected = engine::Random::value();
    // The same seed again: the next value matches only if the burst took nothing from the game's
    // generator in between.
    engine::Random::InitState(7);
    system->Play();
    Steps(2);
    EXPECT_FLOAT_EQ(engine::Random::value(), expected);

    // The engine is still stepped, but with no scaled time passing the particles must not age.
    engine.time().timeScale = 0.0f;
    const float age = emitter->particles()[0].age;
    Steps(30);
    EXPECT_FLOAT_EQ(emitter->particles()[0].age, age);
}

TEST_F(ParticleTest, LivingParticlesAreDrawnAsBillboardsInOneBatchPerMaterial) {
    engine::Screen::SetSize(90, 160);
    GameObject& cameraObject = GameObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<engine::Camera>();
    cameraObject.transform().SetPosition({0, 0, -10});
    GameObject& other = GameObject::Create("Other");
    other.AddComponent<ParticleSystem>();
    // Both emitters keep the default material, so 10 and 5 particles end up in one batch of 15.
    other.AddComponent<ParticleEmitter>().burst = 5; // same default material
    Steps(1);
    system->Play();
    other.GetComponent<ParticleSystem>()->Play();
    Steps(1);
    engine::render::RenderList list;
    ASSERT_TRUE(list.Build(90, 160));
    ASSERT_EQ(list.particles.size(), 1u);
    EXPECT_EQ(list.particles[0].count, 15u);
    EXPECT_EQ(list.billboards.size(), 15u);
}

} // namespace
