// The floor's stripes following the track root.
#include "scenes/TrackScroller.h"

#include <cmath>

namespace scenes {
namespace visuals {

void TrackScroller::LateUpdate() {
    engine::GameObject* root = track.Get();
    if (!root || !material || stripeLength <= 0.0f) return;
    const float z = root->transform().position().z;
    const float repeats = -z / stripeLength;
    material->uvOffset.y = repeats - std::floor(repeats);
}

} // namespace visuals
} // namespace scenes
