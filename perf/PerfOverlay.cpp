#include "perf/PerfOverlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/Screen.h"
#include "engine/render/UiDrawList.h"

namespace PerfOverlay {
namespace {
// Enabled sources in the order they were enabled. Few (three at most in a scene).
std::vector<const Source*>& Sources() {
    static std::vector<const Source*> sources;
    return sources;
}

constexpr float kPixelsPerLine = 12.0f; // stb_easy_font's line advance at scale 1
constexpr float kMargin = 0.6f; // of the font size, from the rectangle's left edge
constexpr float kPadding = 0.3f; // of the font size, the backing beyond the words on each side
const glm::vec4 kBacking{0.02f, 0.01f, 0.06f, 0.7f};
} // namespace

void Label::Append(const char* format, ...) {
    // One byte stays reserved for the terminating zero, so length stops at 95.
    if (length + 1 >= kCapacity) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer + length, kCapacity - length, format, args);
    va_end(args);
    // vsnprintf returns the length the uncut text would have: at length 90, a 10-character piece
    // stores 5, and the limit makes length 95, not 100.
    if (written > 0) length = std::min(length + static_cast<std::size_t>(written), kCapacity - 1);
}

Label MakeLabel(int topPercent, int screenWidth, int screenHeight) {
    Label label;
    // A height of 1080 gives 21; below 50 it gives 0, and Draw skips such a label.
    label.fontSize = screenHeight * 2 / 100;
    label.x = 0.0f;
    label.top = static_cast<float>(screenHeight) * static_cast<float>(topPercent) / 100.0f;
    label.width = static_cast<float>(screenWidth);
    label.height = static_cast<float>(label.fontSize);
    return label;
}

void Add(const Source& source) {
    auto& sources = Sources();
    // A second Add of the same source changes nothing, so one Remove is enough.
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}

void Remove(const Source& source) { std::erase(Sources(), &source); }

std::size_t SourceCount() { return Sources().size(); }

std::vector<Label> Labels(int screenWidth, int screenHeight) {
    std::vector<Label> out;
    for (const Source* source : Sources())
        if (source->OverlayShown()) out.push_back(source->OverlayLabel(screenWidth, screenHeight));
    // Stable, so lines with the same top keep the order in which they were enabled.
    std::stable_sort(out.begin(), out.end(), [](const Label& a, const Label& b) { return a.top < b.top; });
    return out;
}

float TextScale(const Label& label) { return static_cast<float>(label.fontSize) / kPixelsPerLine; }

void Draw(engine::render::UiDrawList& list, int screenWidth, int screenHeight) {
    // By index: a source's label never enables or disables another.
    const auto& sources = Sources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i]->OverlayShown()) continue;
        const Label label = sources[i]->OverlayLabel(screenWidth, screenHeight);
        if (label.fontSize <= 0) continue;
        // Inside the label's rectangle the words keep a margin from the screen's edge, on a
        // dark backing as high as the rectangle that keeps them readable over the progress bar.
        const float size = static_cast<float>(label.fontSize);
        const glm::vec2 topLeft{label.x + size * kMargin, static_cast<float>(screenHeight) - label.top};
        const float width = engine::render::DebugTextWidth(label.text(), TextScale(label));
        const float pad = size * kPadding;
        list.AddRect({topLeft.x - pad, topLeft.y - label.height}, {width + 2.0f * pad, label.height}, kBacking);
        engine::render::DebugText(list, topLeft, label.text(), label.color, TextScale(label));
    }
}

void Draw(engine::render::UiDrawList& list) { Draw(list, engine::Screen::width(), engine::Screen::height()); }

void AppendShortest(Label& label, float value) {
    if (std::isinf(value)) {
        label.Append("%s", value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    if (std::isnan(value)) {
        label.Append("NaN");
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the length is passed along.
    label.Append("%.*s", static_cast<int>(result.ptr - text), text);
}

void AppendFixed(Label& label, double value, int decimals) {
    if (std::isinf(value)) {
        label.Append("%s", value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    if (std::isnan(value)) {
        label.Append("NaN");
        return;
    }
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale; // halves away from zero
    if (rounded == 0.0) rounded = 0.0; // no "-0.0"
    label.Append("%.*f", decimals, rounded);
}

} // namespace PerfOverlay
