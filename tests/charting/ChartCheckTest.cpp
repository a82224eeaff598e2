// The chart check's steering rule: a cube row further from the row before than the avatar
// steers in the time between them is named; the same jump with time to make it is not.
#include <gtest/gtest.h>

#include "charting/ChartCheck.h"

TEST(ChartCheckTest, RowsOutOfSteeringReachAreNamed) {
    struct Case {
        const char* what;
        int gapTicks; // at 120 bpm, 96 ticks a beat
        int fromMidi, toMidi;
        bool named;
    };
    for (const Case& c : {Case{"edge to edge in a 32nd", 12, 0, 4, true}, Case{"one lane in a 32nd", 12, 2, 3, false},
                          Case{"edge to edge in a beat", 96, 0, 4, false}, Case{"two lanes in a 64th", 6, 1, 3, true}, Case{"two lanes in a 32nd", 12, 1, 3, false}}) {
        SCOPED_TRACE(c.what);
        LevelData level;
        level.bpm = 120;
        level.notes = {{"", 96, 12, 0.9f, c.fromMidi}, {"", 96 + c.gapTicks, 12, 0.9f, c.toMidi}};
        const std::vector<std::string> problems = CheckChart(level);
        EXPECT_EQ(!problems.empty(), c.named) << (problems.empty() ? "" : problems.front());
        if (c.named) {
            ASSERT_FALSE(problems.empty());
            EXPECT_NE(problems.front().find("too far to steer"), std::string::npos) << problems.front();
        }
    }
}
