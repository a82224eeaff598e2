// midi2level's command line, the checks that keep a level from playing, and the catalogue entry it prints.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/RecordReader.h"
#include "gameplay/LevelChart.h"
#include "tools/MidiFixtures.h"
#include "tools/demo/Midi2Level.h"

namespace {

using namespace midifixtures;

// The same options are parsed in two orders and must give equal results. The value after --offset
// starts with a minus sign, yet it is taken as a number and not as another option. Both calls
// share one error string, which the assertion prints if either fails.
TEST(Midi2LevelTest, TheCommandLineTakesOptionsInAnyOrderAndWholeNumbersOnly) {
    std::string error;
    const auto a = demo::ParseMidi2LevelArgs({"--bpm", "90", "tune.mid", "--channel", "1,10", "--offset", "-0.5"}, &error);
    const auto b = demo::ParseMidi2LevelArgs({"--offset", "-0.5", "--channel", "1,10", "--bpm", "90", "tune.mid"}, &error);
    ASSERT_TRUE(a && b) << error;
    for (const auto* o : {&*a, &*b}) {
        EXPECT_EQ(o->midiPath, "tune.mid");
        EXPECT_EQ(o->bpm, 90);
        EXPECT_EQ(o->channels, (std::vector<int>{1, 10}));
        EXPECT_EQ(o->offset, -0.5);
    }
    const auto help = demo::ParseMidi2LevelArgs({"--help"}, &error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);

    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Numbers must use up their whole argument: "12abc", "1e2" and " 1" are refused even though a
    // lenient parser would read 12, 100 and 1 from them. Limits are tried just outside the range,
    // such as 401 for a tempo that may go up to 400, or channel 17 of 16.
    const std::vector<Case> cases = {
        {{"tune.mid", "--bpm", "12abc"}, "--bpm needs a whole tempo from 20 to 400"},
        {{"tune.mid", "--bpm", "401"}, "--bpm needs a whole tempo from 20 to 400"},
        {{"tune.mid", "--bpm", "1e2"}, "--bpm needs a whole tempo from 20 to 400"},
        {{"tune.mid", "--bpm"}, "--bpm needs a whole tempo from 20 to 400"},
        {{"tune.mid", "--track", " 1"}, "--track needs a track number from 0"},
        {{"tune.mid", "--track", "-1"}, "--track needs a track number from 0"},
        {{"tune.mid", "--offset", "1.5s"}, "--offset needs seconds"},
        {{"tune.mid", "--offset", "nan"}, "--offset needs seconds"},
        {{"tune.mid", "--channel", "17"}, "--channel needs channels 1..16, not '17'"},
        {{"tune.mid", "--channel", "1,,2"}, "--channel needs channels 1..16, not '1,,2'"},
        {{"tune.mid", "--lanes", "fixed:5"}, "--lanes needs contour, pitch-class or fixed:0..4, not 'fixed:5'"},
        {{"tune.mid", "--bombs", "velocity:2"}, "--bombs needs none, velocity:0..1, pitch:0..127 or channel:1..16"},
        {{"tune.mid", "--bombs", "pitch:6x"}, "--bombs needs none, velocity:0..1, pitch:0..127 or channel:1..16"},
        {{"tune.mid", "--min-gap", "-0.1"}, "--min-gap needs seconds, 0 or more"},
        {{"tune.mid", "--difficulty", "insane"}, "--difficulty needs easy, medium or hard, not 'insane'"},
        {{"tune.mid", "--level", "1x", "Tune", "tune", "cover.png"}, "--level needs a whole number as its ID, not '1x'"},
        {{"tune.mid", "--level", "1", "Tune"}, "--level needs ID NAME SOURCE COVER"},
        {{"tune.mid", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"tune.mid", "other.mid"}, "one MIDI file at a time: 'tune.mid' and 'other.mid'"},
        {{"--list"}, "no MIDI file given"},
        {{"tune.mid", "--offset", "1", "--trim-lead-in"}, "--offset and --trim-lead-in both set where the song starts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_FALSE(demo::ParseMidi2LevelArgs(c.args, &error));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and lets the message go on after the reason.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

TEST(Midi2LevelTest, TheChecksSayWhatKeepsALevelFromPlaying) {
    // Builds a bare level in memory, with no MIDI file behind it. The pairs are level ticks and
    // lanes, and one velocity goes to all the notes. Lanes run from 0 to 4, so 7 and -1 in the
    // cases lie off the track.
    auto level = [](int bpm, const std::vector<std::pair<int, int>>& notes, float velocity = 1.0f) {
        demo::DemoLevel out;
        out.bpm = bpm;
        for (const auto& [ticks, midi] : notes) {
            demo::DemoNote n;
            n.ticks = ticks;
            n.midi = midi;
            n.velocity = velocity;
            out.notes.push_back(n);
        }
        return out;
    };
    // Two notes share lane 2, half a second apart at 120 bpm. Lowering the first to 0.3 makes it a
    // bomb, as 0.4 does in the case of only bombs, while the second stays a cube at 1.0.
    demo::DemoLevel bombNextToCube = level(120, {{0, 2}, {96, 2}});
    bombNextToCube.notes[0].velocity = 0.3f;
    // Without a song length nothing is compared with the song's end. A depth of 0 goes with a
    // limit of 12.5 s on rests: 2400 ticks are 25 beats of 0.5 s, exactly 12.5 s, and pass, while
    // 2401 are reported. At a depth of 100 a rest of 481 ticks, about 2.5 s, is already too long.
    struct Case {
        const char* what;
        demo::DemoLevel level;
        std::optional<double> song;
        double depth;
        bool fatal;
        const char* problem; // the first; none when empty
    };
    // at 120 bpm a beat of 96 ticks lasts 0.5 s
    const std::vector<Case> cases = {
        {"a fair chart", level(120, {{0, 2}, {192, 1}}), 5.0, 0, false, ""},
        {"too slow", level(19, {{0, 2}}), std::nullopt, 0, true, "its tempo of 19 bpm is outside 20..400"},
        {"too fast", level(401, {{0, 2}}), std::nullopt, 0, true, "its tempo of 401 bpm is outside 20..400"},
        {"off the lanes", level(120, {{0, 7}, {96, -1}}), std::nullopt, 0, true, "nothing lies on the track's five lanes"},
        {"partly off", level(120, {{0, 7}, {96, 2}}), std::nullopt, 0, true, "1 note lies off the track's five lanes"},
        {"only bombs", level(120, {{0, 2}}, 0.4f), std::nullopt, 0, true, "every note is a bomb: nothing to catch"},
        {"past the song's end", level(120, {{0, 2}, {960, 2}, {1152, 2}}), 4.5, 0, true,
         "2 notes come after the song ends at 4.50 s (the last at 6.00 s)"},
        {"a long song", level(120, {{0, 2}}), 20.0, 0, false, "the song goes on 20.0 s after the last note"},
        {"a rest past the render depth", level(120, {{0, 2}, {2401, 2}}), std::nullopt, 0, false,
         "1 rest is longer than the track shows ahead (12.5 s): the track runs empty (the first from 0.0 s to 12.5 s)"},
        {"a rest as long as the render depth", level(120, {{0, 2}, {2400, 2}}), std::nullopt, 0, false, ""},
        {"a shallow render depth", level(120, {{0, 2}, {481, 2}}), std::nullopt, 100, false, "1 rest is longer"},
        {"a bomb by a cube", bombNextToCube, std::nullopt, 0, false, "the bot may miss cubes: 2 problems, the first: bomb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = demo::CheckLevel(c.level, c.song, c.depth);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list here.
        if (!*c.problem) {
            EXPECT_TRUE(problems.empty()) << problems.front().what;
            continue;
        }
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front().fatal, c.fatal);
        EXPECT_EQ(problems.front().what.rfind(c.problem, 0), 0u) << problems.front().what;
    }
}

TEST(Midi2LevelTest, ALevelEntryReadsBackAsTheGameReadsIt) {
    const auto made = Make(TwoTrackFile(), {"--level", "9", "From MIDI", "from_midi", "cover.png"});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->track, 1);
    // LevelEntryJson gives one element of the levels array, so it is wrapped into a whole document
    // before the game's own reader parses it. A change to the writer or the reader that breaks the
    // shared format shows up here.
    const std::string json = "{\"levels\": [" + demo::LevelEntryJson(made->level) + "]}";
    std::string reason;
    const auto levels = RecordReader().ReadLevels(json, "test", &reason);
    ASSERT_TRUE(levels) << reason;
    const LevelData& level = levels->levels[0];
    EXPECT_EQ(level.id, 9);
    EXPECT_EQ(level.source, "from_midi");
    EXPECT_EQ(level.bpm, 100);
    const LevelChart chart = LevelChart::Read(level);
    EXPECT_TRUE(chart.refusal.empty()) << chart.refusal;
    EXPECT_EQ(chart.notes.size(), 3u); // two in the first row, then the held note
    EXPECT_EQ(chart.offTrack, 0);
    // The held note starts at file tick 720 of 480 per beat, which is 1.5 beats, or 144 level
    // ticks at 96 per beat.
    EXPECT_EQ(chart.notes[2].ticks, 144);
    EXPECT_EQ(demo::NotesJson({}), "[]");
}

} // namespace
