#pragma once
// Scrolls the floor's stripes with the track root, so that the floor looks endless.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Material.h"

namespace scenes {
namespace visuals {

class TrackScroller : public engine::Cloneable<TrackScroller> {
public:
    engine::Ref<engine::GameObject> track;
    engine::render::MaterialHandle material;
    float stripeLength = 4.0f; // world units of one repeat of the floor texture
    static auto References() { return std::tuple(&TrackScroller::track); }
    void LateUpdate() override;
};

} // namespace visuals
} // namespace scenes
