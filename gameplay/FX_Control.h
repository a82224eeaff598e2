#pragma once
// The stage effects: the level's scenery reacting to the music. Every fixed step it reads the
// spectrum of what is heard (AudioSpectrumData), smooths a low and a high band and an overall
// level (`audioPower`, 0.2 in silence up to 0.6), and from them
//   - fires the bursts of `playEffects` on strong bass, at most once every kBurstCooldown s;
//   - flips the palette between `color1` and `color2` when the level gets loud, with a latch
//     (flip at kFlipAt, re-armed only at kRearmAt or below), recolouring the camera's
//     background and the fog (the colour at a fifth) and tracing each flip;
//   - tints `sprRecolor` with the palette colour at `audioPower` opacity, and
//     `sprRecolorHalf` at half more;
//   - pulses the size of `scaleObjs` (flat objects: their depth scale is 0);
//   - turns `rotateObject` about the world's z axis, `rotDir` × 22 degrees a second;
//   - sets the opacity of the light sprites `lightPower` from the smoothed bass.
// None of it touches play.
//
// Lifecycle: Start (first frame) takes `color1` as the palette colour and fires the bursts once;
// FixedUpdate does the above. Main thread; a step allocates nothing.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Renderers.h"
#include "gameplay/AudioBands.h"

class FX_Control : public engine::Cloneable<FX_Control> {
public:
    static constexpr float kBurstCooldown = 0.25f; // seconds between bursts
    static constexpr float kBurstBass = 0.075f; // smoothed bass that fires a burst
    static constexpr float kFlipAt = 0.38f; // audioPower that flips the palette
    static constexpr float kRearmAt = 0.35f; // audioPower that re-arms the flip
    static constexpr float kTurnDegrees = 22.0f; // per second, times rotDir

    engine::Ref<AudioSpectrumData> aData;
    float lerpAudioDataPowerLow = 0.0f;
    float lerpAudioDataPowerHight = 0.0f;
    float audioPower = 0.0f;
    glm::vec4 color1{1.0f};
    glm::vec4 color2{1.0f};
    glm::vec4 curColor{1.0f};
    bool changeColor = false; // the flip's latch
    std::vector<engine::Ref<engine::render::SpriteRenderer>> sprRecolor;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> sprRecolorHalf;
    std::vector<engine::Ref<engine::GameObject>> scaleObjs;
    std::vector<engine::Ref<engine::ParticleSystem>> playEffects;
    std::vector<engine::Ref<engine::GameObject>> rotateObject;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> lightPower;
    float counterTime = 0.0f; // cool-down until the next burst may fire
    float counterTimeRotate = 0.0f; // counts down with every step; nothing reads it
    float rotDir = 1.0f;

    void Start() override;
    void FixedUpdate() override;

    // Clears every burst and plays it again (children included); starts the cool-down.
    void PlayEffects();
    void ClearEffects();
    // Every light sprite fully opaque (for the scene's animations).
    void LightPowerUp();

private:
    void FlipPalette();
    engine::Ref<engine::Camera> camera_; // the main camera, looked up at the first frame
};
