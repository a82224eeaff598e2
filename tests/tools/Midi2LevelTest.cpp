// MIDI tracks to level notes, and the blade packages the demo tools write.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/RecordReader.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tools/demo/BladeModel.h"
#include "tools/demo/Midi2Level.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

Bytes Chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    Append(out, {int(n >> 24), int((n >> 16) & 0xff), int((n >> 8) & 0xff), int(n & 0xff)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Format 1, 480 ticks per beat: a tempo track (100 bpm) and a note track that uses running
// status, a note-on of velocity 0 as an off, a long delta (two-byte length) and a note held
// past the end.
Bytes TwoTrackFile() {
    Bytes tempo;
    Append(tempo, {0x00, 0xff, 0x51, 0x03, 0x09, 0x27, 0xc0}); // 600000 us per beat
    Append(tempo, {0x00, 0xff, 0x2f, 0x00});
    Bytes notes;
    Append(notes, {0x00, 0xff, 0x03, 0x04, 'L', 'e', 'a', 'd'});
    Append(notes, {0x00, 0x90, 62, 127});  // D4 on at 0
    Append(notes, {0x00, 60, 64});         // C4 on at 0, running status
    Append(notes, {0x83, 0x60, 62, 0});    // D4 off at 480
    Append(notes, {0x00, 0x80, 60, 0});    // C4 off at 480
    Append(notes, {0x81, 0x70, 0x90, 2, 38}); // note 2 on at 720
    Append(notes, {0x78, 0xb0, 7, 100});   // controller at 840
    Append(notes, {0x00, 0xff, 0x2f, 0x00});
    Bytes file = Chunk("MThd", {0, 1, 0, 2, 0x01, 0xe0});
    for (const Bytes& chunk : {Chunk("MTrk", tempo), Chunk("MTrk", notes)}) file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

TEST(Midi2LevelTest, RescalesTicksAndVelocitiesOfOneTrack) {
    std::string error;
    const auto song = demo::ReadMidiTrack(TwoTrackFile(), 1, &error);
    ASSERT_TRUE(song) << error;
    EXPECT_EQ(song->division, 480);
    EXPECT_EQ(song->bpm, 100);
    ASSERT_EQ(song->notes.size(), 3u);
    const demo::DemoNote& c4 = song->notes[0];
    EXPECT_EQ(c4.midi, 60);
    EXPECT_EQ(c4.name, "C4");
    EXPECT_EQ(c4.ticks, 0);
    EXPECT_EQ(c4.durationTicks, 96);
    EXPECT_NEAR(c4.velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(song->notes[1].midi, 62);
    EXPECT_FLOAT_EQ(song->notes[1].velocity, 1.0f);
    const demo::DemoNote& held = song->notes[2];
    EXPECT_EQ(held.midi, 2);
    EXPECT_EQ(held.name, "D-1");
    EXPECT_EQ(held.ticks, 144);
    EXPECT_EQ(held.durationTicks, 24); // to the track's end at 840
}

TEST(Midi2LevelTest, ALevelEntryReadsBackAsTheGameReadsIt) {
    const auto song = demo::ReadMidiTrack(TwoTrackFile(), 1, nullptr);
    ASSERT_TRUE(song);
    demo::DemoLevel level;
    level.id = 9;
    level.name = "From MIDI";
    level.source = "from_midi";
    level.bpm = song->bpm;
    level.notes = song->notes;
    const std::string json = "{\"levels\": [" + demo::LevelEntryJson(level) + "]}";
    std::string reason;
    const auto levels = RecordReader().ReadLevels(json, "test", &reason);
    ASSERT_TRUE(levels) << reason;
    ASSERT_EQ(levels->levels[0].notes.size(), 3u);
    EXPECT_EQ(levels->levels[0].bpm, 100);
    EXPECT_EQ(levels->levels[0].notes[2].ticks, 144);
    EXPECT_EQ(demo::NotesJson({}), "[]");
}

// One track of `body` in a format 0 file of `division` ticks per beat; the body starts at
// byte 22.
Bytes OneTrackFile(const Bytes& body, int division = 480) {
    Bytes header;
    Append(header, {0, 0, 0, 1, (division >> 8) & 0x7f, division & 0xff});
    Bytes file = Chunk("MThd", header);
    const Bytes track = Chunk("MTrk", body);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

Bytes Events(std::initializer_list<int> bytes) {
    Bytes out;
    Append(out, bytes);
    return out;
}

TEST(Midi2LevelTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        Bytes bytes;
        int track;
        const char* reason;
    };
    Bytes cut = TwoTrackFile();
    cut.resize(cut.size() - 6);
    Bytes longHeader = Chunk("MThd", {0, 0, 0, 1, 0x01, 0xe0});
    longHeader[7] = 0x40; // 64 bytes said, 6 there
    const std::vector<Case> cases = {
        {"not MIDI", {'R', 'I', 'F', 'F'}, 0, "not a Standard MIDI File"},
        {"SMPTE", Chunk("MThd", {0, 0, 0, 1, 0xe7, 0x28}), 0, "SMPTE"},
        {"no such track", TwoTrackFile(), 2, "no track 2"},
        {"cut off", cut, 1, "cut short"},
        {"header longer than the file", longHeader, 0, "the header's length 64 runs past the end of the file"},
        {"no track chunk", Chunk("MThd", {0, 0, 0, 1, 0x01, 0xe0}), 0, "the file ends before track 0"},
        {"track longer than the file", [] {
             Bytes file = OneTrackFile(Events({0x00, 0xff, 0x2f, 0x00}));
             file[21] = 100;
             return file;
         }(), 0, "track 0 is cut short: the chunk at byte 14 says 100 bytes, the file holds 4"},
        {"delta of five bytes", OneTrackFile(Events({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 100})), 0,
         "a delta time is longer than four bytes at byte 22"},
        {"meta length of five bytes", OneTrackFile(Events({0x00, 0xff, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00})), 0,
         "a meta event's length is longer than four bytes at byte 25"},
        {"delta cut short", OneTrackFile(Events({0x00, 0x90, 60, 100, 0x81})), 0, "a delta time is cut short at byte 26"},
        {"running status first", OneTrackFile(Events({0x00, 60, 100})), 0, "running status without a status at byte 23"},
        {"running status after a meta event only", OneTrackFile(Events({0x00, 0xff, 0x01, 0x00, 0x00, 60, 100})), 0,
         "running status without a status at byte 27"},
        {"note number 0xBC", OneTrackFile(Events({0x00, 0x90, 0xbc, 100, 0x10, 0x80, 0xbc, 0})), 0,
         "data byte 0xBC at byte 24 is not below 0x80"},
        {"velocity 0xC0", OneTrackFile(Events({0x00, 0x90, 60, 0xc0})), 0, "data byte 0xC0 at byte 25 is not below 0x80"},
        {"sysex longer than the track", OneTrackFile(Events({0x00, 0xf0, 0x05, 0x01})), 0,
         "a system exclusive event is cut short at byte 23"},
        // at one tick per beat a delta of 0x0FFFFFFF is 96 times as many level ticks, past an int
        {"one long delta", OneTrackFile(Events({0x00, 0x90, 60, 100, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0}), 1), 0,
         "an event at byte 30 lies at tick 268435455, later than a level can hold"},
        // each delta fits at 12 ticks per beat, their sum does not
        {"two long deltas",
         OneTrackFile(Events({0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0}), 12), 0,
         "an event at byte 33 lies at tick 536870910, later than a level can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(demo::ReadMidiTrack(c.bytes, c.track, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Midi2LevelTest, TheLongestDeltaALevelHoldsReadsWhole) {
    // at 12 ticks per beat, 0x0FFFFFFF file ticks are 2147483640 level ticks: just inside an int
    const auto song =
        demo::ReadMidiTrack(OneTrackFile(Events({0x00, 0x90, 127, 127, 0xff, 0xff, 0xff, 0x7f, 0x80, 127, 0}), 12), 0, nullptr);
    ASSERT_TRUE(song);
    ASSERT_EQ(song->notes.size(), 1u);
    EXPECT_EQ(song->notes[0].midi, 127);
    EXPECT_EQ(song->notes[0].ticks, 0);
    EXPECT_EQ(song->notes[0].durationTicks, 2147483640);
}

TEST(BladeModelTest, APackageHoldsANamedBladeModel) {
    const Bytes glb = demo::BladeGlb(2);
    std::string error;
    auto package = TaskManager::Misc::ModelPackageCache::Parse(glb, error);
    ASSERT_TRUE(package) << error;
    auto request = package->LoadAssetAsync("target");
    while (!request->isDone()) {
    }
    auto model = std::dynamic_pointer_cast<const TaskManager::Misc::ModelTemplate>(request->TakeResult());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_EQ(model->meshes[0].indices.size(), 108u); // three boxes
    EXPECT_GT(model->boundsMax[1] - model->boundsMin[1], 1.0f); // a blade is long
}

} // namespace
