/*
 * Builds the shop's object tree in code and hands the finished pieces to a BladeShopManager, whose
 * pointer fields tie this layout to the shop's behaviour. BuildBladeShopScene adds that component
 * first; the helpers then fill its fields while they create their parts of the canvas. The stand
 * is split in two: a 3D group with its own light and camera outside the canvas, and an empty
 * canvas rectangle that StandCamera reads in LateUpdate to aim the world view into it. The
 * sections that depend on the selected blade, and the card template, are built inactive and wait
 * for the code that holds their pointers.
 */
#include "scenes/BladeShopScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "ads/AdsButtonManager.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "scenes/GemsCounter.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"
#include "shop/BladeShopManager.h"
#include "shop/BladeViewManager.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

// The stand area is whatever this bar and the panel below leave free, so changing either height
// resizes the stand too: a canvas 1920 units tall leaves 1920 - 230 - 800 = 890.
constexpr float kTopBarHeight = 230.0f;
constexpr float kPanelHeight = 800.0f; // the actions and the cards, from the bottom
constexpr float kCardWidth = 250.0f;
// Also sets the height of the scroll strip in Cards, which adds 40 units for the row's vertical
// padding.
constexpr float kCardHeight = 300.0f;
// Where the blade stands in the world; a model's own origin sits at its grip.
constexpr glm::vec3 kStandPoint{0.0f, 2.4f, 0.0f};
// Centred on kStandPoint, this shows world heights 1.25 to 3.55 at the blade's depth; the pedestal
// and the blade's holder are placed to fall inside that range.
constexpr float kStandWorldHeight = 2.3f; // world units the stand's window shows top to bottom

// The stand turns the blade slowly, on unscaled time so a paused level's clock doesn't stop it.
class Turntable : public engine::Cloneable<Turntable> {
public:
    // A full turn takes 360 / 32 = 11.25 seconds.
    float degreesPerSecond = 32.0f;
    void Update() override { transform().Rotate({0.0f, degreesPerSecond * engine::Time::unscaledDeltaTime(), 0.0f}); }
};

// Keeps the stand in the canvas's window whatever the screen's shape: the camera stands back
// until `worldHeight` fills the window's height and moves so the stand point lands in its middle.
class StandCamera : public engine::Cloneable<StandCamera> {
public:
    // Set by Stand once the window rectangle exists; while it is null the camera stays where it
    // is.
    engine::Ref<ui::RectTransform> window;
    glm::vec3 target = kStandPoint;
    float worldHeight = kStandWorldHeight;
    static auto References() { return std::tuple(&StandCamera::window); }
    void LateUpdate() override {
        auto* camera = GetComponent<engine::Camera>();
        const float screenW = static_cast<float>(engine::Screen::width());
        const float screenH = static_cast<float>(engine::Screen::height());
        // A zero screen size would divide by zero below. Returning early keeps the camera's last
        // position.
        if (!camera || !window || screenW <= 0.0f || screenH <= 0.0f) return;
        const ui::Rect shown = window->screenRect();
        // A window squeezed to nothing would make share almost zero and throw the camera immensely
        // far back.
        if (shown.height <= 1.0f) return;
        const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
        const float share = shown.height / screenH;
        // At this distance the whole screen spans worldHeight / share world units, so the window's
        // share of it spans worldHeight. With a 30 degree field of view and a window half the
        // screen's height: 2.3 / (2 * 0.5 * 0.268) = about 8.6 units. The formula holds only if
        // fieldOfView is the vertical angle.
        const float distance = worldHeight / (2.0f * share * tanHalf);
        // The window's centre in the range -1 to 1 across the screen, with 0 in the middle.
        const glm::vec2 ndc{2.0f * shown.center().x / screenW - 1.0f, 2.0f * shown.center().y / screenH - 1.0f};
        const float halfH = tanHalf * distance;
        const float halfW = halfH * screenW / screenH;
        // The camera shifts opposite to where the target should appear. For a window half the
        // screen high and centred three quarters up, ndc.y is 0.5 and halfH is 2.3, so the camera
        // sits at y = 2.4 - 1.15 = 1.25 and the blade shows above the middle. This relies on the
        // camera being unrotated, looking along +z, and having no parent that moves it.
        transform().SetLocalPosition(target - glm::vec3(ndc.x * halfW, ndc.y * halfH, distance));
    }
};

// A rounded card picture in colour with an edge of its own (the atlas pictures are white and
// tinted per image; the two card states are two pictures).
ui::SpriteRef CardPicture(const char* name, glm::vec4 fill, glm::vec4 edge, float edgeWidth) {
    constexpr int kSide = 96;
    constexpr float kCorner = 26.0f;
    auto texture = std::make_shared<engine::render::Texture>(name, kSide, kSide);
    // Clamping keeps filtering at the border from blending in texels of the opposite side.
    texture->wrap = engine::render::TextureWrap::Clamp;
    texture->mipmaps = false;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Measured from the picture's centre to the texel's centre, hence the half; the four
            // quarters then mirror each other.
            const glm::vec2 p{static_cast<float>(x) + 0.5f - kSide / 2.0f, static_cast<float>(y) + 0.5f - kSide / 2.0f};
            const glm::vec2 q = glm::abs(p) - glm::vec2(kSide / 2.0f - kCorner);
            // Signed distance in texels to the rounded outline: negative inside, zero on it,
            // positive outside. The first term handles the corners and sides, the second the
            // interior, where both parts of q are negative.
            const float outside = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - kCorner;
            // Fades over one texel across the outline, so the curve is smooth: a texel centred
            // exactly on it gets half coverage.
            const float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
            // 1 in the edge band, 0 in the fill. With edgeWidth 3, halfway up the left side, x = 2
            // has outside = -2.5 and rim 1, while x = 3 has -3.5 and rim 0: exactly three texels
            // of edge colour.
            const float rim = std::clamp(outside + edgeWidth + 0.5f, 0.0f, 1.0f);
            glm::vec4 c = glm::mix(fill, edge, rim);
            c.a *= coverage;
            texture->SetPixel(x, y, c);
        }
    auto sprite = std::make_shared<ui::Sprite>();
    sprite->name = name;
    sprite->texture = texture;
    sprite->size = {static_cast<float>(kSide), static_cast<float>(kSide)};
    // The slice border must stay larger than the corner radius, or stretching the card would
    // distort the curve. Here 30 texels are kept on each side and the middle 36 stretch.
    sprite->border = glm::vec4(kCorner + 4.0f);
    return sprite;
}

GameObject& TopBar(GameObject& parent, BladeShopManager& shop) {
    GameObject& bar = Panel(parent, "TopBar", palette::kNight);
    Place(RectOf(bar), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -kTopBarHeight}, {0.0f, 0.0f});
    ui::Text& title = Label(bar, "Title", "BLADES", 80.0f, true, palette::kMagenta);
    // The title ends 40 + 130 = 170 units below the top, just above the underline at 172; move or
    // resize them together.
    RectOf(title).Pin({0.5f, 1.0f}, {520.0f, 130.0f}, {0.0f, -40.0f});
    GameObject& underline = Panel(bar, "Underline", palette::kCyan, true);
    RectOf(underline).Pin({0.5f, 1.0f}, {240.0f, 10.0f}, {0.0f, -172.0f});

    ui::Button& close = TextButton(bar, "CloseBtn", "BACK", palette::kCyan, palette::kInk, 40.0f);
    RectOf(close).Pin({0.0f, 1.0f}, {210.0f, 96.0f}, {28.0f, -62.0f});
    shop.CloseBtn = &close;

    BuildGemsCounter(bar, {1.0f, 1.0f}, {-28.0f, -62.0f});
    return bar;
}

// The window the stand's camera shows through: nothing of the canvas is drawn there but the
// bonus line at its foot.
GameObject& Stand(GameObject& root, BladeShopManager& shop) {
    GameObject& area = Element(root, kStandAreaName).gameObject();
    Place(RectOf(area), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, kPanelHeight}, {0.0f, -kTopBarHeight});
    ui::Text& bonus = Label(area, "BonusLabel", "", 46.0f, true, palette::kSun, ui::TextAnchor::MiddleCenter, true);
    Place(RectOf(bonus), {0.0f, 0.0f}, {1.0f, 0.0f}, {40.0f, 14.0f}, {-40.0f, 84.0f});
    shop.BonusLabel = &bonus;
    // What the camera frames: the area above the bonus line.
    GameObject& window = Element(area, "StandWindow").gameObject();
    // Raised by 100 units to clear the bonus line, which ends at 84. StandCamera measures this
    // rectangle, so its size also sets how large the blade looks.
    Place(RectOf(window), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 100.0f}, {0.0f, 0.0f});

    // The world side: a disc to stand on, the blade's holder, a light and the camera.
    GameObject& standRoot = GameObject::Create("Stand");
    // Created without a canvas parent, so the canvas's scaling does not touch these world
    // positions.
    standRoot.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    GameObject& disc = GameObject::Create("Pedestal", &standRoot.transform());
    disc.transform().SetLocalPosition({0.0f, kStandPoint.y - 1.0f, 0.0f});
    // Squashing the sphere to 7% of its height turns it into the flat disc.
    disc.transform().SetLocalScale({1.0f, 0.07f, 1.0f});
    disc.AddComponent<engine::render::MeshFilter>().mesh = engine::render::shapes::Sphere(0.8f, 12, 32);
    auto discMaterial = engine::render::MakeMaterial("Pedestal", engine::render::Shading::Lit,
                                                     {palette::kMagenta.r * 0.6f, palette::kMagenta.g * 0.6f, palette::kMagenta.b * 0.6f, 1.0f});
    disc.AddComponent<engine::render::MeshRenderer>().materials = {discMaterial};

    GameObject& preview = GameObject::Create("Preview", &standRoot.transform());
    // The grip goes 0.6 below the centre of the view and 0.4 above the pedestal's centre, leaving
    // the blade room to rise through the window.
    preview.transform().SetLocalPosition({0.0f, 1.8f, 0.0f});
    preview.AddComponent<Turntable>();
    shop.Preview = &preview;

    GameObject& light = GameObject::Create("StandLight");
    light.transform().SetLocalEulerAngles({35.0f, -25.0f, 0.0f});
    auto& sun = light.AddComponent<engine::render::Light>();
    sun.color = {1.0f, 0.95f, 1.0f};
    sun.intensity = 1.1f;

    GameObject& cameraObject = GameObject::Create("StandCamera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    // The same colour as the top bar and the panel, so the opening in the canvas blends in with
    // them.
    camera.backgroundColor = palette::kNight;
    camera.fieldOfView = 30.0f;
    auto& framing = cameraObject.AddComponent<StandCamera>();
    framing.window = &RectOf(window);
    return area;
}

GameObject& GemsButton(GameObject& parent, BladeShopManager& shop) {
    ui::Button& button = RoundButton(parent, "GemsBuyBtn", palette::kMagenta);
    GameObject& object = button.gameObject();
    Icon(object, "GemIcon", art::Gem(), palette::kText).GetComponent<ui::RectTransform>()->Pin({0.0f, 0.5f}, {70.0f, 70.0f}, {34.0f, 0.0f});
    ui::Text& price = Label(object, "GemsLabel", "0", 60.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    // Starts at 110 because the icon takes 34 to 104.
    Place(RectOf(price), {0.0f, 0.0f}, {1.0f, 1.0f}, {110.0f, 0.0f}, {-24.0f, 0.0f});
    shop.GemsBuyBtn = &button;
    shop.GemsLabel = &price;
    return object;
}

GameObject& AdsButton(GameObject& parent, BladeShopManager& shop) {
    ui::Button& button = RoundButton(parent, "AdsBuyBtn", palette::kSun);
    GameObject& object = button.gameObject();
    auto& look = object.AddComponent<AdsButtonManager>();
    ui::Image& camera = Icon(object, "AdIcon", art::Camera(), palette::kInk);
    RectOf(camera).Pin({0.0f, 0.5f}, {70.0f, 48.0f}, {30.0f, 18.0f});
    ui::Image& spinner = Icon(object, "AdProgress", art::SpinnerArc(), palette::kInk);
    RectOf(spinner).Pin({0.0f, 0.5f}, {64.0f, 64.0f}, {34.0f, 18.0f});
    // Shares its place with the camera icon, so it starts hidden; the AdsButtonManager on this
    // button holds both images.
    spinner.gameObject().SetActive(false);
    look.AdBanner = &camera;
    look.Progress = &spinner;

    ui::Text& label = Label(object, "AdsLabel", "", 28.0f, true, palette::kInk, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(label), {0.0f, 0.5f}, {1.0f, 1.0f}, {116.0f, -6.0f}, {-20.0f, -10.0f});
    ui::Text& counter = Label(object, "AdsCounter", "0/0", 30.0f, true, palette::kInk, ui::TextAnchor::MiddleRight, true);
    Place(RectOf(counter), {0.0f, 0.0f}, {1.0f, 0.5f}, {116.0f, 12.0f}, {-20.0f, 2.0f});

    GameObject& sliderObject = Panel(object, "AdsSlider", {palette::kInk.r, palette::kInk.g, palette::kInk.b, 0.35f}, true);
    // Stops 110 units short of the right side to leave room for the counter, whose right-aligned
    // text ends 20 from it. On a button 600 wide the bar runs from 30 to 490.
    Place(RectOf(sliderObject), {0.0f, 0.0f}, {1.0f, 0.0f}, {30.0f, 22.0f}, {-110.0f, 46.0f});
    auto& slider = sliderObject.AddComponent<ui::Slider>();
    // A display of progress only. Its images also give up raycasts below, so a tap on the bar
    // reaches the button behind it.
    slider.interactable = false;
    slider.transition = ui::Transition::None;
    slider.wholeNumbers = true;
    GameObject& fillArea = Element(sliderObject, "Fill Area").gameObject();
    RectOf(fillArea).Stretch();
    GameObject& fill = Panel(fillArea, "Fill", palette::kInk, true);
    RectOf(fill).Stretch();
    fill.GetComponent<ui::Image>()->raycastTarget = false;
    slider.fillRect = &RectOf(fill);
    sliderObject.GetComponent<ui::Image>()->raycastTarget = false;

    shop.AdsBuyBtn = &button;
    shop.AdsLabel = &label;
    shop.AdsCounter = &counter;
    shop.AdsSlider = &slider;
    return object;
}

// What the selected blade offers: the equipped mark, the equip button, or the two prices.
void Actions(GameObject& panel, BladeShopManager& shop) {
    // This mark and the two sections after it occupy the same strip at the panel's top, so only
    // one should be active at a time. All three start inactive, and nothing shows until one is
    // chosen.
    GameObject& equipped = Panel(panel, "Equipped", palette::kCard, true);
    RectOf(equipped).Pin({0.5f, 1.0f}, {560.0f, 150.0f}, {0.0f, -60.0f});
    Icon(equipped, "Mark", art::Star(), palette::kCyan).GetComponent<ui::RectTransform>()->Pin({0.0f, 0.5f}, {70.0f, 70.0f}, {56.0f, 0.0f});
    Label(equipped, "Label", "EQUIPPED", 60.0f, true, palette::kCyan).GetComponent<ui::RectTransform>()->Stretch({90.0f, 0.0f, 0.0f, 0.0f});
    equipped.SetActive(false);
    shop.Equipped = &equipped;

    GameObject& free = Element(panel, "FreeSection").gameObject();
    Place(RectOf(free), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -250.0f}, {0.0f, -40.0f});
    ui::Button& equip = TextButton(free, "Equip", "EQUIP", palette::kCyan, palette::kInk, 64.0f);
    RectOf(equip).Pin({0.5f, 0.5f}, {520.0f, 160.0f});
    free.SetActive(false);
    shop.FreeSection = &free;
    shop.Equip = &equip;

    GameObject& paid = Element(panel, "PaidSection").gameObject();
    Place(RectOf(paid), {0.0f, 1.0f}, {1.0f, 1.0f}, {40.0f, -250.0f}, {-40.0f, -40.0f});
    auto& row = paid.AddComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 30.0f;
    row.childAlignment = ui::TextAnchor::MiddleCenter;
    // The row leaves heights alone, so the 160 units set through sizeDelta below stand. At the
    // widths given there the two buttons and the gap need 360 + 30 + 600 = 990 units.
    row.childControlHeight = false;
    RectOf(GemsButton(paid, shop)).sizeDelta = {360.0f, 160.0f};
    RectOf(AdsButton(paid, shop)).sizeDelta = {600.0f, 160.0f};
    paid.SetActive(false);
    shop.PaidSection = &paid;
}

GameObject& CardTemplate(GameObject& parent) {
    GameObject& card = Element(parent, kArmorViewName).gameObject();
    RectOf(card).sizeDelta = {kCardWidth, kCardHeight};
    auto& view = card.AddComponent<BladeViewManager>();
    // The order matters: index 0 is the plain picture, also used as the starting sprite, and index
    // 1 the selected one with the thicker edge.
    view.Backgrounds = {CardPicture("blade_card", palette::kCard, {0.35f, 0.2f, 0.55f, 1.0f}, 3.0f),
                        CardPicture("blade_card_selected", {0.2f, 0.08f, 0.36f, 1.0f}, palette::kCyan, 7.0f)};
    auto& background = card.AddComponent<ui::Image>();
    background.sprite = view.Backgrounds[0];
    background.type = ui::ImageType::Sliced;
    auto& button = card.AddComponent<ui::Button>();
    button.colors.pressedColor = {0.7f, 0.7f, 0.8f, 1.0f};
    button.colors.disabledColor = {1.0f, 1.0f, 1.0f, 1.0f}; // the coming-soon mark says it
    view.Parent = &button;

    auto& icon = Element(card, "Icon").gameObject().AddComponent<ui::RawImage>();
    // Raised by 16 so the icon spans 61 to 271 of the card's 300 units and clears the equipped
    // badge, which ends at 58.
    RectOf(icon).Pin({0.5f, 0.5f}, {210.0f, 210.0f}, {0.0f, 16.0f});
    icon.texture = art::CoverPlaceholder();
    icon.raycastTarget = false;
    view.Icon = &icon;

    GameObject& equipped = Panel(card, "Equipped", palette::kCyan, true);
    RectOf(equipped).Pin({0.5f, 0.0f}, {200.0f, 46.0f}, {0.0f, 12.0f});
    equipped.GetComponent<ui::Image>()->raycastTarget = false;
    Label(equipped, "Label", "EQUIPPED", 28.0f, true, palette::kInk).GetComponent<ui::RectTransform>()->Stretch();
    equipped.SetActive(false);
    view.Equipped = &equipped;

    GameObject& soon = Panel(card, "CommingSoon", palette::kShade, true);
    RectOf(soon).Stretch({6.0f, 6.0f, 6.0f, 6.0f});
    // This shade covers nearly the whole card; if it took raycasts, taps would stop here instead
    // of reaching the card's button.
    soon.GetComponent<ui::Image>()->raycastTarget = false;
    Icon(soon, "Lock", art::Lock(), palette::kSun).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {64.0f, 80.0f}, {0.0f, 30.0f});
    Label(soon, "Label", "SOON", 40.0f, true, palette::kSun).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {220.0f, 60.0f}, {0.0f, -50.0f});
    soon.SetActive(false);
    view.CommingSoon = &soon;

    // Stays inactive as the pattern for cards; the shop reaches it through ArmorView.
    card.SetActive(false);
    return card;
}

void Cards(GameObject& panel, BladeShopManager& shop) {
    GameObject& scrollObject = Element(panel, "ArmorScroll").gameObject();
    // The strip runs from 110 to 450, exactly one card plus the row's 20 units of padding above
    // and below. The action sections start at 550, so 100 units stay free between them.
    Place(RectOf(scrollObject), {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 110.0f}, {0.0f, 110.0f + kCardHeight + 40.0f});
    auto [scroll, viewport, content] = MakeScrollView(scrollObject, kArmorListName, true);
    auto& row = content.gameObject().AddComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 26.0f;
    row.padding = {40.0f, 40.0f, 20.0f, 20.0f};
    row.childAlignment = ui::TextAnchor::MiddleLeft;
    row.childControlHeight = false;
    // Lets the content grow with its cards, which gives the scroll its range: five cards need 5 *
    // 250 + 4 * 26 + 80 = 1434 units.
    content.gameObject().AddComponent<ui::ContentSizeFitter>().horizontalFit = ui::FitMode::PreferredSize;
    shop.ArmorList = &content.transform();
    shop.Scroll = &scroll;
    // Parented to the panel rather than the row, so the template takes no place among the listed
    // cards.
    shop.ArmorView = &CardTemplate(panel);
}

GameObject& NoAds(GameObject& parent, BladeShopManager& shop) {
    // The helper's result must hold references to the objects it built, because the addresses of
    // both outlive this function.
    auto [screen, ok] = NoVideoPanel(parent, "NoAdsScreen", "NoAdsButton");
    shop.NoAdsButton = &ok;
    return screen;
}

} // namespace

void BuildBladeShopScene(engine::Scene&) {
    // Over the level list's canvas, which steps aside while the shop shows (its list hides).
    ui::Canvas& canvas = MakeCanvas("BladeShopCanvas", 10);
    GameObject& root = canvas.gameObject();

    // The cards send their messages up to the shop; its broadcasts go down to them.
    GameObject& shopObject = Element(root, kBladeShopName).gameObject();
    RectOf(shopObject).Stretch();
    // Has to exist before the helpers below run, since they write their widgets straight into its
    // fields.
    auto& shop = shopObject.AddComponent<BladeShopManager>();
    TraceAsScreen(shopObject);

    Stand(shopObject, shop);
    TopBar(shopObject, shop);

    GameObject& panel = Panel(shopObject, "ShopPanel", palette::kNight);
    Place(RectOf(panel), {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, kPanelHeight});
    GameObject& edge = Panel(panel, "Edge", palette::kCardEdge);
    Place(RectOf(edge), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -4.0f}, {0.0f, 0.0f});
    ui::Image& glow = Icon(panel, "Glow", art::Glow(), {palette::kMagenta.r, palette::kMagenta.g, palette::kMagenta.b, 0.18f});
    // The glow is drawn 1700 by 900, wider than tall, so the picture must be free to stretch.
    glow.preserveAspect = false;
    RectOf(glow).Pin({0.5f, 0.0f}, {1700.0f, 900.0f}, {0.0f, -380.0f});
    Actions(panel, shop);
    Cards(panel, shop);

    shop.NoAdsScreen = &NoAds(shopObject, shop);
    // Hangs from the canvas root rather than the shop object, so it lies outside the shop's
    // downward broadcasts and stays independent of that object's active state.
    shop.LoadingScreen = &LoadingOverlay(root, "LoadingScreen");
}

// Must be called before the scene is loaded by this name.
void RegisterBladeShopScene() { engine::SceneManager::Register(kBladeShopScene, BuildBladeShopScene); }

} // namespace scenes
