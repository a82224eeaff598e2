/*
 * Turns a group's settings and its children's parts into sizes and positions written to the
 * children's RectTransforms. Both PreferredSize and Arrange first call Measure, which either
 * confirms the slots of the previous measurement or rebuilds them; sizes of nested groups are
 * found by recursion through SizeFor. Arrange then places each slot's child and stores what it
 * wrote, so that the next check can tell a change from outside from the group's own writes.
 * ChildrenInView reads those stored placements, so it has to follow an Arrange.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// The layout parts of one child, found with one pass over its components: a list of a
// thousand cards is measured and arranged several times a frame.
struct ChildParts {
    // Null when the object has no RectTransform; Measure gives such a child no slot, and the
    // sizing functions below need it set.
    RectTransform* rect = nullptr;
    LayoutElement* element = nullptr; // enabled ones only
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
};

namespace {

ChildParts PartsOf(const GameObject& object) {
    ChildParts parts;
    // The flags are kept apart from the pointers so that a disabled first component still ends the
    // search for its kind: a second, enabled one is not used in its place.
    bool elementSeen = false, groupSeen = false, fitterSeen = false;
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (!c->IsAlive()) continue;
        // The first of each kind counts, enabled or not, as GetComponent would find it.
        if (!parts.rect)
            if (auto* r = dynamic_cast<RectTransform*>(c)) {
                parts.rect = r;
                continue;
            }
        if (!elementSeen)
            if (auto* e = dynamic_cast<LayoutElement*>(c)) {
                elementSeen = true;
                if (e->enabled()) parts.element = e;
                continue;
            }
        if (!groupSeen)
            if (auto* g = dynamic_cast<LayoutGroup*>(c)) {
                groupSeen = true;
                if (g->enabled()) parts.group = g;
                continue;
            }
        if (!fitterSeen)
            if (auto* f = dynamic_cast<ContentSizeFitter*>(c)) {
                fitterSeen = true;
                if (f->enabled()) parts.fitter = f;
                continue;
            }
    }
    return parts;
}

// Later sources override earlier ones, the layout element per axis. With a sizeDelta of 100x40, an
// own group needing 180x90 and an element with only preferredHeight 50 set, the result is 180x50.
glm::vec2 PreferredSizeOfParts(const ChildParts& child, float widthHint) {
    glm::vec2 size = child.rect->sizeDelta;
    if (child.group) {
        Rect r = child.rect->rect();
        // The nested group is asked about the width it is going to get, not its present one,
        // because a flexible grid's row count, and so its height, depends on the width.
        r.width = widthHint;
        size = child.group->PreferredSize(r);
    }
    if (child.element) {
        if (child.element->preferredWidth >= 0.0f) size.x = child.element->preferredWidth;
        if (child.element->preferredHeight >= 0.0f) size.y = child.element->preferredHeight;
    }
    return size;
}

// Puts a child's rect with its top-left corner at `topLeft` (measured from the parent rect's
// top-left corner, y downwards) with the given size.
void PlaceChild(RectTransform& child, glm::vec2 topLeft, glm::vec2 size) {
    // Only the anchors and position are written here; the caller sets sizeDelta. The anchored
    // position is that of the pivot, with y upwards: top-left (10, 20), size 100x40 and a centred
    // pivot give (60, -40).
    child.anchorMin = child.anchorMax = {0.0f, 1.0f};
    child.anchoredPosition = {topLeft.x + child.pivot.x * size.x, -(topLeft.y + (1.0f - child.pivot.y) * size.y)};
}

// Rounds up for counts of zero or more: 7 children in 3 columns give 9 / 3 = 3 rows, and 0
// children give 0, which ColumnsAndRows raises to 1.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

} // namespace

glm::vec2 LayoutGroup::PreferredSizeOf(RectTransform& child, float widthHint) {
    ChildParts parts = PartsOf(child.gameObject());
    parts.rect = &child;
    return PreferredSizeOfParts(parts, widthHint);
}

// The base class knows nothing about the order of its slots, so the caller has to look at every
// child.
bool LayoutGroup::ChildrenInView(const Rect&, std::size_t&, std::size_t&) const { return false; }

bool LayoutGroup::StillMeasured(glm::vec2 inner, const SettingsKey& settings) const {
    const Engine* engine = Engine::TryCurrent();
    // Versions are comparable only within one engine, so the engine's identity is checked as well.
    // Without an engine nothing can be confirmed and the group measures again.
    if (!engine || engine != engineSeen_ || engine->hierarchyVersion() != versionSeen_) return false;
    if (settings != settingsSeen_ || inner != innerSeen_) return false;
    // Compares the whole child list in order, inactive children included. The slots' raw pointers
    // are followed only after this and the version check have passed.
    if (transform().children() != childrenSeen_) return false;
    const glm::vec2 corner{0.0f, 1.0f};
    for (const Slot& slot : slots_) {
        const RectTransform& rt = *slot.rect;
        if (rt.sizeDelta != slot.placedSize || rt.pivot != slot.pivot) return false;
        // Anchors and position are compared only once the group has written them; before the first
        // arrangement after a measurement they still hold whatever the child had.
        if (placedOnce_ && (rt.anchoredPosition != slot.anchored || rt.anchorMin != corner || rt.anchorMax != corner))
            return false;
        if (const LayoutElement* e = slot.element;
            e && (e->ignoreLayout || e->preferredWidth != slot.preferred.x || e->preferredHeight != slot.preferred.y))
            return false;
        // What a nested group needs can change without any change to this child's own values, so
        // it is computed again, which in turn checks the nested group's children.
        if (slot.group || slot.fitter) {
            const ChildParts parts{slot.rect, slot.element, slot.group, slot.fitter};
            if (SizeFor(parts, inner) != slot.size) return false;
        }
    }
    return true;
}

bool LayoutGroup::Measure(glm::vec2 inner, const SettingsKey& settings) {
    // Measured or checked already in this layout pass: nothing else ran since.
    const std::uint64_t pass = Canvas::LayoutPass();
    if (measured_ && checkedIn_ == pass && inner == innerSeen_ && settings == settingsSeen_) return false;
    // Both outcomes below hold for the rest of the pass, so a group asked for its size by a parent
    // and arranged afterwards does not walk its children twice, unless a layout element leaves a
    // child out.
    checkedIn_ = pass;
    if (measured_ && StillMeasured(inner, settings)) return false;
    ++measures_;
    slots_.clear();
    const auto& children = transform().children();
    childrenSeen_.assign(children.begin(), children.end());
    allChildrenSlotted_ = true;
    anyScaled_ = false;
    bool leftOutByElement = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        GameObject& object = children[i]->gameObject();
        if (!object.activeInHierarchy() || object.IsDestroyed()) continue;
        const ChildParts parts = PartsOf(object);
        if (!parts.rect || (parts.element && parts.element->ignoreLayout)) {
            // Such a child may show anywhere, so ChildrenInView can no longer answer from the
            // slots alone. Inactive children, skipped above, do not matter for this.
            allChildrenSlotted_ = false;
            leftOutByElement = leftOutByElement || parts.rect;
            continue;
        }
        Slot slot;
        slot.rect = parts.rect;
        slot.element = parts.element;
        slot.group = parts.group;
        slot.fitter = parts.fitter;
        // The index counts all children, inactive and left-out ones too, because ChildrenInView
        // reports indices into the object's full child list.
        slot.child = static_cast<std::uint32_t>(i);
        slot.size = SizeFor(parts, inner);
        // The child's present values serve as the baseline for StillMeasured until Arrange
        // replaces them with what it writes.
        slot.placedSize = parts.rect->sizeDelta;
        slot.anchored = parts.rect->anchoredPosition;
        slot.pivot = parts.rect->pivot;
        slot.scale = glm::vec2(object.transform().localScale());
        anyScaled_ = anyScaled_ || slot.scale != glm::vec2(1.0f);
        if (parts.element) slot.preferred = {parts.element->preferredWidth, parts.element->preferredHeight};
        slots_.push_back(slot);
    }
    settingsSeen_ = settings;
    innerSeen_ = inner;
    engineSeen_ = Engine::TryCurrent();
    versionSeen_ = engineSeen_ ? Engine::TryCurrent()->hierarchyVersion() : 0;
    // A child left out by its layout element may come back by a setting nobody reports.
    measured_ = !leftOutByElement;
    // Forces the next Arrange to place the children even when PreferredSize was the one to trigger
    // this measurement: Arrange's own Measure then returns false, and only StillPlaced tells it
    // there is work left.
    placedOnce_ = false;
    return true;
}

// The children's placements were checked by Measure.
bool LayoutGroup::StillPlaced(const Rect& ownRect) const {
    // The position counts as well as the size, since each slot's placed rect is stored with the
    // own rect's offset included.
    return placedOnce_ && ownRect.x == placedFor_.x && ownRect.y == placedFor_.y && ownRect.width == placedFor_.width &&
           ownRect.height == placedFor_.height;
}

void LayoutGroup::Placed(const Rect& ownRect) {
    placedFor_ = ownRect;
    placedOnce_ = true;
    ++arranges_;
}

// ---------------------------------------------------------------------------------------------
// Grid

glm::ivec2 GridLayoutGroup::ColumnsAndRows(const Rect& ownRect, int count) const {
    const auto fitting = [](float room, float cell, float gap) {
        const float step = cell + gap;
        if (step <= 0.0f) return 1;
        // n cells have only n - 1 gaps, so one gap is added to the room: 320 wide with cells of
        // 100 and gaps of 10 gives 330 / 110 = 3 columns. The 0.001 keeps a rounding error from
        // losing a cell that fits exactly.
        return std::max(1, static_cast<int>(std::floor((room + gap + 0.001f) / step)));
    };
    int columns = 1;
    int rows = 1;
    switch (constraint) {
    case GridConstraint::FixedColumnCount:
        columns = std::max(1, constraintCount);
        rows = std::max(1, CeilDiv(count, columns));
        break;
    case GridConstraint::FixedRowCount:
        rows = std::max(1, constraintCount);
        columns = std::max(1, CeilDiv(count, rows));
        break;
    case GridConstraint::Flexible:
        if (startAxis == Axis::Horizontal) {
            columns = fitting(ownRect.width - padding.horizontal(), cellSize.x, spacing.x);
            rows = std::max(1, CeilDiv(count, columns));
        } else {
            rows = fitting(ownRect.height - padding.vertical(), cellSize.y, spacing.y);
            columns = std::max(1, CeilDiv(count, rows));
        }
        break;
    }
    return {columns, rows};
}

// Each setting that affects the result has to be in this key; a change to one left out would go
// unnoticed and the old arrangement would stay. Unused entries are zero.
LayoutGroup::SettingsKey GridLayoutGroup::Settings() const {
    return {padding.left, padding.right, padding.top, padding.bottom, cellSize.x, cellSize.y, spacing.x, spacing.y,
            static_cast<float>(startCorner), static_cast<float>(startAxis), static_cast<float>(constraint),
            static_cast<float>(constraintCount), static_cast<float>(childAlignment)};
}

glm::vec2 GridLayoutGroup::PreferredSize(const Rect& ownRect) {
    Measure({ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()}, Settings());
    // Seven children in a 320 wide rect without padding, with cells of 100 and spacing of 10, make
    // 3 columns and 3 rows, so 320x320. Columns count in full even when fewer children exist, and
    // an empty grid still asks for at least one cell.
    const glm::ivec2 grid = ColumnsAndRows(ownRect, static_cast<int>(slots_.size()));
    return {padding.horizontal() + static_cast<float>(grid.x) * cellSize.x + static_cast<float>(grid.x - 1) * spacing.x,
            padding.vertical() + static_cast<float>(grid.y) * cellSize.y + static_cast<float>(grid.y - 1) * spacing.y};
}

void GridLayoutGroup::Arrange(const Rect& ownRect) {
    const bool measured = Measure({ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()}, Settings());
    if (!measured && StillPlaced(ownRect)) return;
    const int count = static_cast<int>(slots_.size());
    if (count == 0) {
        // Recorded for an empty grid too, so later calls with the same rect return early; it also
        // keeps the divisions below from seeing a count of zero.
        Placed(ownRect);
        return;
    }
    const glm::ivec2 grid = ColumnsAndRows(ownRect, count);
    // The cells actually used, for aligning the block inside the rect.
    int usedColumns = grid.x;
    // Two children in a grid with room for five columns use two, so a centred block is centred by
    // its two cells and not by five.
    int usedRows = grid.y;
    if (startAxis == Axis::Horizontal) {
        usedColumns = std::min(grid.x, count);
        usedRows = CeilDiv(count, usedColumns);
    } else {
        usedRows = std::min(grid.y, count);
        usedColumns = CeilDiv(count, usedRows);
    }
    const glm::vec2 block{static_cast<float>(usedColumns) * cellSize.x + static_cast<float>(usedColumns - 1) * spacing.x,
                          static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y};
    const glm::vec2 inner{ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()};
    // The fraction shares out the spare room: 500 inside with a block of 210, centred, starts 145
    // after the padding. A block larger than the room gives a negative offset and sticks out on
    // both sides when centred.
    const glm::vec2 start{padding.left + (inner.x - block.x) * HorizontalFraction(childAlignment),
                          padding.top + (inner.y - block.y) * VerticalFraction(childAlignment)};
    const bool fromRight = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    const bool fromBottom = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;

    for (int i = 0; i < count; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        RectTransform& child = *slot.rect;
        // The fill order runs along the start axis first: with 3 used columns, filling rows first,
        // child 3 lands in column 0 of row 1. Starting from the right then mirrors it to column 2,
        // within the used block only.
        int column = startAxis == Axis::Horizontal ? i % usedColumns : i / usedRows;
        int row = startAxis == Axis::Horizontal ? i / usedColumns : i % usedRows;
        if (fromRight) column = usedColumns - 1 - column;
        if (fromBottom) row = usedRows - 1 - row;
        const glm::vec2 topLeft{start.x + static_cast<float>(column) * (cellSize.x + spacing.x),
                                start.y + static_cast<float>(row) * (cellSize.y + spacing.y)};
        child.sizeDelta = cellSize;
        PlaceChild(child, topLeft, cellSize);
        slot.placedSize = cellSize;
        slot.anchored = child.anchoredPosition;
        // Converts from y downwards to the group's own space with y upwards: with the top edge at
        // 0, a cell of height 100 placed 110 down has its bottom at -210.
        slot.placed = {ownRect.x + topLeft.x, ownRect.yMax() - topLeft.y - cellSize.y, cellSize.x, cellSize.y};
    }
    Placed(ownRect);
}

// ---------------------------------------------------------------------------------------------
// Column and row

LayoutGroup::SettingsKey LinearLayoutGroup::Settings() const {
    return {padding.left, padding.right, padding.top, padding.bottom, spacing, static_cast<float>(childAlignment),
            childControlWidth ? 1.0f : 0.0f, childControlHeight ? 1.0f : 0.0f, static_cast<float>(axis_)};
}

// Across the axis a controlled child fills the room; along it, it gets its preferred size. Control
// wins over the child's fitter, and with neither the sizeDelta stays, so a layout element's
// preferred height has no effect in a column that doesn't control heights. A 100x40 child in a
// column 300 wide inside becomes 300x40.
glm::vec2 LinearLayoutGroup::SizeFor(const ChildParts& child, glm::vec2 inner) const {
    const int across = 1 - static_cast<int>(axis_);
    const glm::bvec2 controls{childControlWidth, childControlHeight};
    const glm::vec2 own = child.rect->sizeDelta;
    const glm::vec2 preferred = PreferredSizeOfParts(child, childControlWidth ? inner.x : own.x);
    const bool fits[2] = {child.fitter && child.fitter->horizontalFit == FitMode::PreferredSize,
                          child.fitter && child.fitter->verticalFit == FitMode::PreferredSize};
    glm::vec2 size = own;
    for (int a = 0; a < 2; ++a) {
        // A child that sizes itself to its own content is as large as that asks.
        if (controls[a]) size[a] = a == across ? inner[a] : preferred[a];
        else if (fits[a]) size[a] = preferred[a];
    }
    return size;
}

glm::vec2 LinearLayoutGroup::PreferredSize(const Rect& ownRect) {
    const int along = static_cast<int>(axis_);
    const int across = 1 - along;
    const glm::vec2 inner{ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()};
    Measure(inner, Settings());
    glm::vec2 need{0.0f};
    // Sizes add up along the axis and the largest counts across it: three children 40 high with
    // spacing 10 need 3 * 40 + 2 * 10 = 140 plus padding.
    for (const Slot& slot : slots_) {
        need[along] += slot.size[along];
        need[across] = std::max(need[across], slot.size[across]);
    }
    if (slots_.size() > 1) need[along] += spacing * static_cast<float>(slots_.size() - 1);
    return need + glm::vec2(padding.horizontal(), padding.vertical());
}

void LinearLayoutGroup::Arrange(const Rect& ownRect) {
    const int along = static_cast<int>(axis_);
    const int across = 1 - along;
    const glm::vec2 inner{ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()};
    const bool measured = Measure(inner, Settings());
    if (!measured && StillPlaced(ownRect)) return;
    float total = 0.0f;
    for (const Slot& slot : slots_) total += slot.size[along];
    // The count is unsigned, so taking 1 from an empty list would wrap round to a huge number.
    if (!slots_.empty()) total += spacing * static_cast<float>(slots_.size() - 1);

    const glm::vec2 alignment{HorizontalFraction(childAlignment), VerticalFraction(childAlignment)};
    // The whole run is aligned as one block along the axis: 200 of room and a total of 140, in the
    // middle, start 30 after the padding.
    float cursor = (along == 0 ? padding.left : padding.top) + (inner[along] - total) * alignment[along];
    for (Slot& slot : slots_) {
        RectTransform& child = *slot.rect;
        const glm::vec2 size = slot.size;
        child.sizeDelta = size;
        glm::vec2 topLeft;
        topLeft[along] = cursor;
        // Each child is aligned on its own across the axis; one that fills the room leaves nothing
        // to share, so the alignment doesn't move it.
        topLeft[across] = (across == 0 ? padding.left : padding.top) + (inner[across] - size[across]) * alignment[across];
        PlaceChild(child, topLeft, size);
        // Without these records the next StillMeasured would take the group's own writes for a
        // change from outside.
        slot.placedSize = size;
        slot.anchored = child.anchoredPosition;
        slot.placed = {ownRect.x + topLeft.x, ownRect.yMax() - topLeft.y - size.y, size.x, size.y};
        cursor += size[along] + spacing;
    }
    Placed(ownRect);
}

bool LinearLayoutGroup::ChildrenInView(const Rect& localClip, std::size_t& first, std::size_t& last) const {
    // Slots run top to bottom or left to right; with no overlap their far edges do too.
    if (!allChildrenSlotted_ || anyScaled_ || spacing < 0.0f || slots_.empty()) return false;
    // The binary searches need edges that run steadily one way, hence the conditions above. With
    // 40 high slots spaced by 10 from a top edge at 0 and a clip from -200 to -100, slots 0 and 1
    // end above the clip and slot 4 just touches its lower edge, so from is 2 and to is 5.
    std::size_t from = 0, to = 0;
    if (axis_ == Axis::Vertical) {
        from = static_cast<std::size_t>(
            std::partition_point(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.placed.yMin() > localClip.yMax(); }) -
            slots_.begin());
        to = static_cast<std::size_t>(
            std::partition_point(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.placed.yMax() >= localClip.yMin(); }) -
            slots_.begin());
    } else {
        from = static_cast<std::size_t>(
            std::partition_point(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.placed.xMax() < localClip.xMin(); }) -
            slots_.begin());
        to = static_cast<std::size_t>(
            std::partition_point(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.placed.xMin() <= localClip.xMax(); }) -
            slots_.begin());
    }
    // Children that are not slotted between two slotted ones are inactive: the canvas skips them.
    if (from >= to) {
        // An empty range with true means that no child shows, unlike false, which makes the caller
        // look at all of them.
        first = last = 0;
        return true;
    }
    first = slots_[from].child;
    last = slots_[to - 1].child + 1;
    return true;
}

} // namespace engine::ui
