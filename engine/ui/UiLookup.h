#pragma once
// Looks at the UI as a player sees it, for input scripts, tests and tools: finds the control a
// finger would press by its name or its visible text, and writes the showing UI as JSON.
//
// "Showing" is active in the hierarchy under an enabled canvas, laid out and drawn this frame
// (a canvas group faded to nothing is not) and not clipped away by a mask. Both calls bring the
// canvases' layout up to date first, as the pointer routing does. Main thread only.
#include <string>
#include <string_view>

#include "diagnostics/JsonString.h"
#include "engine/ui/Geometry.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

struct ControlLookup {
    GameObject* control = nullptr; // null when none: then `reason` says why
    Rect rect; // what the masks leave of it, screen pixels
    std::string reason;
    glm::vec2 centre() const { return rect.center(); }
};

// The showing, interactable control (a selectable, a scroll view, any pointer handler) whose
// object name is `name` or that holds a Text reading `name`; a `name` with '/' in it names the
// control last and some of its ancestors before it, in order ("LevelView_3/Play"). Of several, the topmost in drawing
// order (canvas sorting order, then the hierarchy, later siblings on top) wins.
ControlLookup FindControl(std::string_view name);

// Something showing (any element, control or not) is named `name` or reads `name`, with
// names matched as FindControl matches them.
bool IsShowing(std::string_view name);

// Appends the showing UI as a JSON array, one object per element with a RectTransform:
// path, name, text, active, interactable, rect [x, y, w, h] (screen pixels from the
// bottom-left), image, visible (false when a mask clips it away).
void Dump(std::string& out);
// Dump to a file; false (with `error` filled) when it can't be written.
[[nodiscard]] bool DumpToFile(const std::string& path, std::string& error);

using Logging::AppendJsonString;

} // namespace engine::ui
