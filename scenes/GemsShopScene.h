#pragma once
// Builds "GemsShop": the gems shop over the current screen. A dimmed backdrop that takes every
// touch, a panel with the free slot (the gift's amount, FREE for the daily gift or a video
// button), the shop's own gems counter, and the message shown when no video could be had.
namespace engine {
class Scene;
}

namespace scenes {

// Above the level list and the level's screens.
constexpr int kGemsShopSortingOrder = 30;

void BuildGemsShopScene(engine::Scene& scene);
void RegisterGemsShopScene();

} // namespace scenes
