#pragma once
// Layout groups place the children of their object (active ones with a RectTransform that no
// LayoutElement leaves out) during the canvas update, before the children are laid out
// themselves: a grid of equal cells, or a column / row of children one after another. A
// ContentSizeFitter beside a group makes the object as large as the group's children need,
// which is what a scroll view's content uses to grow with its list.
//
// Layout groups set their children's anchors (to the top-left corner), anchored positions
// and, where they control it, sizes; anything set there by hand is overwritten at the next
// update. Main thread only.
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

class RectTransform;
struct ChildParts;

// Per-child settings for the groups.
class LayoutElement : public Cloneable<LayoutElement> {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1.0f;   // negative: not set
    float preferredHeight = -1.0f;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children inside `ownRect` (the object's rect in its own space).
    virtual void Arrange(const Rect& ownRect) = 0;
    // The size the children need, given the object's current rect.
    virtual glm::vec2 PreferredSize(const Rect& ownRect) = 0;

    // The size a child asks for: its layout element's preferred size, else what its own
    // group needs, else its sizeDelta.
    static glm::vec2 PreferredSizeOf(RectTransform& child, float widthHint);

protected:
    template <class F>
    int ForEachChild(F&& visit);  // visit(const ChildParts&, index); returns the count
    int ChildCount();
};

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public Cloneable<GridLayoutGroup, LayoutGroup> {
public:
    glm::vec2 cellSize{100.0f};
    glm::vec2 spacing{0.0f};
    GridCorner startCorner = GridCorner::UpperLeft;
    Axis startAxis = Axis::Horizontal;  // fill rows first (Horizontal) or columns first
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Arrange(const Rect& ownRect) override;
    glm::vec2 PreferredSize(const Rect& ownRect) override;

    // Columns and rows for `count` children in `ownRect`.
    glm::ivec2 ColumnsAndRows(const Rect& ownRect, int count) const;
};

// Children one after another along `axis`, top to bottom or left to right.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = false;   // set each child's width (to the space across a column)
    bool childControlHeight = false;  // set each child's height (to the space across a row)

    void Arrange(const Rect& ownRect) override;
    glm::vec2 PreferredSize(const Rect& ownRect) override;

protected:
    explicit LinearLayoutGroup(Axis axis) : axis_(axis) {}

private:
    glm::vec2 ChildSize(const ChildParts& child, glm::vec2 inner) const;
    Axis axis_;
    std::vector<std::pair<RectTransform*, glm::vec2>> arranged_;  // scratch of Arrange, kept for its capacity
};

class VerticalLayoutGroup : public Cloneable<VerticalLayoutGroup, LinearLayoutGroup> {
public:
    VerticalLayoutGroup() : Cloneable(Axis::Vertical) { childControlWidth = true; }
};

class HorizontalLayoutGroup : public Cloneable<HorizontalLayoutGroup, LinearLayoutGroup> {
public:
    HorizontalLayoutGroup() : Cloneable(Axis::Horizontal) { childControlHeight = true; }
};

enum class FitMode { Unconstrained, PreferredSize };

// Sizes its object to what the layout group beside it needs.
class ContentSizeFitter : public Cloneable<ContentSizeFitter> {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

} // namespace engine::ui
