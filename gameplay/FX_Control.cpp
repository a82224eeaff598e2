/*
 * Turns the heard spectrum into scenery changes in fixed steps: the raw bands are eased, the eased
 * bands make one level, and palette, colours and sizes follow from that level. PlayEffects
 * restarts the cool-down that FixedUpdate counts down, and FlipPalette sets the latch that
 * FixedUpdate releases. Unset references are skipped, and without spectrum data the level settles
 * at 0.2.
 */
#include "gameplay/FX_Control.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/RenderSettings.h"
#include "diagnostics/GameTrace.h"

namespace {
// From `from` toward `to` by the fraction `t`, held to 0..1 as a long step would overshoot.
float Toward(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

constexpr float kBackdropShare = 0.2f; // the background and the fog are the palette colour at a fifth
} // namespace

void FX_Control::Start() {
    curColor = color1;
    camera_ = engine::Camera::main();
    PlayEffects();
}

void FX_Control::PlayEffects() {
    for (const auto& effect : playEffects) {
        if (engine::ParticleSystem* p = effect.Get()) {
            p->Clear(true);
            p->Play(true);
        }
    }
    counterTime = kBurstCooldown;
}

void FX_Control::ClearEffects() {
    for (const auto& effect : playEffects)
        if (engine::ParticleSystem* p = effect.Get()) p->Clear(true);
}

void FX_Control::LightPowerUp() {
    for (const auto& light : lightPower)
        if (auto* sprite = light.Get()) sprite->color.a = 1.0f;
}

void FX_Control::FlipPalette() {
    changeColor = true;
    // Exact comparison works because this class only ever copies curColor whole from one of the
    // two palette colours.
    const bool toSecond = curColor == color1;
    curColor = toSecond ? color2 : color1;
    const glm::vec4 backdrop(glm::vec3(curColor) * kBackdropShare, 1.0f);
    // Start may have found no main camera, so the lookup is tried again here.
    if (!camera_) camera_ = engine::Camera::main();
    if (engine::Camera* camera = camera_.Get()) camera->backgroundColor = backdrop;
    engine::render::RenderSettings::fogColor = backdrop;
    GameTrace::Event("palette").Int("colour", toSecond ? 2 : 1);
}

void FX_Control::FixedUpdate() {
    const float h = engine::Time::fixedDeltaTime();
    // The reload has to come before the two bands are read, or this step would use the previous
    // step's values.
    if (AudioSpectrumData* data = aData.Get()) data->Reload();
    const float low = aData ? aData->soundPowerLow : 0.0f;
    const float high = aData ? aData->soundPowerHight : 0.0f;
    counterTime -= h;
    counterTimeRotate -= h;

    // The eased value covers a share of the gap that grows with the step: a 0.02 s step closes 14
    // percent of it.
    lerpAudioDataPowerLow = Toward(lerpAudioDataPowerLow, low, h * 7.0f);
    if (lerpAudioDataPowerLow >= kBurstBass && counterTime <= 0.0f) PlayEffects();
    lerpAudioDataPowerHight = Toward(lerpAudioDataPowerHight, high, h * 7.0f);
    // Bass weighs 3.5 times as much as the high band. A high of 0.1 and a low of 0.05 give 0.275 +
    // 0.2 = 0.475.
    const float level = std::clamp(lerpAudioDataPowerHight + lerpAudioDataPowerLow * 3.5f, 0.0f, 0.4f) + 0.2f;
    audioPower = Toward(audioPower, level, h * 25.0f);

    // Between the two thresholds neither branch acts, so a level wavering around 0.37 doesn't flip
    // the palette again and again.
    if (audioPower >= kFlipAt && !changeColor) FlipPalette();
    else if (audioPower <= kRearmAt) changeColor = false;

    const glm::vec3 tint(curColor);
    for (const auto& s : sprRecolor)
        if (auto* sprite = s.Get()) sprite->color = glm::vec4(tint, audioPower);
    for (const auto& s : sprRecolorHalf)
        if (auto* sprite = s.Get()) sprite->color = glm::vec4(tint, audioPower + 0.5f);
    const float size = audioPower * 0.5f + 1.0f;
    for (const auto& o : scaleObjs)
        if (engine::GameObject* object = o.Get()) object->transform().SetLocalScale({size, size, 0.0f});
    for (const auto& o : rotateObject)
        if (engine::GameObject* object = o.Get())
            object->transform().Rotate({0.0f, 0.0f, rotDir * h * kTurnDegrees}, engine::Space::World);
    // Squaring keeps weak bass dark: 0.02 gives an opacity of 0.06, while 0.075 gives about 0.84.
    // This overwrites what LightPowerUp set before the step.
    const float light = lerpAudioDataPowerLow * lerpAudioDataPowerLow * 150.0f;
    for (const auto& l : lightPower)
        if (auto* sprite = l.Get()) sprite->color.a = light;
}
