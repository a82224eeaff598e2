#pragma once
#include <string>
#include <string_view>

#include "diagnostics/Format.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class RectTransform;
class ScrollRect;
} // namespace engine::ui

namespace Utils {

class Extensions {
public:
    // `value` with "{0}", "{1}", ... replaced by the text forms of `args` (see
    // diagnostics/Format.h): FormatWith("LEVEL_UNLOCKED_{0}", 7) is "LEVEL_UNLOCKED_7".
    template <class... Args>
    static std::string FormatWith(std::string_view value, const Args&... args) {
        return Logging::Format(value, args...);
    }

    // Destroys the object of every child of `target` (gone at the end of the frame) and detaches
    // them all at once, so `target` has no children from now on and can take new ones at once.
    static void Clear(engine::Transform& target);

    // Removes every handler from `h`.
    template <class... Args>
    static void Clear(engine::Event<Args...>& h) {
        h.Clear();
    }

    // Scrolls `instance` so that `child`, a rectangle inside its content, shows near the top
    // of the viewport, the content never resting beyond its ends. A routine of two frames:
    // run it on a component of the caller.
    static engine::Routine BringChildIntoView(engine::ui::ScrollRect& instance, engine::ui::RectTransform& child);

    Extensions() = delete;
};

} // namespace Utils
