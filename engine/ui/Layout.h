#pragma once
// Layout groups place the children of their object (active ones with a RectTransform that no
// LayoutElement leaves out) during the canvas update, before the children are laid out
// themselves: a grid of equal cells, or a column / row of children one after another. A
// ContentSizeFitter beside a group makes the object as large as the group's children need,
// which is what a scroll view's content uses to grow with its list.
//
// Layout groups set their children's anchors (to the top-left corner), anchored positions
// and, where they control it, sizes; anything set there by hand is overwritten at the next
// update. A group measures and places its children again only when something it depends on
// changed: a child added, removed, moved among its siblings, activated or deactivated, a
// child's size, pivot, scale, placement or layout element, what a child with its own group
// needs, the group's settings or its own rect. Main thread only.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Geometry.h"

namespace engine::ui {

class RectTransform;
struct ChildParts;
class ContentSizeFitter;

// Per-child settings for the groups.
class LayoutElement : public Cloneable<LayoutElement> {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1.0f; // negative: not set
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

    // For the canvas under a mask: the children that can show inside `localClip`, a rect in
    // the group's own space, as of the latest arrangement: indices [first, last) into the
    // object's children. False when the group can't tell: then every child is to be looked at.
    virtual bool ChildrenInView(const Rect& localClip, std::size_t& first, std::size_t& last) const;

    // Diagnostics: how many times the group measured its children anew / placed them.
    std::uint64_t measureCount() const { return measures_; }
    std::uint64_t arrangeCount() const { return arranges_; }

protected:
    using SettingsKey = std::array<float, 16>; // a subclass's settings, for noticing a change
    // One child as the latest measurement found it and the latest arrangement left it.
    struct Slot {
        RectTransform* rect = nullptr;
        LayoutElement* element = nullptr;
        glm::vec2 size{0.0f}; // what the group measured, and gave it when it controls it
        glm::vec2 placedSize{0.0f}; // the sizeDelta it wrote
        glm::vec2 anchored{0.0f}; // the anchored position it wrote
        glm::vec2 pivot{0.0f};
        glm::vec2 scale{1.0f};
        glm::vec2 preferred{-1.0f}; // the layout element's, when there is one
        Rect placed; // in the group's own space
        LayoutGroup* group = nullptr; // its own group and fitter, if any: then it is
        ContentSizeFitter* fitter = nullptr; // measured again at every check
        std::uint32_t child = 0; // index among the object's children
    };

    // Brings slots_ up to date for `inner` (the own rect less the padding): true when they
    // were measured anew. `settings` changes whenever a setting of the subclass changes.
    bool Measure(glm::vec2 inner, const SettingsKey& settings);
    // Whether the latest arrangement was inside `ownRect` (Measure found the children where it put them).
    bool StillPlaced(const Rect& ownRect) const;
    // Records an arrangement just done inside `ownRect`.
    void Placed(const Rect& ownRect);
    // The size of a child for the group, given the room inside it.
    virtual glm::vec2 SizeFor(const ChildParts& child, glm::vec2 inner) const = 0;

    std::vector<Slot> slots_;
    bool allChildrenSlotted_ = false; // every active child has a slot (none is left out)
    bool anyScaled_ = false; // a child is scaled: it may show beyond its slot

private:
    bool StillMeasured(glm::vec2 inner, const SettingsKey& settings) const;

    std::vector<Transform*> childrenSeen_;
    SettingsKey settingsSeen_{};
    glm::vec2 innerSeen_{0.0f};
    std::uint64_t versionSeen_ = 0;
    const void* engineSeen_ = nullptr;
    bool measured_ = false;
    std::uint64_t checkedIn_ = 0; // the canvas layout pass of the latest check
    Rect placedFor_;
    bool placedOnce_ = false;
    std::uint64_t measures_ = 0;
    std::uint64_t arranges_ = 0;
};

enum class GridCorner {
    UpperLeft,
    UpperRight,
    LowerLeft,
    LowerRight
};
enum class GridConstraint {
    Flexible,
    FixedColumnCount,
    FixedRowCount
};

class GridLayoutGroup : public Cloneable<GridLayoutGroup, LayoutGroup> {
public:
    glm::vec2 cellSize{100.0f};
    glm::vec2 spacing{0.0f};
    GridCorner startCorner = GridCorner::UpperLeft;
    Axis startAxis = Axis::Horizontal; // fill rows first (Horizontal) or columns first
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Arrange(const Rect& ownRect) override;
    glm::vec2 PreferredSize(const Rect& ownRect) override;

    // Columns and rows for `count` children in `ownRect`.
    glm::ivec2 ColumnsAndRows(const Rect& ownRect, int count) const;

protected:
    glm::vec2 SizeFor(const ChildParts&, glm::vec2) const override { return cellSize; }

private:
    SettingsKey Settings() const;
};

// Children one after another along `axis`, top to bottom or left to right.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = false; // set each child's width (to the space across a column)
    bool childControlHeight = false; // set each child's height (to the space across a row)

    void Arrange(const Rect& ownRect) override;
    glm::vec2 PreferredSize(const Rect& ownRect) override;
    // The children are one after another along the axis: the ones in view are found by halves.
    bool ChildrenInView(const Rect& localClip, std::size_t& first, std::size_t& last) const override;

protected:
    explicit LinearLayoutGroup(Axis axis) : axis_(axis) {}
    glm::vec2 SizeFor(const ChildParts& child, glm::vec2 inner) const override;

private:
    SettingsKey Settings() const;
    Axis axis_;
};

class VerticalLayoutGroup : public Cloneable<VerticalLayoutGroup, LinearLayoutGroup> {
public:
    VerticalLayoutGroup() : Cloneable(Axis::Vertical) { childControlWidth = true; }
};

class HorizontalLayoutGroup : public Cloneable<HorizontalLayoutGroup, LinearLayoutGroup> {
public:
    HorizontalLayoutGroup() : Cloneable(Axis::Horizontal) { childControlHeight = true; }
};

enum class FitMode {
    Unconstrained,
    PreferredSize
};

// Sizes its object to what the layout group beside it needs.
class ContentSizeFitter : public Cloneable<ContentSizeFitter> {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

} // namespace engine::ui
