/*
 * Answers by-name questions about the UI on screen and writes that UI out as JSON. Lookups and the
 * dump share Walk, which refreshes the layout, then hands each active object to a callback with
 * its path and the clip left by the masks above it. Find filters by kind and name, ties a match to
 * a drawn graphic and keeps the one latest in drawing order. The graphic placements belong to the
 * current layout, so they are read after that refresh and used within the same call.
 */
#include "engine/ui/UiLookup.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"

namespace engine::ui {
namespace {

using DrawOrder = std::pair<std::size_t, std::size_t>; // canvas, then graphic within it

struct Drawn {
    DrawOrder order;
    const GraphicPlacement* placement = nullptr;
};

// Where each graphic of this frame's layout sits in the drawing order.
std::unordered_map<const Graphic*, Drawn> DrawnGraphics() {
    // The entries point into the canvases' own placement lists, so the map is good only until
    // those change. Orders compare by canvas first: {0, 57} is drawn before {1, 0}.
    std::unordered_map<const Graphic*, Drawn> drawn;
    const auto& roots = Canvas::RootCanvases();
    for (std::size_t c = 0; c < roots.size(); ++c) {
        const auto& graphics = roots[c]->graphics();
        for (std::size_t g = 0; g < graphics.size(); ++g) drawn[graphics[g].graphic] = {{c, g}, &graphics[g]};
    }
    return drawn;
}

bool Alive(const Component& c) { return c.IsAlive() && c.isActiveAndEnabled(); }

template <class T>
T* Own(const GameObject& object) {
    for (const auto& owned : object.components()) {
        if (!owned->IsAlive()) continue;
        if (auto* found = dynamic_cast<T*>(owned.get())) return found;
    }
    return nullptr;
}

// The first graphic drawn with some colour at or below `node`: what makes a control seen.
const Drawn* FirstDrawn(const Transform& node, const std::unordered_map<const Graphic*, Drawn>& drawn) {
    const GameObject& object = node.gameObject();
    if (!object.activeInHierarchy() || object.IsDestroyed()) return nullptr;
    // The object's own graphics are tried before its children, so a button with a background takes
    // the background's place in the order, and one without takes that of its first drawn child. A
    // graphic at alpha 0 is passed over and the search goes on.
    for (const auto& owned : object.components()) {
        if (auto* graphic = dynamic_cast<Graphic*>(owned.get())) {
            if (auto it = drawn.find(graphic); it != drawn.end() && it->second.placement->alpha > 0.0f) return &it->second;
        }
    }
    for (const Transform* child : node.children()) {
        if (const Drawn* found = FirstDrawn(*child, drawn)) return found;
    }
    return nullptr;
}

// Rects that share no area; a rect of no size counts by its centre.
bool ClippedOut(const Rect& rect, const Rect& clip) {
    // An empty rect has an empty intersection with anything, so without this case it would be
    // clipped out even in the middle of a mask. At (50, 50) in a clip of 0 to 100 it stays, as
    // does a centre right on the edge.
    if (rect.Empty()) {
        const glm::vec2 c = rect.center();
        return c.x < clip.x || c.y < clip.y || c.x > clip.xMax() || c.y > clip.yMax();
    }
    return rect.Intersect(clip).Empty();
}

struct Visit {
    const Transform* node;
    std::string path;
    Rect clip;
    bool masked;
};

// Every showing object under the root canvases, parents before children, in drawing order.
template <class F>
void Walk(F&& f) {
    Canvas::ForceUpdateCanvases();
    const Rect screen{0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    for (Canvas* canvas : Canvas::RootCanvases()) {
        // The clip starts as the screen but masked starts false, and callers apply the clip only
        // when masked is true. An element beyond the screen's edge with no mask above it therefore
        // still counts as unclipped.
        std::vector<Visit> stack{{&canvas->transform(), canvas->gameObject().name(), screen, false}};
        while (!stack.empty()) {
            Visit visit = std::move(stack.back());
            stack.pop_back();
            const GameObject& object = visit.node->gameObject();
            if (!object.activeInHierarchy() || object.IsDestroyed()) continue;
            const RectTransform* rt = Own<RectTransform>(object);
            f(object, rt, visit);
            // A mask trims what lies below it, not its own object, so the callback has already had
            // the inherited clip. Nested masks keep narrowing: 0 to 100 and then 40 to 200 leaves
            // 40 to 100.
            Rect clip = visit.clip;
            bool masked = visit.masked;
            if (const RectMask2D* mask = Own<RectMask2D>(object); mask && mask->enabled() && rt) {
                clip = clip.Intersect(rt->screenRect());
                masked = true;
            }
            const auto& children = visit.node->children();
            // Pushed last to first because the stack gives back the latest: children A, B, C come
            // out as A, everything below A, then B.
            for (std::size_t i = children.size(); i-- > 0;) {
                stack.push_back({children[i], visit.path + "/" + children[i]->gameObject().name(), clip, masked});
            }
        }
    }
}

// A control's own interactable state: selectables by their rule, other handlers while enabled.
// Returns false when the object holds no control at all.
bool IsControl(const GameObject& object, bool& interactable) {
    bool control = false;
    interactable = false;
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (!c->IsAlive()) continue;
        // Tested before the handler interfaces, so a selectable that also handles pointers follows
        // its own rule and is not interactable merely for being enabled. One usable component is
        // enough for the whole object.
        if (auto* selectable = dynamic_cast<Selectable*>(c)) {
            control = true;
            interactable = interactable || selectable->IsInteractable();
        } else if (dynamic_cast<IPointerDownHandler*>(c) || dynamic_cast<IPointerClickHandler*>(c) ||
                   dynamic_cast<IDragHandler*>(c) || dynamic_cast<IBeginDragHandler*>(c)) {
            control = true;
            interactable = interactable || Alive(*c);
        }
    }
    return control;
}

bool Reads(const GameObject& object, std::string_view name) {
    std::vector<Text*> texts;
    object.GetComponentsInChildren<Text>(texts);
    for (const Text* text : texts) {
        if (Alive(*text) && text->text == name) return true;
    }
    return false;
}

// Its name or a text it shows. A name with '/' names the control last and some of its
// ancestors before it, in order ("LevelView_3/Play"), which tells apart the same control on
// the cards of a list, unless a text reads it whole.
bool NamedBy(const GameObject& object, std::string_view path, std::string_view name, bool ownTextOnly = false) {
    // With ownTextOnly the children's texts don't count. Otherwise a panel would match a label
    // inside it and could pass for showing while a mask hides that label. A control is matched by
    // its children's texts too, since its caption may sit in one.
    if (name.find('/') == std::string_view::npos) {
        if (object.name() == name) return true;
        if (!ownTextOnly) return Reads(object, name);
        const Text* own = Own<Text>(object);
        return own && Alive(*own) && own->text == name;
    }
    // A text with a slash of its own ("2/3") is read as a whole too.
    if (const Text* own = Own<Text>(object); own && Alive(*own) && own->text == name) return true;
    std::vector<std::string_view> wanted;
    // The bound is inclusive so that a trailing slash yields an empty last piece: "a/" gives "a"
    // and "".
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t slash = std::min(name.find('/', at), name.size());
        wanted.push_back(name.substr(at, slash - at));
        at = slash + 1;
    }
    std::vector<std::string_view> have;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        have.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (have.empty() || have.back() != wanted.back()) return false;
    // The ancestors named, nearest first, each above the one matched before it.
    std::size_t h = have.size() - 1;
    // Ancestors may be skipped but not reordered. For "LevelView_3/Play" on
    // "Canvas/List/LevelView_3/Panel/Play", h starts at 4, steps past Panel to 3, matches
    // LevelView_3 and moves to 2, so a further name could only match List or Canvas. Running out
    // of ancestors with a name left is a miss.
    for (std::size_t w = wanted.size() - 1; w-- > 0;) {
        while (h > 0 && have[h - 1] != wanted[w]) --h;
        if (h == 0) return false;
        --h;
    }
    return true;
}

// JSON has no NaN or infinity, so they become null. to_chars gives the shortest digits that read
// back as the same float, with a point whatever the locale.
void AppendNumber(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, ec == std::errc() ? end : digits);
}

ControlLookup Find(std::string_view name, bool controlsOnly) {
    ControlLookup found;
    bool matched = false;
    bool matchedShowing = false;
    DrawOrder best{};
    std::unordered_map<const Graphic*, Drawn> drawn;
    bool drawnKnown = false;
    Walk([&](const GameObject& object, const RectTransform* rt, const Visit& visit) {
        bool interactable = false;
        if (!rt) return;
        const bool control = IsControl(object, interactable);
        if (controlsOnly && !control) return;
        // IsShowing asks only whether the thing is seen, so a disabled control or a plain label
        // must pass the test further down.
        if (!controlsOnly) interactable = true;
        if (!NamedBy(object, visit.path, name, !controlsOnly)) return;
        matched = true;
        // Built at the first name match, when Walk has already refreshed the layout; a name that
        // nothing carries costs no map.
        if (!drawnKnown) {
            drawn = DrawnGraphics();
            drawnKnown = true;
        }
        const Drawn* seen = FirstDrawn(*visit.node, drawn);
        const Rect rect = rt->screenRect();
        if (!seen || (visit.masked && ClippedOut(rect, visit.clip))) return;
        matchedShowing = true;
        if (!interactable) return;
        // The later place in the drawing order wins: {0, 12} replaces {0, 7}. A tie goes to the
        // newer match, as when a control without a graphic borrows its child's and the child,
        // visited later, is a match too.
        if (found.control && seen->order < best) return;
        found.control = const_cast<GameObject*>(&object);
        // Trimmed so that centre() falls on the part still seen: 0 to 100 under a mask starting at
        // 60 gives 60 to 100, centre 80.
        found.rect = visit.masked ? rect.Intersect(visit.clip) : rect;
        best = seen->order;
    });
    if (!found.control) {
        found.reason = matched && matchedShowing ? "it is not interactable" : "no such control showing";
    }
    return found;
}
} // namespace

ControlLookup FindControl(std::string_view name) { return Find(name, true); }

bool IsShowing(std::string_view name) { return Find(name, false).control != nullptr; }

// Fading is not looked at: an element at alpha 0 is listed, with visible true unless a mask cuts
// it off. Objects without a RectTransform get no entry, but their children are still walked.
void Dump(std::string& out) {
    out += "[";
    bool first = true;
    Walk([&](const GameObject& object, const RectTransform* rt, const Visit& visit) {
        if (!rt) return;
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"path\":";
        AppendJsonString(out, visit.path);
        out += ",\"name\":";
        AppendJsonString(out, object.name());
        out += ",\"text\":";
        if (const Text* text = Own<Text>(object)) AppendJsonString(out, text->text);
        else out += "null";
        out += ",\"active\":";
        out += object.activeInHierarchy() ? "true" : "false";
        out += ",\"interactable\":";
        if (const Selectable* selectable = Own<Selectable>(object)) out += selectable->IsInteractable() ? "true" : "false";
        else out += "null";
        const Rect rect = rt->screenRect();
        out += ",\"rect\":[";
        AppendNumber(out, rect.x);
        out += ',';
        AppendNumber(out, rect.y);
        out += ',';
        AppendNumber(out, rect.width);
        out += ',';
        AppendNumber(out, rect.height);
        out += "],\"image\":";
        if (const Image* image = Own<Image>(object); image && image->sprite) AppendJsonString(out, image->sprite->name);
        else if (const RawImage* raw = Own<RawImage>(object); raw && raw->texture) out += "\"texture\"";
        else out += "null";
        out += ",\"visible\":";
        out += visit.masked && ClippedOut(rect, visit.clip) ? "false" : "true";
        out += '}';
    });
    out += first ? "]\n" : "\n]\n";
}

bool DumpToFile(const std::string& path, std::string& error) {
    std::string json;
    Dump(json);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "it can't be opened for writing";
        return false;
    }
    file.write(json.data(), static_cast<std::streamsize>(json.size()));
    // Closing flushes the buffer, so an error that appears only then still reaches the check
    // below.
    file.close();
    if (!file) {
        error = "the write failed (a full disk?)";
        return false;
    }
    return true;
}

} // namespace engine::ui
