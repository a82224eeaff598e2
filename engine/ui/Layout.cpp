#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// The layout parts of one child, found with one pass over its components: a list of a
// thousand cards is measured and arranged several times a frame.
struct ChildParts {
    RectTransform* rect = nullptr;
    LayoutElement* element = nullptr;  // enabled ones only
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
};

namespace {

ChildParts PartsOf(const GameObject& object) {
    ChildParts parts;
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

glm::vec2 PreferredSizeOfParts(const ChildParts& child, float widthHint) {
    glm::vec2 size = child.rect->sizeDelta;
    if (child.group) {
        Rect r = child.rect->rect();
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
    child.anchorMin = child.anchorMax = {0.0f, 1.0f};
    child.anchoredPosition = {topLeft.x + child.pivot.x * size.x, -(topLeft.y + (1.0f - child.pivot.y) * size.y)};
}

int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

} // namespace

template <class F>
int LayoutGroup::ForEachChild(F&& visit) {
    int index = 0;
    for (Transform* t : transform().children()) {
        GameObject& object = t->gameObject();
        if (!object.activeInHierarchy() || object.IsDestroyed()) continue;
        const ChildParts parts = PartsOf(object);
        if (!parts.rect) continue;
        if (parts.element && parts.element->ignoreLayout) continue;
        visit(parts, index++);
    }
    return index;
}

int LayoutGroup::ChildCount() {
    return ForEachChild([](const ChildParts&, int) {});
}

glm::vec2 LayoutGroup::PreferredSizeOf(RectTransform& child, float widthHint) {
    ChildParts parts = PartsOf(child.gameObject());
    parts.rect = &child;
    return PreferredSizeOfParts(parts, widthHint);
}

// ---------------------------------------------------------------------------------------------
// Grid

glm::ivec2 GridLayoutGroup::ColumnsAndRows(const Rect& ownRect, int count) const {
    const auto fitting = [](float room, float cell, float gap) {
        const float step = cell + gap;
        if (step <= 0.0f) return 1;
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

glm::vec2 GridLayoutGroup::PreferredSize(const Rect& ownRect) {
    const glm::ivec2 grid = ColumnsAndRows(ownRect, ChildCount());
    return {padding.horizontal() + static_cast<float>(grid.x) * cellSize.x + static_cast<float>(grid.x - 1) * spacing.x,
            padding.vertical() + static_cast<float>(grid.y) * cellSize.y + static_cast<float>(grid.y - 1) * spacing.y};
}

void GridLayoutGroup::Arrange(const Rect& ownRect) {
    const int count = ChildCount();
    if (count == 0) return;
    const glm::ivec2 grid = ColumnsAndRows(ownRect, count);
    // The cells actually used, for aligning the block inside the rect.
    int usedColumns = grid.x;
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
    const glm::vec2 start{padding.left + (inner.x - block.x) * HorizontalFraction(childAlignment),
                          padding.top + (inner.y - block.y) * VerticalFraction(childAlignment)};
    const bool fromRight = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    const bool fromBottom = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;

    ForEachChild([&](const ChildParts& parts, int i) {
        RectTransform& child = *parts.rect;
        int column = startAxis == Axis::Horizontal ? i % usedColumns : i / usedRows;
        int row = startAxis == Axis::Horizontal ? i / usedColumns : i % usedRows;
        if (fromRight) column = usedColumns - 1 - column;
        if (fromBottom) row = usedRows - 1 - row;
        child.sizeDelta = cellSize;
        PlaceChild(child,
                   {start.x + static_cast<float>(column) * (cellSize.x + spacing.x),
                    start.y + static_cast<float>(row) * (cellSize.y + spacing.y)},
                   cellSize);
    });
}

// ---------------------------------------------------------------------------------------------
// Column and row

glm::vec2 LinearLayoutGroup::ChildSize(const ChildParts& child, glm::vec2 inner) const {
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
    glm::vec2 need{0.0f};
    const int count = ForEachChild([&](const ChildParts& child, int) {
        const glm::vec2 size = ChildSize(child, inner);
        need[along] += size[along];
        need[across] = std::max(need[across], size[across]);
    });
    if (count > 1) need[along] += spacing * static_cast<float>(count - 1);
    return need + glm::vec2(padding.horizontal(), padding.vertical());
}

void LinearLayoutGroup::Arrange(const Rect& ownRect) {
    const int along = static_cast<int>(axis_);
    const int across = 1 - along;
    const glm::vec2 inner{ownRect.width - padding.horizontal(), ownRect.height - padding.vertical()};

    // Measured once, placed from the list: the children's sizes don't change in between.
    arranged_.clear();
    float total = 0.0f;
    ForEachChild([&](const ChildParts& child, int) {
        const glm::vec2 size = ChildSize(child, inner);
        arranged_.push_back({child.rect, size});
        total += size[along];
    });
    if (arranged_.empty()) return;
    total += spacing * static_cast<float>(arranged_.size() - 1);

    const glm::vec2 alignment{HorizontalFraction(childAlignment), VerticalFraction(childAlignment)};
    float cursor = (along == 0 ? padding.left : padding.top) + (inner[along] - total) * alignment[along];
    for (const auto& [child, size] : arranged_) {
        child->sizeDelta = size;
        glm::vec2 topLeft;
        topLeft[along] = cursor;
        topLeft[across] = (across == 0 ? padding.left : padding.top) + (inner[across] - size[across]) * alignment[across];
        PlaceChild(*child, topLeft, size);
        cursor += size[along] + spacing;
    }
}

} // namespace engine::ui
