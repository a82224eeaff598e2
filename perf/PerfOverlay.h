#pragma once
// The adaptive-quality debug lines, top left of the screen: FPSDisplay's frame time (always),
// PerfMonitor's window average and PerfManager's preset and post-processing state (each while
// its `debug` is on). One line each, white at 40% opacity, the font size a fiftieth of the
// screen height (integer division), in a rectangle from x 0, the full screen width wide and one
// font size high, whose top is at 3%, 5% and 7% of the screen height.
//
// The components register themselves while enabled; the frame's UI pass draws every shown line
// with Draw (after the game's UI, so the lines are on top), its words 0.6 of a font size in from
// the rectangle's left edge on a dark backing as high as the rectangle and a little wider than
// the words. Main thread only.
#include <cstddef>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {
struct UiDrawList;
}

namespace PerfOverlay {

// One line and where it goes, in pixels from the screen's top-left corner.
struct Label {
    static constexpr std::size_t kCapacity = 96;
    char buffer[kCapacity] = {};
    std::size_t length = 0;
    float x = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f; // one font size
    int fontSize = 0;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 0.4f};

    std::string_view text() const { return {buffer, length}; }
    // Appends printf-formatted text, cut at the capacity.
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// An empty label laid out by the rule above, its top at `topPercent` of the screen height.
Label MakeLabel(int topPercent, int screenWidth, int screenHeight);

// What each overlay component implements.
class Source {
public:
    virtual bool OverlayShown() const = 0;
    virtual Label OverlayLabel(int screenWidth, int screenHeight) const = 0;
    virtual ~Source() = default;
};

void Add(const Source& source); // from OnEnable
void Remove(const Source& source); // from OnDisable
std::size_t SourceCount();

// The lines shown now, from the top of the screen down.
std::vector<Label> Labels(int screenWidth, int screenHeight);

// Draws the lines shown now into `list` (positions measured up from the bottom-left, as the UI
// draw list wants); with no size given, the engine's Screen size. Allocates nothing itself.
void Draw(engine::render::UiDrawList& list, int screenWidth, int screenHeight);
void Draw(engine::render::UiDrawList& list);

// The draw list's blocky font is about 12 pixels a line at scale 1; a line of the label's font
// size is drawn at this scale.
float TextScale(const Label& label);

// The number formats of the lines: C# "{0}" of a float (the shortest text that reads back as
// the same value: "1.5", "2") and the fixed "0.0" and "0." formats, halves rounded away from
// zero as C# does ("0.25" gives "0.3"); infinity is "Infinity".
void AppendShortest(Label& label, float value);
void AppendFixed(Label& label, double value, int decimals);

} // namespace PerfOverlay
