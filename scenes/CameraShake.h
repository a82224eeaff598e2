#pragma once
// The camera's clips "shake1", "shake2" and "failed": when its Animator is enabled, a pending
// trigger is consumed and plays a decaying shake written to the CameraOffset beside it, so the
// game's own camera moves are never touched.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Renderers.h"

namespace scenes {
namespace visuals {

class CameraShake : public engine::Cloneable<CameraShake> {
public:
    struct Clip {
        float seconds = 0.3f;
        float move = 0.08f; // world units at the start
        float turn = 0.8f; // degrees at the start
        float frequency = 26.0f;
        float dip = 0.0f; // a drop of the view, world units, easing back
    };
    Clip shake1{0.25f, 0.07f, 0.6f, 28.0f, 0.0f};
    Clip shake2{0.3f, 0.11f, 1.2f, 24.0f, 0.0f};
    Clip failed{0.9f, 0.3f, 3.5f, 18.0f, 0.35f};

    bool playing() const { return time_ < active_.seconds; }
    void LateUpdate() override;
    static auto References() { return std::tuple(&CameraShake::offset_); }

private:
    void Begin(const Clip& clip);
    Clip active_{0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    float time_ = 0.0f;
    engine::Ref<engine::render::CameraOffset> offset_;
};

} // namespace visuals
} // namespace scenes
