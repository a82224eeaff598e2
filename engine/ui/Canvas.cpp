/*
 * Lays out the UI hierarchy and records what it shows as flat lists of placed graphics.
 * ForceUpdateCanvases picks the root canvases out of a shared registry, sorts them and has each
 * walk its tree: UpdateLayout sets up a screen-sized root state, then Visit and VisitChildren
 * recurse with a NodeState that carries position, scale, clip and group settings downwards. A
 * parent is placed before its children and its graphic recorded before theirs, so the lists run
 * back to front.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"

namespace engine::ui {
namespace {

// Shared by all canvases. It holds plain pointers, so OnDisable must take a canvas out of both
// lists before it goes away.
struct Registry {
    std::vector<Canvas*> enabled;
    std::vector<Canvas*> roots; // of the latest update, drawing order
    std::uint64_t nextOrder = 1;
    std::uint64_t pass = 1;
    // The frame whose late update already ran, and the engine it belonged to.
    const Engine* lateEngine = nullptr;
    long lateFrame = -1;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The UI parts of one object, found with one pass over its components.
struct Parts {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    LayoutGroup* layout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    Selectable* selectable = nullptr;
    bool mask = false;
};

// The first component of each kind wins, and a kind already found is not cast for again. The
// RectTransform is tested before the enabled check, so a disabled one still places its object; the
// other parts count only while enabled.
Parts FindParts(const GameObject& object) {
    Parts parts;
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (!c->IsAlive()) continue;
        if (!parts.rect)
            if (auto* r = dynamic_cast<RectTransform*>(c)) {
                parts.rect = r;
                continue;
            }
        if (!c->enabled()) continue;
        if (!parts.graphic)
            if (auto* g = dynamic_cast<Graphic*>(c)) {
                parts.graphic = g;
                continue;
            }
        if (!parts.group)
            if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
                parts.group = g;
                continue;
            }
        if (!parts.layout)
            if (auto* l = dynamic_cast<LayoutGroup*>(c)) {
                parts.layout = l;
                continue;
            }
        if (!parts.fitter)
            if (auto* f = dynamic_cast<ContentSizeFitter*>(c)) {
                parts.fitter = f;
                continue;
            }
        if (!parts.mask && dynamic_cast<RectMask2D*>(c)) {
            parts.mask = true;
            continue;
        }
        if (!parts.selectable)
            if (auto* s = dynamic_cast<Selectable*>(c)) parts.selectable = s;
    }
    return parts;
}

// With a pivot of 200 and a scale of 2, a local x of -50 and a width of 100 become 100 and 200.
Rect ToScreen(const Rect& local, glm::vec2 pivot, glm::vec2 scale) {
    return {pivot.x + local.x * scale.x, pivot.y + local.y * scale.y, local.width * scale.x, local.height * scale.y};
}

// Touching the clip's edge counts as inside, so that a zero-size holder on the edge keeps its children.
bool WhollyOutside(const Rect& r, const Rect& clip) {
    const glm::vec2 lo = glm::min(r.min(), r.max()); // a flipped scale gives a negative size
    const glm::vec2 hi = glm::max(r.min(), r.max());
    return hi.x < clip.xMin() || lo.x > clip.xMax() || hi.y < clip.yMin() || lo.y > clip.yMax();
}

} // namespace

Canvas::Canvas(const Canvas& other)
    : Cloneable(other),
      sortingOrder(other.sortingOrder),
      scaleMode(other.scaleMode),
      referenceResolution(other.referenceResolution),
      matchWidthOrHeight(other.matchWidthOrHeight),
      scaleFactor(other.scaleFactor) {}

float Canvas::ScaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // Blending logarithms makes the mix geometric. On a 2160 x 1920 screen with a 1080 x 1920
    // reference, byWidth is 1 and byHeight 0, so match 0 gives 2, match 1 gives 1 and match 0.5
    // about 1.41.
    const float byWidth = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    const float byHeight = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

bool Canvas::IsRoot() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        // A disabled canvas above does not count, so a canvas below it can be a root itself.
        if (const Canvas* above = t->gameObject().GetComponent<Canvas>(); above && above->enabled()) return false;
    }
    return true;
}

void Canvas::OnEnable() {
    Registry& registry = TheRegistry();
    // A fresh number at each enabling: a canvas switched off and on again draws after the others
    // of its sortingOrder.
    order_ = registry.nextOrder++;
    registry.enabled.push_back(this);
    EventSystem::Ensure();
}

void Canvas::OnDisable() {
    Registry& registry = TheRegistry();
    std::erase(registry.enabled, this);
    std::erase(registry.roots, this);
    graphics_.clear();
}

const std::vector<Canvas*>& Canvas::RootCanvases() { return TheRegistry().roots; }

std::uint64_t Canvas::LayoutPass() { return TheRegistry().pass; }

void Canvas::ForceUpdateCanvases() {
    Registry& registry = TheRegistry();
    ++registry.pass;
    registry.roots.clear();
    for (Canvas* canvas : registry.enabled) {
        // Nested canvases are left out because their root's walk reaches them; laying them out
        // here too would treat them as screen-sized.
        if (canvas->IsRoot()) registry.roots.push_back(canvas);
    }
    // Insertion sort: stable, and it allocates nothing.
    auto& roots = registry.roots;
    for (std::size_t i = 1; i < roots.size(); ++i) {
        Canvas* moving = roots[i];
        std::size_t j = i;
        // Equal sorting orders fall back to order_: canvases with orders 5, 0, 5 end as the 0,
        // then the two 5s with the earlier enabled first.
        while (j > 0 && (roots[j - 1]->sortingOrder > moving->sortingOrder ||
                         (roots[j - 1]->sortingOrder == moving->sortingOrder && roots[j - 1]->order_ > moving->order_))) {
            roots[j] = roots[j - 1];
            --j;
        }
        roots[j] = moving;
    }
    for (Canvas* canvas : roots) canvas->UpdateLayout();
}

void Canvas::UpdateCanvasesAfterUpdate() {
    Registry& registry = TheRegistry();
    const Engine* engine = Engine::TryCurrent();
    const long frame = Time::frameCount();
    // The engine is compared as well because another engine can reach the same frame number.
    if (registry.lateEngine == engine && registry.lateFrame == frame) return;
    registry.lateEngine = engine;
    registry.lateFrame = frame;
    ForceUpdateCanvases();
}

void Canvas::UpdateLayout() {
    graphics_.clear();
    const glm::vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    scale_ = ScaleFactor();
    size_ = screen / scale_;

    Transform& t = transform();
    t.SetLocalPosition({screen * 0.5f, t.localPosition().z});
    t.SetLocalScale({scale_, scale_, 1.0f});

    NodeState root;
    root.rect = {-size_.x * 0.5f, -size_.y * 0.5f, size_.x, size_.y};
    root.pivot = screen * 0.5f;
    root.scale = glm::vec2(scale_);
    root.clip = {0.0f, 0.0f, screen.x, screen.y};

    const Parts parts = FindParts(gameObject());
    if (parts.rect) {
        parts.rect->SetAsCanvasRoot(size_);
        parts.rect->SetUpdateResult(*this, root.pivot, root.scale, root.scale, scale_);
    }
    if (parts.group) {
        root.alpha = parts.group->alpha;
        root.blocksRaycasts = parts.group->blocksRaycasts;
        root.interactable = parts.group->interactable;
    }
    if (parts.layout) parts.layout->Arrange(root.rect);
    if (parts.selectable) parts.selectable->ShowState(root.interactable);
    if (parts.graphic && parts.graphic->isActiveAndEnabled()) {
        graphics_.push_back({parts.graphic, root.clip, root.clip, root.scale, root.alpha,
                             parts.graphic->raycastTarget && root.blocksRaycasts});
    }
    VisitChildren(t, root, nullptr);
}

void Canvas::VisitChildren(Transform& node, const NodeState& state, LayoutGroup* layout) {
    const auto& children = node.children();
    std::size_t first = 0;
    std::size_t last = children.size();
    // Under a mask, a column's children out of the clip are not looked at.
    if (layout && state.masked && state.scale.x != 0.0f && state.scale.y != 0.0f) {
        // Undoes ToScreen to bring the clip into the node's space: clip x from 100 to 300 with
        // pivot 200 and scale 2 becomes -50 to 50. The min and max below put the corners back in
        // order under a negative scale; a zero scale was ruled out above.
        const glm::vec2 a = (state.clip.min() - state.pivot) / state.scale;
        const glm::vec2 b = (state.clip.max() - state.pivot) / state.scale;
        const Rect localClip = Rect::MinMax(glm::min(a, b), glm::max(a, b));
        std::size_t from = 0, to = 0;
        if (layout->ChildrenInView(localClip, from, to)) {
            // Cut to the child count so that the loop cannot index past the end; without a range,
            // all children are visited.
            first = std::min(from, children.size());
            last = std::min(to, children.size());
        }
    }
    for (std::size_t i = first; i < last; ++i) Visit(*children[i], state);
}

void Canvas::Visit(Transform& node, const NodeState& parent) {
    GameObject& object = node.gameObject();
    if (!object.activeInHierarchy() || object.IsDestroyed()) return;
    const Parts parts = FindParts(object);

    NodeState state;
    const glm::vec3 scale3 = node.localScale();
    const glm::vec2 localScale{scale3.x, scale3.y};
    glm::vec2 position{0.0f};
    if (RectTransform* rt = parts.rect) {
        position = rt->Place(parent.rect);
        // The preferred size is asked of the rect the first Place gave, hence placing twice.
        // sizeDelta is the size beyond the anchor span: with anchors spanning a 400-unit parent, a
        // preferred width of 300 makes it -100; with the anchors together the span is 0 and it is
        // 300.
        if (parts.fitter && parts.layout) {
            const glm::vec2 preferred = parts.layout->PreferredSize(rt->rect());
            const glm::vec2 span = (rt->anchorMax - rt->anchorMin) * parent.rect.size();
            if (parts.fitter->horizontalFit == FitMode::PreferredSize) rt->sizeDelta.x = preferred.x - span.x;
            if (parts.fitter->verticalFit == FitMode::PreferredSize) rt->sizeDelta.y = preferred.y - span.y;
            position = rt->Place(parent.rect);
        }
        state.rect = rt->rect();
    } else {
        // A plain object inside the UI: its space is its parent's rect, moved and scaled.
        const glm::vec3 local = node.localPosition();
        position = {local.x, local.y};
        // A zero scale is replaced by 1 to avoid dividing by zero.
        const glm::vec2 safe{localScale.x != 0.0f ? localScale.x : 1.0f, localScale.y != 0.0f ? localScale.y : 1.0f};
        // Covers the parent's rect again once moved and scaled: a parent x of -50 and width of
        // 100, with position 10 and scale 2, give -30 and 50, and 10 + 2 * -30 is -50.
        state.rect = {(parent.rect.x - position.x) / safe.x, (parent.rect.y - position.y) / safe.y,
                      parent.rect.width / safe.x, parent.rect.height / safe.y};
    }
    // `position` is in the parent's units, so it takes the parent's scale; the node's own scale
    // counts only for what lies inside it.
    state.pivot = parent.pivot + parent.scale * position;
    state.scale = parent.scale * localScale;
    // Must stay ahead of the masked return below, or an element scrolled out would not get this
    // update's result.
    if (parts.rect) parts.rect->SetUpdateResult(*this, state.pivot, state.scale, parent.scale, scale_);

    state.alpha = parent.alpha;
    state.blocksRaycasts = parent.blocksRaycasts;
    state.interactable = parent.interactable;
    if (parts.group) {
        // Alphas multiply down the tree (0.5 under 0.5 shows at 0.25), while the two flags can be
        // turned off below but not on again.
        state.alpha *= parts.group->alpha;
        state.blocksRaycasts = state.blocksRaycasts && parts.group->blocksRaycasts;
        state.interactable = state.interactable && parts.group->interactable;
    }

    const Rect onScreen = ToScreen(state.rect, state.pivot, state.scale);
    // A card scrolled out of its viewport keeps its own rect (its list still measures it) and
    // costs nothing else: nothing below it is placed, laid out, drawn or pressed.
    if (parent.masked && WhollyOutside(onScreen, parent.clip)) return;
    // Runs before VisitChildren so that the children are placed by what it sets.
    if (parts.layout) parts.layout->Arrange(state.rect);
    if (parts.selectable) parts.selectable->ShowState(state.interactable);
    if (parts.graphic && parts.graphic->isActiveAndEnabled()) {
        // Takes the parent's clip: a mask on this node limits its descendants, not its own
        // graphic.
        graphics_.push_back({parts.graphic, onScreen, parent.clip, state.scale, state.alpha,
                             parts.graphic->raycastTarget && state.blocksRaycasts});
    }
    state.clip = parts.mask ? parent.clip.Intersect(onScreen) : parent.clip;
    state.masked = parent.masked || parts.mask;
    VisitChildren(node, state, parts.layout);
}

} // namespace engine::ui
