#pragma once
// Spreads a fixed number of grid columns over the width of its object: when first shown, the
// grid's horizontal spacing becomes what is left of the width after the cells and a margin at
// each side, shared between the gaps. The vertical spacing is left alone.
#include "engine/Component.h"

class GridResizer : public engine::Cloneable<GridResizer> {
public:
    static constexpr const char* TAG = "GridResizer";

    float paddings = 10.0f; // margin kept free at each side, layout units
    int columns = 3; // at least 2

    void Start() override;
};
