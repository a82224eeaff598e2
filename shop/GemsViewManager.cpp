#include "shop/GemsViewManager.h"

#include "engine/GameObject.h"
#include "widgets/CounterAnimator.h"
#include "shop/Gems.h"
#include "shop/GemsShopManager.h"

namespace UI {

GemsViewManager::GemsViewManager(const GemsViewManager& other) : Cloneable(other) {}

void GemsViewManager::Start() {
    // Opening the shop needs nothing of this counter, so the button may outlive it.
    if (addGemButton) addGemButton->onClick.Subscribe([] { GemsShopManager::Show(); });
}

void GemsViewManager::OnEnable() {
    // Changes made while disabled were not heard, so the label is refreshed from the wallet.
    if (gemsLabel) gemsLabel->text = Gems::ToGemsString(Gems::Count());
    // Subscription ids start at 1, so 0 means not subscribed and a repeated enable adds no second
    // handler.
    if (gemsChanged_ == 0)
        gemsChanged_ = Gems::OnGemsCountChanged().Subscribe(
            [this](std::int32_t from, std::int32_t to, bool active) { OnGemsCountChanged(from, to, active); });
}

void GemsViewManager::OnDisable() {
    if (gemsChanged_ != 0) Gems::OnGemsCountChanged().Unsubscribe(gemsChanged_);
    gemsChanged_ = 0;
}

void GemsViewManager::OnGemsCountChanged(std::int32_t from, std::int32_t to, bool active) {
    CounterAnimator* counter = gemsLabel ? gemsLabel->GetComponent<CounterAnimator>() : nullptr;
    if (!counter) return;
    if (active) {
        counter->Animate(from, to);
        return;
    }
    counter->StopAllCoroutines(); // a count-up still running would end on the old balance
    counter->SetValue(to);
}

} // namespace UI
