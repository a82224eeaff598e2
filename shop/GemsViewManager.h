#pragma once
// The gems counter shown on the level list, in the gems shop and in the blade shop: the
// balance on `gemsLabel` and a "+" (`addGemButton`) that opens the gems shop.
//
// Lifecycle (main thread):
//   first frame  a click on addGemButton opens the gems shop
//   enabled      shows the balance and listens to the wallet
//   a change     counts up on the counter enabled last (the wallet's `active`), the others jump
//                to the new balance; a label without a CounterAnimator is left alone
//   disabled     stops listening (also before destruction)
#include <cstdint>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

namespace UI {

class GemsViewManager : public engine::Cloneable<GemsViewManager> {
public:
    engine::Ref<engine::ui::Button> addGemButton;
    engine::Ref<engine::ui::Text> gemsLabel;
    static auto References() { return std::tuple(&GemsViewManager::addGemButton, &GemsViewManager::gemsLabel); }

    GemsViewManager() = default;
    // A copy shows its own label and listens on its own once enabled.
    GemsViewManager(const GemsViewManager& other);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnGemsCountChanged(std::int32_t from, std::int32_t to, bool active);

    engine::SubscriptionId gemsChanged_ = 0;
};

} // namespace UI
