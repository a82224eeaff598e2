/*
 * Sets the horizontal gap of a grid once, at start, from the width of its own rectangle, after a
 * forced layout pass has brought that width up to date.
 */
#include "frontend/GridResizer.h"

#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

void GridResizer::Start() {
    engine::ui::Canvas::ForceUpdateCanvases();
    auto* grid = GetComponent<engine::ui::GridLayoutGroup>();
    auto* rect = GetComponent<engine::ui::RectTransform>();
    if (!grid || !rect) return;
    if (columns < 2) {
        Log::Error(TAG, "Can't spread the grid of '" + gameObject().name() + "': it needs at least 2 columns");
        return;
    }
    const float width = rect->rect().width;
    // A width of 320 with margins of 10 and three cells of 80 leaves 60, so each of the two gaps
    // gets 30. Cells too wide for the room give a negative gap, and they overlap.
    grid->spacing.x = (width - 2.0f * paddings - grid->cellSize.x * static_cast<float>(columns)) /
                      static_cast<float>(columns - 1);
}
