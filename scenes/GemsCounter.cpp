/*
 * Builds the gems counter and connects it: the view component gets the number label and the plus
 * button, and the caller gets the counter object to adjust further. The label starts with the
 * current balance, so it is right before the view first updates it.
 */
#include "scenes/GemsCounter.h"

#include "engine/GameObject.h"
#include "widgets/CounterAnimator.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"
#include "shop/Gems.h"
#include "shop/GemsViewManager.h"

namespace scenes {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

GameObject& BuildGemsCounter(GameObject& parent, glm::vec2 anchor, glm::vec2 position) {
    GameObject& counter = Panel(parent, "GemsCounter", palette::kCard, true);
    RectOf(counter).Pin(anchor, kGemsCounterSize, position);
    auto& view = counter.AddComponent<UI::GemsViewManager>();

    ui::Image& gem = Icon(counter, "GemIcon", art::Gem(), palette::kMagenta);
    RectOf(gem).Pin({0.0f, 0.5f}, {60.0f, 60.0f}, {16.0f, 0.0f});
    ui::Text& count = Label(counter, "GemsLabel", UI::Gems::ToGemsString(UI::Gems::Count()), 44.0f, true,
                            palette::kText, ui::TextAnchor::MiddleRight, true);
    // Runs from 84, past the gem that ends at 76, to 224, short of the button that starts at 236:
    // 140 units for the number.
    Place(RectOf(count), {0.0f, 0.0f}, {1.0f, 1.0f}, {84.0f, 0.0f}, {-96.0f, 0.0f});
    count.minFontSize = 20.0f; // a balance of nine digits still shows whole
    count.gameObject().AddComponent<CounterAnimator>();
    view.gemsLabel = &count;

    ui::Button& add = TextButton(counter, "AddGemButton", "+", palette::kMagenta, palette::kText, 64.0f);
    RectOf(add).Pin({1.0f, 0.5f}, {72.0f, 72.0f}, {-12.0f, 0.0f});
    TouchArea(add);
    view.addGemButton = &add;
    return counter;
}

} // namespace scenes
