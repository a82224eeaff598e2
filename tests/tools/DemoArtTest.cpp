// The demo content's pictures and difficulty words: a cover of its own for every level, a blade
// icon drawn from that blade's own model, and the difficulty read from how dense the chart is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tools/demo/BladeIcon.h"
#include "tools/demo/BladeModel.h"
#include "tools/demo/CoverArt.h"
#include "tools/demo/DemoLevel.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

// Mean difference per channel, 0..255.
double Difference(const Pixels& a, const Pixels& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size());
}

TEST(DemoArt, EveryLevelHasACoverOfItsOwn) {
    std::vector<Pixels> covers;
    for (int id = 0; id < 12; ++id) covers.push_back(demo::CoverPixels(id));
    for (std::size_t i = 0; i < covers.size(); ++i)
        for (std::size_t j = i + 1; j < covers.size(); ++j)
            EXPECT_GT(Difference(covers[i], covers[j]), 8.0) << "levels " << i << " and " << j << " look alike";
}

struct IconStats {
    double coverage = 0.0; // share of the icon the blade covers
    double colour[3] = {0.0, 0.0, 0.0}; // mean of its opaque pixels, 0..1
};

IconStats Stats(const Pixels& icon) {
    IconStats stats;
    double opaque = 0.0;
    for (std::size_t i = 0; i + 3 < icon.size(); i += 4) {
        if (icon[i + 3] < 255) continue;
        opaque += 1.0;
        for (std::size_t c = 0; c < 3; ++c) stats.colour[c] += icon[i + c] / 255.0;
    }
    stats.coverage = opaque / static_cast<double>(icon.size() / 4);
    for (double& c : stats.colour) c /= std::max(opaque, 1.0);
    return stats;
}

TEST(DemoArt, ABladesIconIsItsOwnModelInItsColour) {
    std::vector<Pixels> icons;
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        const Pixels icon = demo::BladeIconPixels(id);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(demo::kBladeIconSize * demo::kBladeIconSize * 4));
        const IconStats stats = Stats(icon);
        EXPECT_GT(stats.coverage, 0.02); // a blade, not an empty square
        EXPECT_LT(stats.coverage, 0.5); // nor a cover picture
        EXPECT_EQ(icon[3], 0); // a transparent corner around it
        // Lit, never brighter than the model's colour; the same hue.
        const demo::BladeMeshData mesh = demo::BladeMesh(id);
        for (std::size_t c = 0; c < 3; ++c) EXPECT_LE(stats.colour[c], mesh.colour[c] + 0.01) << c;
        const double ratio = stats.colour[0] / std::max(stats.colour[2], 0.01);
        EXPECT_NEAR(ratio, mesh.colour[0] / mesh.colour[2], 0.15 * mesh.colour[0] / mesh.colour[2]);
        icons.push_back(icon);
    }
    for (std::size_t i = 0; i < icons.size(); ++i)
        for (std::size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(Difference(icons[i], icons[j]), 2.0) << "blades " << i << " and " << j << " look alike";
}

TEST(DemoArt, NoTwoBladesShareTheirShapeOrColour) {
    std::set<std::vector<float>> shapes;
    std::set<std::vector<double>> colours;
    for (int id = 0; id < 10; ++id) {
        const demo::BladeMeshData mesh = demo::BladeMesh(id);
        shapes.insert(mesh.positions);
        colours.insert({mesh.colour.begin(), mesh.colour.end()});
    }
    EXPECT_EQ(shapes.size(), 10u);
    EXPECT_EQ(colours.size(), 10u);
}

// A chart's difficulty word follows its notes a second: 100 bpm with 37 notes is easy, 140 bpm
// with 181 hard, whatever the catalogue said before.
TEST(DemoArt, DifficultyComesFromTheChartsDensity) {
    auto chart = [](int bpm, int notes, int spacingTicks) {
        LevelData level;
        level.bpm = bpm;
        for (int i = 0; i < notes; ++i) level.notes.push_back({"n", i * spacingTicks, 24, 0.9f, 2});
        return level;
    };
    struct Case {
        int bpm, notes, spacing, complexity;
    };
    // One note a beat at 100 bpm: 1.7 a second; every other beat: 0.9.
    for (const Case c : {Case{100, 37, 2 * demo::kTicksPerBeat, 0}, Case{100, 37, demo::kTicksPerBeat, 1},
                         Case{140, 181, demo::kTicksPerBeat / 2, 2}, Case{120, 1, 96, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.notes << " notes");
        EXPECT_EQ(demo::ComplexityOf(chart(c.bpm, c.notes, c.spacing)), c.complexity);
    }
    const auto levels = demo::MakeDemoLevels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].complexity, 0);
    EXPECT_EQ(levels[2].complexity, 2);
    for (const auto& level : levels) EXPECT_EQ(level.complexity, demo::ComplexityOf(level)) << level.name;
}

} // namespace
