// The debug lines of FPSDisplay, PerfMonitor and PerfManager, and FPSDisplay's smoothing.
#include <algorithm>
#include <string>

#include "engine/render/UiDrawList.h"
#include "perf/PerfFixture.h"

namespace perftest {
namespace {

// The overlay gathers its lines from live components, so tests load a scene with all three
// sources, change their fields directly and compare the resulting labels or vertices.
class PerfOverlayTest : public PerfFixture {
protected:
    // Builds a scene with an FPSDisplay next to the manager and the monitor.
    void LoadWithDisplay(bool debug) {
        // The display is added while the scene is being configured, so it starts in the same frame
        // as the manager and the monitor. The closing Step runs that frame, so tests begin with
        // one frame of 0.25 s already smoothed in.
        Load({.configure = [this, debug](PerfManager& m) {
            display = &m.gameObject().AddComponent<FPSDisplay>();
            m.debug = debug;
        }});
        monitor->debug = debug;
        Step(0.25f);
    }
    // Copies each text into a string of its own, so the result stays valid after the labels are
    // gone.
    static std::vector<std::string> Texts(const std::vector<PerfOverlay::Label>& labels) {
        std::vector<std::string> out;
        for (const auto& l : labels) out.emplace_back(l.text());
        return out;
    }
    engine::Ref<FPSDisplay> display;
};

TEST_F(PerfOverlayTest, LabelsAreLaidOutAsTheDesignSays) {
    LoadWithDisplay(true);
    const auto labels = PerfOverlay::Labels(1080, 1920);
    ASSERT_EQ(labels.size(), 3u);
    const float tops[] = {57.6f, 96.0f, 134.4f}; // 3%, 5% and 7% of 1920
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const PerfOverlay::Label& l = labels[i];
        EXPECT_EQ(l.fontSize, 38) << i; // 1920 × 2 / 100, integer division
        EXPECT_EQ(l.x, 0.0f);
        EXPECT_FLOAT_EQ(l.top, tops[i]) << i;
        EXPECT_EQ(l.width, 1080.0f);
        EXPECT_EQ(l.height, 38.0f);
        EXPECT_EQ(l.color, glm::vec4(1.0f, 1.0f, 1.0f, 0.4f));
    }
    // 1279 × 2 / 100 is 25.58, cut to 25. The size follows the height, not the width of 720.
    EXPECT_EQ(PerfOverlay::MakeLabel(3, 720, 1279).fontSize, 25);
}

TEST_F(PerfOverlayTest, FrameTimeIsAlwaysShownTheOthersOnlyInDebug) {
    LoadWithDisplay(false);
    auto texts = Texts(PerfOverlay::Labels(1080, 1920));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" ms ("), std::string::npos);
    manager->debug = true;
    texts = Texts(PerfOverlay::Labels(1080, 1920));
    ASSERT_EQ(texts.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with "ql:".
    EXPECT_EQ(texts[1].rfind("ql:", 0), 0u);
    display->SetEnabled(false);
    monitor->debug = true;
    texts = Texts(PerfOverlay::Labels(1080, 1920));
    ASSERT_EQ(texts.size(), 2u); // from the top down
    EXPECT_NE(texts[0].find(" afps"), std::string::npos);
    EXPECT_EQ(texts[1].rfind("ql:", 0), 0u);
}

TEST_F(PerfOverlayTest, FrameTimeLine) {
    LoadWithDisplay(false);
    // Set directly and read without a frame in between, as a Step would smooth the value again.
    display->deltaTime = 1.0f / 60.0f;
    EXPECT_EQ(display->OverlayLabel(1080, 1920).text(), "16.7 ms (60 fps)");
    display->deltaTime = 0.25f;
    EXPECT_EQ(display->OverlayLabel(1080, 1920).text(), "250.0 ms (4 fps)");
    // Both numbers are rounded on their own: 1/24.9 s is 40.16 ms, shown as 40.2, and 24.9 becomes
    // 25.
    display->deltaTime = 1.0f / 24.9f;
    EXPECT_EQ(display->OverlayLabel(1080, 1920).text(), "40.2 ms (25 fps)");
    display->deltaTime = 0.0f; // as at the very start
    EXPECT_EQ(display->OverlayLabel(1080, 1920).text(), "0.0 ms (Infinity fps)");
}

TEST_F(PerfOverlayTest, FrameTimeIsSmoothedLikeTheMonitors) {
    LoadWithDisplay(false); // one frame of 0.25 s: 0 + (0.25 - 0) × 0.1
    EXPECT_FLOAT_EQ(display->deltaTime, 0.025f);
    Step(0.25f);
    // 0.025 + 0.225 × 0.1 = 0.0475: each frame closes a tenth of the remaining gap.
    EXPECT_FLOAT_EQ(display->deltaTime, 0.025f + (0.25f - 0.025f) * 0.1f);
    // After 200 more frames the gap has shrunk by 0.9 to the power of 200, far below the
    // tolerance.
    Step(0.25f, 200);
    EXPECT_NEAR(display->deltaTime, 0.25f, 1e-6f);
    EXPECT_NEAR(display->deltaTime, monitor->deltaTime, 1e-7f);
}

TEST_F(PerfOverlayTest, AverageLine) {
    LoadWithDisplay(true);
    // The average stays at 0 until the first window has ended.
    EXPECT_EQ(monitor->OverlayLabel(1080, 1920).text(), "0.0 afps");
    WindowAt(1.0f / 24.9f);
    EXPECT_EQ(monitor->OverlayLabel(1080, 1920).text(), "24.9 afps");
}

TEST_F(PerfOverlayTest, QualityLine) {
    LoadWithDisplay(true);
    EXPECT_EQ(manager->OverlayLabel(1080, 1920).text(), "ql:3, bias: 2, pp: enabled");
    // The line shows the bias in force, not the one that belongs to the preset.
    QualitySettings::SetLodBias(1.25f);
    EXPECT_EQ(manager->OverlayLabel(1080, 1920).text(), "ql:3, bias: 1.25, pp: enabled");
    // The first window only switches post-processing off. The second applies preset 2, whose own
    // bias of 1.5 replaces the 1.25 set by hand. Two more windows lead to preset 0.
    WindowAt(0.1f);
    WindowAt(0.1f);
    EXPECT_EQ(manager->OverlayLabel(1080, 1920).text(), "ql:2, bias: 1.5, pp: disabled");
    WindowAt(0.1f);
    WindowAt(0.1f);
    EXPECT_EQ(manager->OverlayLabel(1080, 1920).text(), "ql:0, bias: 0.5, pp: disabled");
}

TEST_F(PerfOverlayTest, NumbersRoundHalvesAwayFromZeroAsCSharpDoes) {
    auto fixed = [](double v, int decimals) {
        PerfOverlay::Label l;
        PerfOverlay::AppendFixed(l, v, decimals);
        return std::string(l.text());
    };
    // 0.25 and 2.5 are exact in binary and so are true halves. Rounding to even would give 0.2 and
    // 2.
    EXPECT_EQ(fixed(0.25, 1), "0.3");
    EXPECT_EQ(fixed(2.5, 0), "3");
    EXPECT_EQ(fixed(59.96, 1), "60.0");
    // A value that rounds to zero must not keep its minus sign.
    EXPECT_EQ(fixed(-0.01, 1), "0.0");
    auto shortest = [](float v) {
        PerfOverlay::Label l;
        PerfOverlay::AppendShortest(l, v);
        return std::string(l.text());
    };
    EXPECT_EQ(shortest(2.0f), "2");
    // The shortest digits must be found for the float itself: widened to double, 0.1f would show
    // its error as 0.10000000149.
    EXPECT_EQ(shortest(0.1f), "0.1");
    EXPECT_EQ(shortest(1.25f), "1.25");
}

TEST_F(PerfOverlayTest, LongTextIsCutAtTheCapacity) {
    PerfOverlay::Label l;
    // 300 characters in all: what no longer fits is dropped, and the beginning is kept.
    for (int i = 0; i < 50; ++i) l.Append("abcdef");
    EXPECT_EQ(l.text().size(), PerfOverlay::Label::kCapacity - 1);
    EXPECT_EQ(l.text().substr(0, 6), "abcdef");
}

TEST_F(PerfOverlayTest, DrawPutsTheShownLinesTopLeft) {
    LoadWithDisplay(false);
    engine::render::UiDrawList list;
    PerfOverlay::Draw(list, 1080, 1920);
    ASSERT_FALSE(list.empty());
    // The frame-time line: below 3% of the height, from x 0, within one line of its font.
    float minX = 1e9f, maxY = -1e9f, minY = 1e9f;
    for (const auto& v : list.vertices) {
        minX = std::min(minX, v.position.x);
        maxY = std::max(maxY, v.position.y);
        minY = std::min(minY, v.position.y);
    }
    EXPECT_GE(minX, 0.0f);
    // Here y grows upwards, so 3% down from the top is 1920 - 57.6 = 1862.4. The line may reach
    // from there down to 1824.4, one font size of 38 lower.
    EXPECT_LE(maxY, 1920.0f - 57.6f + 0.01f);
    EXPECT_GE(minY, 1920.0f - 57.6f - 38.0f);
    // The backing is drawn first and the words after it, so the last vertex carries the text
    // colour.
    EXPECT_EQ(list.vertices.back().color, engine::render::PackColor({1, 1, 1, 0.4f}));

    const std::size_t oneLine = list.vertices.size();
    list.Clear();
    monitor->debug = true;
    manager->debug = true;
    PerfOverlay::Draw(list, 1080, 1920);
    EXPECT_GT(list.vertices.size(), oneLine);

    // With the engine's screen size.
    list.Clear();
    engine::Screen::SetSize(1080, 1920);
    PerfOverlay::Draw(list);
    EXPECT_FALSE(list.empty());
}

// The words keep off the screen's edge, on a dark backing that holds all of them, so they read
// over the bright progress bar at every screen size.
TEST_F(PerfOverlayTest, TheWordsHaveAMarginAndABacking) {
    LoadWithDisplay(false);
    for (const glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(1080, 1920)}) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        engine::render::UiDrawList list;
        PerfOverlay::Draw(list, screen.x, screen.y);
        ASSERT_GT(list.vertices.size(), 4u);
        // The division is done in integers before the cast, as for the labels: 19 at a height of
        // 960 and 38 at 1920.
        const float font = static_cast<float>(screen.y * 2 / 100);
        // Vertices are told apart by colour alone: whatever doesn't have the text colour counts as
        // backing.
        const auto isBacking = [](const engine::render::UiVertex& v) {
            return v.color != engine::render::PackColor({1, 1, 1, 0.4f});
        };
        // Each box starts inside out, so the first vertex replaces both corners. If no backing is
        // drawn, its low corner stays above its high one and the assertion below fails.
        glm::vec2 backLo{1e9f}, backHi{-1e9f}, wordsLo{1e9f}, wordsHi{-1e9f};
        for (const auto& v : list.vertices) {
            glm::vec2& lo = isBacking(v) ? backLo : wordsLo;
            glm::vec2& hi = isBacking(v) ? backHi : wordsHi;
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        ASSERT_LT(backLo.x, backHi.x) << "no backing";
        EXPECT_GE(wordsLo.x, font * 0.5f); // a margin of half a font size at least
        EXPECT_GT(backLo.x, 0.0f);
        EXPECT_LT(backLo.x, wordsLo.x);
        EXPECT_GT(backHi.x, wordsHi.x);
        EXPECT_LE(backLo.y, wordsLo.y);
        EXPECT_GE(backHi.y, wordsHi.y);
        const std::uint32_t backing = list.vertices.front().color; // red in the lowest byte
        EXPECT_GT(backing >> 24, 128u); // nearly opaque
        // Red, green and blue together must stay under 80 of a possible 765.
        EXPECT_LT((backing & 0xFFu) + ((backing >> 8) & 0xFFu) + ((backing >> 16) & 0xFFu), 80u); // and dark
    }
}

TEST_F(PerfOverlayTest, TinyScreenDrawsNothing) {
    LoadWithDisplay(true);
    engine::render::UiDrawList list;
    // With a font size of 0 not even the backing may be drawn, although all three lines are
    // switched on.
    PerfOverlay::Draw(list, 40, 40); // font size 40 × 2 / 100 = 0
    EXPECT_TRUE(list.empty());
}

TEST_F(PerfOverlayTest, ComponentsLeaveTheOverlayWhenDisabledOrDestroyed) {
    // The sources are counted for the whole process, so this also fails if an earlier test left a
    // component registered.
    EXPECT_EQ(PerfOverlay::SourceCount(), 0u);
    LoadWithDisplay(true);
    EXPECT_EQ(PerfOverlay::SourceCount(), 3u);
    // Disabling takes the source out at once, while the destroyed object is checked only after
    // another frame.
    monitor->SetEnabled(false);
    EXPECT_EQ(PerfOverlay::SourceCount(), 2u);
    engine::Destroy(manager->gameObject());
    Step(0.25f);
    EXPECT_EQ(PerfOverlay::SourceCount(), 0u);
}

} // namespace
} // namespace perftest
