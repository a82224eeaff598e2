/*
 * Builds the intro's object tree and hands its parts to the two components that run it.
 * IntroAnimationView reads the time of an Animation each late update and turns it into the logo's
 * alpha and scale, the blade's width and the glow's alpha, so the clip serves as a clock. Jingle
 * synthesizes the sound in memory, without an audio file. BuildIntroScene leaves the logo inactive
 * and passes it to IntroManager with the animated object, the sound and the delay.
 * RegisterIntroScene ties the builder to the scene's name.
 */
#include "scenes/IntroScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "frontend/IntroManager.h"
#include "frontend/ScreenTrace.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// Also the time LateUpdate assumes once the clip has stopped, so it must not drop below 1.0, where
// the blade's sweep ends (0.3 + 0.7).
constexpr float kIntroClipSeconds = 1.4f;

// The intro's motion, driven by its animation: the logo fades in and settles from a little
// larger, a blade of light sweeps under it, and the glow behind breathes.
class IntroAnimationView : public engine::Cloneable<IntroAnimationView> {
public:
    engine::Ref<engine::Animation> animation;
    engine::Ref<ui::CanvasGroup> logo;
    engine::Ref<ui::RectTransform> logoRect;
    engine::Ref<ui::RectTransform> blade;
    engine::Ref<ui::Image> glow;
    static auto References() {
        using C = IntroAnimationView;
        return std::tuple(&C::animation, &C::logo, &C::logoRect, &C::blade, &C::glow);
    }

    void LateUpdate() override {
        if (!animation) return;
        // A stopped clip with time on it holds the end pose; one that never ran stays at 0, with
        // the logo invisible.
        const float t = animation->isPlaying() ? animation->time() : (animation->time() > 0.0f ? kIntroClipSeconds : 0.0f);
        const float in = std::clamp(t / 0.6f, 0.0f, 1.0f);
        // Cubic ease-out: at t = 0.3, in is 0.5 and ease is 0.875, which makes the scale about
        // 1.03.
        const float ease = 1.0f - (1.0f - in) * (1.0f - in) * (1.0f - in);
        if (logo) logo->alpha = ease;
        if (logoRect) {
            const float scale = 1.25f - 0.25f * ease;
            logoRect->transform().SetLocalScale({scale, scale, 1.0f});
        }
        if (blade) {
            const float sweep = std::clamp((t - 0.3f) / 0.7f, 0.0f, 1.0f);
            blade->sizeDelta.x = 900.0f * (1.0f - (1.0f - sweep) * (1.0f - sweep));
        }
        if (glow) {
            // The glow runs on its own unscaled clock, so it goes on breathing after the clip
            // ends, between 0.32 and 0.48 of full alpha.
            breath_ += engine::Time::unscaledDeltaTime();
            glow->color.a = ease * (0.4f + 0.08f * std::sin(breath_ * 2.2f));
        }
    }

private:
    float breath_ = 0.0f;
};

// A short rising arpeggio and a held chord, made once.
std::shared_ptr<platform::AudioClip> Jingle() {
    static const std::shared_ptr<platform::AudioClip> clip = [] {
        constexpr int kRate = 44100;
        const float notes[] = {440.0f, 523.25f, 659.25f, 880.0f};
        const float step = 0.13f;
        const float length = step * 4 + 1.1f;
        // Two interleaved channels: 1.62 seconds come to about 71,442 frames, with two floats for
        // each.
        std::vector<float> samples(static_cast<std::size_t>(length * kRate) * 2, 0.0f);
        auto voice = [&](float frequency, float start, float hold, float gain) {
            const auto first = static_cast<std::size_t>(start * kRate);
            const auto count = static_cast<std::size_t>(hold * kRate);
            for (std::size_t i = 0; i < count && first + i < samples.size() / 2; ++i) {
                const float t = static_cast<float>(i) / kRate;
                // A 5 ms attack avoids a click at the start, and the decay leaves about 2% (e^-4)
                // at the end of the hold.
                const float envelope = std::min(1.0f, t / 0.005f) * std::exp(-t * 4.0f / hold);
                const float phase = 2.0f * 3.14159265f * frequency * t;
                // A bright tone: the fundamental with two softer overtones.
                const float tone = std::sin(phase) + 0.35f * std::sin(2.0f * phase) + 0.15f * std::sin(3.0f * phase);
                const float v = tone * envelope * gain;
                samples[(first + i) * 2] += v;
                samples[(first + i) * 2 + 1] += v;
            }
        };
        for (int i = 0; i < 4; ++i) voice(notes[i], step * static_cast<float>(i), 0.5f, 0.22f);
        // Voices add up without a clamp, so the gains must keep the sum under 1: the chord peaks
        // below 0.72 and the note tails under it add less than 0.2.
        for (const float n : {440.0f, 659.25f, 880.0f}) voice(n, step * 4, 1.1f, 0.16f);
        return std::make_shared<platform::AudioClip>("intro_jingle", 2, kRate, std::move(samples));
    }();
    return clip;
}

} // namespace

void BuildIntroScene(engine::Scene&, const IntroOptions& options) {
    ui::Canvas& canvas = MakeCanvas("IntroCanvas");
    GameObject& root = canvas.gameObject();
    GameObject& background = Panel(root, "Background", palette::kNight);
    RectOf(background).Stretch();

    GameObject& logo = Element(root, kLogoName).gameObject();
    RectOf(logo).Pin({0.5f, 0.55f}, {1000.0f, 600.0f});
    auto& logoGroup = logo.AddComponent<ui::CanvasGroup>();
    ui::Image& glow = Icon(logo, "Glow", art::Glow(), palette::kMagenta);
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 0.5f}, {1300.0f, 900.0f});
    ui::Text& title = Label(logo, "Title", "PLEXA", 230.0f, true, palette::kText);
    RectOf(title).Pin({0.5f, 0.5f}, {1000.0f, 280.0f}, {0.0f, 40.0f});
    GameObject& blade = Panel(logo, "Blade", palette::kCyan, true);
    // Starts with no width; LateUpdate writes just the x size, so the height of 14 stays.
    RectOf(blade).Pin({0.5f, 0.5f}, {0.0f, 14.0f}, {0.0f, -110.0f});
    ui::Text& tagline = Label(logo, "Tagline", "SLICE TO THE BEAT", 48.0f, true, palette::kMagenta);
    RectOf(tagline).Pin({0.5f, 0.5f}, {900.0f, 70.0f}, {0.0f, -170.0f});
    if (!options.held) logo.AddComponent<ScreenTrace>();
    logo.SetActive(false);

    GameObject& intro = GameObject::Create("Intro", &root.transform());
    auto& animation = intro.AddComponent<engine::Animation>();
    animation.AddClip("Intro", kIntroClipSeconds);
    auto& view = intro.AddComponent<IntroAnimationView>();
    view.animation = &animation;
    view.logo = &logoGroup;
    view.logoRect = &RectOf(logo);
    view.blade = &RectOf(blade);
    view.glow = &glow;

    auto& sound = GameObject::Create("IntroSound").AddComponent<platform::AudioSource>();
    sound.SetClip(Jingle());

    auto& manager = GameObject::Create("IntroManager").AddComponent<IntroManager>();
    manager.Logo = &logo;
    manager.Intro = &intro;
    // A held run still creates the source and its clip, but the manager gets no reference to it.
    if (!options.held) manager.Sound = &sound;
    // The held flag does not change the delay: a held run needs a negative delaySeconds as well.
    manager.IntroDelay = options.delaySeconds;
}

void RegisterIntroScene(IntroOptions options) {
    engine::SceneManager::Register(kIntroScene, [options](engine::Scene& scene) { BuildIntroScene(scene, options); });
}

} // namespace scenes
